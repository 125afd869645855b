#pragma once

#include "bench/BenchCases.h"
#include "data/CaseStore.h"

// The main list of cases as the user waits for it: the main window's refresh until the rows
// are drawn in its grid beside the raw fetch of the same statement and beside psql's COPY of
// it, and a title click on 氏名 beside ranking the distinct names by their collation keys.
QList<BenchCase> benchCaseListCases();

// The list's statement read straight through the driver in the fastest form, as lines of the
// row count and the sum of the case numbers.
QStringList rawListFetch(DbConnection &db, const TCaseListFilter &filter);
