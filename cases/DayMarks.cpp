/*
 * Turns an exclusion reason into the entry windows' mark text and shows or hides the two day-mark
 * labels on a window.
 */
#include "cases/DayMarks.h"

#include <QLabel>

const QString SanteiDayMarkText = QStringLiteral("除外対象入院料算定日");

QString JogaiMarkText(int JRIYU)
{
    switch (JRIYU) {
    case jrNoRestraint:
        return QStringLiteral("拘束なし");
    case jrAiu:
        return QStringLiteral("アイウ該当");
    default:
        return QString();
    }
}

void ShowDayMarks(QLabel *lblJOGAI, QLabel *lblJRIYU2, int JRIYU, bool santeiDay)
{
    lblJRIYU2->setVisible(santeiDay);
    // Any reason other than these two hides lblJOGAI and leaves its text unchanged.
    if (JRIYU == jrNoRestraint || JRIYU == jrAiu) {
        lblJOGAI->setText(JogaiMarkText(JRIYU));
        lblJOGAI->setVisible(true);
    } else {
        lblJOGAI->setVisible(false);
    }
}
