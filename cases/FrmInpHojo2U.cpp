#include "FrmInpHojo2U.h"
#include "ui_FrmInpHojo2U.h"

#include "FrmInpHojo1U.h"
#include "ShadoLbl.h"

#include <QPushButton>

TFrmInpHojo2 *FrmInpHojo2 = nullptr;

TFrmInpHojo2::TFrmInpHojo2(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmInpHojo2)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("拘束の時間帯入力補助"));
    bbtnOk = new QPushButton(QStringLiteral("決　定"));
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setAutoDefault(false);
    bbtnOk->setFixedSize(105, 35);
    addBottomButton(bbtnOk);
    setFixedSize(sizeHint());
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmInpHojo2::bbtnOkClick);
}

TFrmInpHojo2::~TFrmInpHojo2() = default;

void TFrmInpHojo2::bbtnOkClick()
{
    FKDTM = TickedCaptions(this, QStringLiteral("cbB"));
    accept();
}
