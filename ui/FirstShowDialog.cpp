#include "ui/FirstShowDialog.h"

#include "session/Session.h"

#include <QPlainTextEdit>

void TFirstShowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // Tab leaves a multi-line edit for the next control, so that a keyboard user is never
    // caught in one; Enter gives the new line.
    for (QPlainTextEdit *memo : findChildren<QPlainTextEdit *>())
        memo->setTabChangesFocus(true);
    BaseShow();
    FormShow();
}

DbConnection &TFirstShowDialog::db() const
{
    return session().db();
}
