#pragma once

#include "bench/BenchCases.h"

// The two imports from generated files beside COPY of the same rows into the same staging
// tables, followed by the same merge. Every run is rolled back, so each one meets the same
// database.
QList<BenchCase> benchImportCases(const BenchPeriod &period);
