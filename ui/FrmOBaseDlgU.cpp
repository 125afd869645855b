/*
 * Sets up the window that brings its own buttons: the caption, title band and keys come from
 * InitBaseWindow, applied to this form's own title label.
 */
#include "ui/FrmOBaseDlgU.h"
#include "ui_FrmOBaseDlgU.h"

#include "ui/FrmOBaseU.h"

TFrmOBaseDlg::TFrmOBaseDlg(QWidget *parent) : TFirstShowDialog(parent), baseUi(new Ui::TFrmOBaseDlg)
{
    baseUi->setupUi(this);
    InitBaseWindow(this, baseUi->slblTitle);
}

TFrmOBaseDlg::~TFrmOBaseDlg() = default;

QWidget *TFrmOBaseDlg::clientArea() const
{
    return baseUi->pnlClient;
}

TShadowLabel *TFrmOBaseDlg::slblTitle() const
{
    return baseUi->slblTitle;
}
