/*
 * Builds the restraint time band from the captions of the ticked boxes named with prefix cbB, read
 * back through _KDTM().
 */
#include "cases/FrmInpHojo2U.h"
#include "ui_FrmInpHojo2U.h"

TFrmInpHojo2 *FrmInpHojo2 = nullptr;

TFrmInpHojo2::TFrmInpHojo2(QWidget *parent) : TInputAidWindow(parent), ui(new Ui::TFrmInpHojo2)
{
    ui->setupUi(clientArea());
    SetupAid(QStringLiteral("拘束の時間帯入力補助"));
}

TFrmInpHojo2::~TFrmInpHojo2() = default;

QString TFrmInpHojo2::ComposeText()
{
    return TickedCaptions(this, QStringLiteral("cbB"));
}
