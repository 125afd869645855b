#pragma once

#include "BenchCases.h"

// A long report printed to PDF through the preview's print path, beside the same drawing
// painted straight onto a PDF writer.
QList<BenchCase> benchPrintCases(const BenchPeriod &period);
