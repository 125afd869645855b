#include "FrmDspMsgU.h"
#include "ui_FrmDspMsgU.h"

TFrmDspMsg *FrmDspMsg = nullptr;

TFrmDspMsg::TFrmDspMsg(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmDspMsg)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    ui->memMsg->setFont(font);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrmDspMsg::~TFrmDspMsg() = default;

void TFrmDspMsg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFrmDspMsg::FormShow()
{
    ui->memMsg->setPlainText(FslMsg.join(u'\n'));
}
