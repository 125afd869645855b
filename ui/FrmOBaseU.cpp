/*
 * Gives the working windows their common look and keys: InitBaseWindow sets the caption, the title
 * band and the Escape and Enter helpers for both base windows, and TFrmOBase adds a bottom band of
 * buttons. On first showing, BaseShow walks that band in order and gives each button except Close
 * the next function key, naming the key in its tooltip.
 */
#include "ui/FrmOBaseU.h"
#include "ui_FrmOBaseU.h"

#include "components/controls/WakuLabel.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"

#include <QKeySequence>

namespace {

// The buttons of a band in the order they stand, panels of buttons included.
void CollectButtons(const QLayout *layout, QList<QPushButton *> &buttons)
{
    // Depth first, so a button inside a panel keeps its place in the band's order; an item that is
    // neither a button nor holds a layout is skipped.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (auto *button = qobject_cast<QPushButton *>(item->widget()))
            buttons << button;
        else if (item->widget() && item->widget()->layout())
            CollectButtons(item->widget()->layout(), buttons);
        else if (item->layout())
            CollectButtons(item->layout(), buttons);
    }
}

// The hint with the key that reaches the button: "登録します。（F2）".
void NameKeyInHint(QPushButton *button, const QKeySequence &key)
{
    const QString name = key.toString(QKeySequence::NativeText);
    const QString hint = button->toolTip();
    // With no hint the tooltip is just the key name; a hint "登録します。" with F2 becomes "登録します。（F2）".
    button->setToolTip(hint.isEmpty() ? name : hint + u'（' + name + u'）');
}

} // namespace

void StyleTitleBand(TShadowLabel *title)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(16);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Window, QColor(0, 0, 0x80)); // bottom of the gradient
    title->setPalette(palette);
    title->setGradationColor(QColor(0, 0, 0xFF)); // top of the gradient
    title->setGradateVert(true);
    title->setGradation(true);
    title->shadow()->setVisible(false);
    title->highlight()->setVisible(false);
    title->setAlignment(Qt::AlignCenter);
}

void StyleValueLabel(TWakuLabel *label)
{
    label->setAutoSize(false);
    label->setOutline(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
}

void InitBaseWindow(QDialog *window, TShadowLabel *title)
{
    window->setWindowTitle(AppTitle);
    window->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    StyleTitleBand(title);
    new EscapeCloses(window);
    new EnterMovesFocus(window);
}

TFrmOBase::TFrmOBase(QWidget *parent) : TFirstShowDialog(parent), baseUi(new Ui::TFrmOBase)
{
    baseUi->setupUi(this);
    InitBaseWindow(this, baseUi->slblTitle);
    connect(baseUi->bbtnClose, &QPushButton::clicked, this, [this] { bbtnCloseClick(); });
}

TFrmOBase::~TFrmOBase() = default;

QWidget *TFrmOBase::clientArea() const
{
    return baseUi->pnlClient;
}

TShadowLabel *TFrmOBase::slblTitle() const
{
    return baseUi->slblTitle;
}

QWidget *TFrmOBase::pnlBottom() const
{
    return baseUi->pnlBottom;
}

QPushButton *TFrmOBase::bbtnClose() const
{
    return baseUi->bbtnClose;
}

// With the stretch and Close as the last two items, index count()-2 puts the control just before
// the stretch; for items [Save, stretch, Close], count 3 gives index 1, after Save.
void TFrmOBase::addBottomButton(QWidget *control)
{
    // The stretch and the close button stay last.
    baseUi->bottomBand->insertWidget(baseUi->bottomBand->count() - 2, control);
}

// Runs once through TFirstShowDialog, so a tooltip never gains its key twice.
void TFrmOBase::BaseShow()
{
    QList<QPushButton *> buttons;
    CollectButtons(baseUi->bottomBand, buttons);
    // Keys follow band order: the first button gets F2, the next F3, and so on; Close takes no key
    // from this sequence.
    int key = Qt::Key_F2;
    for (QPushButton *button : buttons) {
        if (button == baseUi->bbtnClose) {
            NameKeyInHint(button, QKeySequence(Qt::Key_Escape)); // EscapeCloses
            continue;
        }
        button->setShortcut(QKeySequence(key++));
        NameKeyInHint(button, button->shortcut());
    }
}

void TFrmOBase::bbtnCloseClick()
{
    close();
}
