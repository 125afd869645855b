#pragma once

#include "data/DayMarkStore.h"

#include <QString>

class QLabel;

// How the entry windows show the day marks that DayMarkStore reads.

// The entry windows' mark of an exclusion reason: "拘束なし", "アイウ該当", "" otherwise.
QString JogaiMarkText(int JRIYU);
// The entry windows' fee-day mark.
extern const QString SanteiDayMarkText; // "除外対象入院料算定日"

// Shows a day's marks on an entry window: lblJOGAI carries the exclusion mark and is
// hidden when the day is not excluded; lblJRIYU2 is shown only on a fee day.
void ShowDayMarks(QLabel *lblJOGAI, QLabel *lblJRIYU2, int JRIYU, bool santeiDay);
