/*
 * Shared base of the check-box input aids. SetupAid adds the confirm button and fixes the size,
 * and on OK the aid's ComposeText result is kept for ComposedText before accepting. TickedCaptions
 * collects captions through numbered child names.
 */
#include "cases/InputAidWindow.h"

#include "components/controls/ShadoLbl.h"

#include <QCheckBox>
#include <QPushButton>

QString TickedCaptions(QWidget *window, const QString &prefix)
{
    QStringList captions;
    // Numbering starts at 1 and stops at the first missing name, so a gap hides every later box.
    for (int number = 1;; ++number) {
        auto *box = window->findChild<QCheckBox *>(prefix + QString::number(number));
        if (!box)
            break;
        if (box->isChecked())
            captions << box->text();
    }
    return captions.join(u'/');
}

TInputAidWindow::TInputAidWindow(QWidget *parent) : TFrmOBase(parent)
{ }

void TInputAidWindow::SetupAid(const QString &title)
{
    slblTitle()->setText(title);
    bbtnOk = new QPushButton(QStringLiteral("決　定"));
    bbtnOk->setObjectName(QStringLiteral("bbtnOk"));
    bbtnOk->setAutoDefault(false);
    bbtnOk->setFixedSize(105, 35);
    addBottomButton(bbtnOk);
    setFixedSize(sizeHint());
    connect(bbtnOk, &QPushButton::clicked, this, &TInputAidWindow::bbtnOkClick);
}

void TInputAidWindow::bbtnOkClick()
{
    FText = ComposeText();
    accept();
}
