/*
 * Builds the read-only message list window and the helper that shows the ア, イ and ウ paragraphs in
 * it. The lines given to set_MSG reach the memo only in FormShow, so they must be set before the
 * first showing; a later set_MSG does not change what is shown.
 */
#include "ui/FrmDspMsgU.h"
#include "ui_FrmDspMsgU.h"

TFrmDspMsg *FrmDspMsg = nullptr;

TFrmDspMsg::TFrmDspMsg(QWidget *parent) : TFirstShowDialog(parent), ui(new Ui::TFrmDspMsg)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    ui->memMsg->setFont(font);
    connect(ui->bbtnClose, &QPushButton::clicked, this, &QDialog::close);
}

TFrmDspMsg::~TFrmDspMsg() = default;

void TFrmDspMsg::FormShow()
{
    ui->memMsg->setPlainText(FslMsg.join(u'\n'));
}

QStringList AiuHelpLines()
{
    return {
        QStringLiteral(
            "ア 衣服に触れるものの、患者の動作により容易に外れ、患者の自発的な運動を制限することはない状況で用いられる、見守りや職員を呼ぶためのセンサー等のみを使用している場合"),
        QStringLiteral(
            "イ 処置時や移動時に、患者本人又はその家族の同意を得た上で、安全確保のために短時間固定ベルト等を使用する場合であって、使用している間、常に職員が介助等のために当該患者の側に付き添っており、処置や移動の終了時に確実に解除している場合"),
        QStringLiteral(
            "ウ 患者が訓練のために自由に車椅子を操作することのできる状態であって、患者本人又はその家族の同意を得た上で、車椅子操作による訓練の時間中のみ安全確保のために固定ベルトを使用する場合 (車椅子の前にオーバーテーブルを設置する、車椅子をロックする等の方法により、患者本人の活動を制限している場合は該当しない。)"),
    };
}

void ShowAiuHelp(QWidget *owner)
{
    // The global points at the window only while exec() runs; it is deleted and reset right after,
    // so at any other time it is null.
    FrmDspMsg = new TFrmDspMsg(owner);
    FrmDspMsg->set_MSG(AiuHelpLines());
    FrmDspMsg->exec();
    delete FrmDspMsg;
    FrmDspMsg = nullptr;
}
