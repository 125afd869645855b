#pragma once

#include "bench/BenchCases.h"

// The review- and progress-record reports of a month as the user waits for them: read, laid
// out into the preview and printed from it to PDF; beside the same read and the same pages
// painted straight onto a PDF writer.
QList<BenchCase> benchPrintCases(const BenchPeriod &period);
