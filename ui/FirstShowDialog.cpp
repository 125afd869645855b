#include "FirstShowDialog.h"

void TFirstShowDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    FormShow();
}
