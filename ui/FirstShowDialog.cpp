#include "ui/FirstShowDialog.h"

#include "session/Session.h"

void TFirstShowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
}

DbConnection &TFirstShowDialog::db() const
{
    return session().db();
}
