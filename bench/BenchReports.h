#pragma once

#include "BenchCases.h"

// The reads of the reports of a case's dated records beside one joined statement.
QList<BenchCase> benchReportCases(const BenchPeriod &period);
