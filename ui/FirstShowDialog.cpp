#include "FirstShowDialog.h"

#include "Session.h"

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
