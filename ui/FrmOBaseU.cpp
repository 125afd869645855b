#include "ui/FrmOBaseU.h"
#include "ui_FrmOBaseU.h"

#include "components/controls/WakuLabel.h"
#include "platform/widgets/UiHelpers.h"
#include "session/CommonU.h"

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

void TFrmOBase::addBottomButton(QWidget *control)
{
    // The stretch and the close button stay last.
    baseUi->bottomBand->insertWidget(baseUi->bottomBand->count() - 2, control);
}

void TFrmOBase::bbtnCloseClick()
{
    close();
}
