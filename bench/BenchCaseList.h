#pragma once

#include "BenchCases.h"

// The main list of cases: loading every case into the list's model beside the raw fetch of
// the same statement, and a title-click sort of the loaded rows beside sorting their names
// alone.
QList<BenchCase> benchCaseListCases();
