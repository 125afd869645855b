#pragma once

#include "PatientStore.h"

#include <QString>

class DbQuery;

// True when the current row of current (a SELECT * of the patient master) differs from
// version in any kept value: the texts (NULL equal to empty, case counts), the sex or the
// birth day. The birth is compared by its day: a midnight that the local zone skipped
// (Tokyo's daylight saving of 1948-1951) is stored as 01:00 of the same day.
bool KanjaVersionDiffers(const DbQuery &current, const TKanjaVersion &version);
