#pragma once

#include "bench/BenchCases.h"

// The review- and progress-record reports and the restraint calendar of a month as the user
// waits for them: read, laid out into the preview and printed from it to PDF; beside the
// fastest read of the same data and the same pages painted straight onto a PDF writer.
QList<BenchCase> benchPrintCases(const BenchPeriod &period);
