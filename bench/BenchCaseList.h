#pragma once

#include "bench/BenchCases.h"
#include "data/CaseStore.h"

// The main list of cases as the user waits for it: the main window's refresh until the rows
// are drawn in its grid beside the block fetch of the same statement and beside its COPY on
// an open connection, and a title click on 氏名 beside ranking the distinct names by their
// collation keys.
QList<BenchCase> benchCaseListCases();

// The list's statement read straight through the driver in the fastest form, as lines of the
// row count and the sum of the case numbers.
QStringList blockListFetch(DbConnection &db, const TCaseListFilter &filter);
