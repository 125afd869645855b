#include "FrmInpHojo1U.h"
#include "ui_FrmInpHojo1U.h"

#include "ShadoLbl.h"

#include <QCheckBox>
#include <QPushButton>

TFrmInpHojo1 *FrmInpHojo1 = nullptr;

QString TickedCaptions(QWidget *window, const QString &prefix)
{
    QStringList captions;
    for (int number = 1;; ++number) {
        auto *box = window->findChild<QCheckBox *>(prefix + QString::number(number));
        if (!box)
            break;
        if (box->isChecked())
            captions << box->text();
    }
    return captions.join(u'/');
}

TFrmInpHojo1::TFrmInpHojo1(QWidget *parent) : TFrmOBase(parent), ui(new Ui::TFrmInpHojo1)
{
    ui->setupUi(clientArea());
    slblTitle()->setText(QStringLiteral("身体拘束の方法入力補助"));
    bbtnOk = new QPushButton(QStringLiteral("決　定"));
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setAutoDefault(false);
    bbtnOk->setFixedSize(105, 35);
    addBottomButton(bbtnOk);
    setFixedSize(sizeHint());
    connect(bbtnOk, &QPushButton::clicked, this, &TFrmInpHojo1::bbtnOkClick);
}

TFrmInpHojo1::~TFrmInpHojo1() = default;

void TFrmInpHojo1::bbtnOkClick()
{
    const struct {
        const char *prefix;
        QString heading;
    } groups[] = {
        {"cbB", QStringLiteral("場所： ")},
        {"cbN", QStringLiteral("内容： ")},
        {"cbP", QStringLiteral("部位： ")},
    };
    QStringList lines;
    for (const auto &group : groups) {
        const QString text = TickedCaptions(this, QString::fromLatin1(group.prefix));
        if (!text.isEmpty())
            lines << group.heading + text;
    }
    FHOHO = lines.join(QStringLiteral("\r\n"));
    accept();
}
