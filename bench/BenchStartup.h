#pragma once

#include "bench/BenchCases.h"

// The program's start through the login to the first list in its grid, beside a new
// connection, one password check and the raw fetch of the same list. Runs where
// KOVO_BENCH_START_DSN names a data source of the benchmark's database.
QList<BenchCase> benchStartupCases();
