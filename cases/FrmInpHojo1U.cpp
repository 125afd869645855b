/*
 * Builds the restraint-method text from the check boxes ticked in three groups. Each group is
 * found by its object-name prefix and gets a heading. _HOHO() returns the composed text.
 */
#include "cases/FrmInpHojo1U.h"
#include "ui_FrmInpHojo1U.h"

TFrmInpHojo1 *FrmInpHojo1 = nullptr;

TFrmInpHojo1::TFrmInpHojo1(QWidget *parent) : TInputAidWindow(parent), ui(new Ui::TFrmInpHojo1)
{
    ui->setupUi(clientArea());
    SetupAid(QStringLiteral("身体拘束の方法入力補助"));
}

TFrmInpHojo1::~TFrmInpHojo1() = default;

QString TFrmInpHojo1::ComposeText()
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
        // A group with no tick adds no line, so with no ticks at all the text is empty.
        if (!text.isEmpty())
            lines << group.heading + text;
    }
    return lines.join(QStringLiteral("\r\n"));
}
