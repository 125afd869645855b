/*
 * Shows the pages held by a TCustomplPrev object one at a time in a preview window, lets the user
 * page through them, zoom, drag and copy them, and passes printing and printer setup to that
 * object. setplPrev links window and object both ways and applies the object's window settings;
 * showEvent and InitView then fit and draw the current page. Each page move or zoom ends in
 * placeImage or DrawMetaImage, which place the page with its frame and shadow and refresh the
 * buttons and status bar. Routines that let pending events run hold a Busy guard, so a close asked
 * for meanwhile waits until the last guard ends. Closing runs FormCloseQuery and then FormClose,
 * whose answer decides whether the window is kept, minimised, hidden or deleted.
 */
#include "components/print/plPrevFrm.h"
#include "ui_plPrevFrm.h"

#include "components/print/PrinterObject.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/ErrorGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace {

// Messages and captions for the boxes shown when NoPrinter() is true, and the title used when the
// preview object's Title is empty.
const QString noPrinterPrintText = QStringLiteral("プリンタがインストールされていないので印刷できません．　　");
const QString noPrinterSetupText = QStringLiteral("プリンタがインストールされていないので設定できません．　　");
const QString printCaption = QStringLiteral("　印刷");
const QString setupCaption = QStringLiteral("　プリンタと用紙の設定");
const QString defaultTitle = QStringLiteral("印刷プレビュー");
// The scroll area's colour as the form is designed (the button face).
const QColor designedAreaColour(0xF0, 0xF0, 0xF0);

// QIcon::fromTheme returns the style's standard icon when the desktop theme has no icon of that
// name.
QIcon buttonIcon(const QString &theme, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(theme, QApplication::style()->standardIcon(fallback));
}

// "全体" where the desktop has no icon theme: a whole page in dark strokes, since the style's
// plain file icon is as pale as a disabled one. Drawn for one and two pixels per point.
QIcon wholePageIcon()
{
    // The page is drawn in a 16-unit grid and scaled, so the same strokes give the 16 and 32 pixel
    // sizes.
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.scale(size / 16.0, size / 16.0);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // The half-unit offsets put each one-unit pen stroke on pixel centres, so at 16 pixels the
        // lines stay one pixel wide and sharp.
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.setPen(QPen(QColor(0x20, 0x50, 0xB0), 1));
        for (const qreal y : {4.5, 7.5, 10.5})
            p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        icon.addPixmap(pixmap);
    }
    // A themed icon wins; the drawn pixmaps are only the fallback.
    return QIcon::fromTheme(QStringLiteral("zoom-fit-best"), icon);
}

} // namespace

// Builds the fixed parts of the form. Window flags, bars, colour and size set here are provisional
// until setplPrev calls ApplyPrevSettings.
TplPrevForm::TplPrevForm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TplPrevForm>())
{
    ui->setupUi(this);
    QFont formFont(QStringLiteral("ＭＳ Ｐゴシック"));
    formFont.setPixelSize(12);
    setFont(formFont);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(350, 350);

    ui->PrintBtn->setIcon(buttonIcon(QStringLiteral("document-print"), QStyle::SP_DialogSaveButton));
    ui->PrinterSetBtn->setIcon(buttonIcon(QStringLiteral("document-properties"), QStyle::SP_FileDialogDetailedView));
    ui->FirstPageBtn->setIcon(buttonIcon(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward));
    ui->PriorPageBtn->setIcon(buttonIcon(QStringLiteral("go-previous"), QStyle::SP_ArrowLeft));
    ui->NextPageBtn->setIcon(buttonIcon(QStringLiteral("go-next"), QStyle::SP_ArrowRight));
    ui->LastPageBtn->setIcon(buttonIcon(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward));
    ui->ZoomDownBtn->setIcon(buttonIcon(QStringLiteral("zoom-out"), QStyle::SP_ArrowDown));
    ui->ZoomUpBtn->setIcon(buttonIcon(QStringLiteral("zoom-in"), QStyle::SP_ArrowUp));
    ui->PageWholeBtn->setIcon(wholePageIcon());
    ui->PageWidthBtn->setIcon(buttonIcon(QStringLiteral("zoom-fit-width"), QStyle::SP_TitleBarMaxButton));
    ui->HelpBtn->setIcon(buttonIcon(QStringLiteral("help-contents"), QStyle::SP_DialogHelpButton));
    ui->InfoBtn->setIcon(buttonIcon(QStringLiteral("help-about"), QStyle::SP_MessageBoxInformation));
    ui->CloseBtn->setIcon(buttonIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton));

    connect(ui->PrintBtn, &QToolButton::clicked, this, &TplPrevForm::PrintBtnClick);
    connect(ui->PrinterSetBtn, &QToolButton::clicked, this, &TplPrevForm::PrinterSetBtnClick);
    connect(ui->FirstPageBtn, &QToolButton::clicked, this, &TplPrevForm::FirstPageBtnClick);
    connect(ui->PriorPageBtn, &QToolButton::clicked, this, &TplPrevForm::PriorPageBtnClick);
    connect(ui->NextPageBtn, &QToolButton::clicked, this, &TplPrevForm::NextPageBtnClick);
    connect(ui->LastPageBtn, &QToolButton::clicked, this, &TplPrevForm::LastPageBtnClick);
    connect(ui->ZoomDownBtn, &QToolButton::clicked, this, &TplPrevForm::ZoomDownBtnClick);
    connect(ui->ZoomUpBtn, &QToolButton::clicked, this, &TplPrevForm::ZoomUpBtnClick);
    connect(ui->PageWholeBtn, &QToolButton::clicked, this, &TplPrevForm::PageWholeBtnClick);
    connect(ui->PageWidthBtn, &QToolButton::clicked, this, &TplPrevForm::PageWidthBtnClick);
    connect(ui->CloseBtn, &QToolButton::clicked, this, &TplPrevForm::CloseBtnClick);

    // Two status panels: the paper and page panel has a fixed width, and the text panel, with
    // stretch 1, takes the rest of the bar.
    m_paperPanel = new QLabel(ui->StatusBar);
    m_paperPanel->setObjectName(QStringLiteral("StatusPanel0"));
    m_paperPanel->setFixedWidth(300);
    m_textPanel = new QLabel(ui->StatusBar);
    m_textPanel->setObjectName(QStringLiteral("StatusPanel1"));
    m_textPanel->setMinimumWidth(50);
    ui->StatusBar->addWidget(m_paperPanel);
    ui->StatusBar->addWidget(m_textPanel, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({ui->N1, ui->N2, ui->N3, ui->N4});
    connect(ui->N1, &QAction::triggered, this, &TplPrevForm::ActionPageCopyExecute);
    connect(ui->N2, &QAction::triggered, this, &TplPrevForm::ActionDispCopyExecute);
    connect(ui->N3, &QAction::triggered, this, &TplPrevForm::ActionHardCopyExecute);

    // The viewport starts with designedAreaColour, which is how ApplyPrevSettings tells a colour
    // nobody has changed from one set elsewhere.
    QPalette area = ui->ScrollBox1->viewport()->palette();
    area.setColor(QPalette::Window, designedAreaColour);
    ui->ScrollBox1->viewport()->setPalette(area);
    ui->ScrollBox1->viewport()->setAutoFillBackground(true);
    ui->ScrollBoxContents->setAutoFillBackground(false);
    // Both filters feed eventFilter: the viewport for wheel scrolling, the image for clicks, the
    // popup menu and dragging.
    ui->ScrollBox1->viewport()->installEventFilter(this);
    ui->Image1->installEventFilter(this);
    // The frame and shadow shapes let mouse events pass through to whatever lies beneath them.
    for (QWidget *shape : {static_cast<QWidget *>(ui->Shape1), static_cast<QWidget *>(ui->Shape2)})
        shape->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Nothing to act on until a page is shown; closing always works.
    for (QToolButton *button : ui->CoolBar1->findChildren<QToolButton *>())
        button->setEnabled(button == ui->CloseBtn);
}

// Runs OnFormDestroy, then clears the object's back-link only if it still names this window, so a
// newer form attached to the object is left alone.
TplPrevForm::~TplPrevForm()
{
    if (!FPrev)
        return;
    if (FPrev->OnFormDestroy)
        FPrev->OnFormDestroy(this);
    if (FPrev->Form() == this)
        FPrev->setForm(nullptr);
}

// A null object is ignored and the old link kept. Settings are applied only while hidden, so a
// window already on screen keeps its flags and geometry.
void TplPrevForm::setplPrev(TCustomplPrev *V)
{
    if (!V)
        return;
    FPrev = V;
    V->setForm(this);
    if (!isVisible())
        ApplyPrevSettings();
}

// While a routine of the window lets pending events run, a request to close the window waits
// until the routine has finished: the window would otherwise go away under it.
class TplPrevForm::Busy {
public:
    // A counter rather than a flag, so guards nest: only the outermost guard's end can replay the
    // close.
    explicit Busy(TplPrevForm *form) : m_form(form) { ++form->m_busy; }
    ~Busy()
    {
        // The close is queued with a zero timer, so it runs from the event loop after the guarded
        // routine has returned, not inside it.
        if (--m_form->m_busy == 0 && m_form->m_closePending) {
            m_form->m_closePending = false;
            QTimer::singleShot(0, m_form, &TplPrevForm::close);
        }
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    TplPrevForm *m_form;
};

void TplPrevForm::processPendingEvents()
{
    QCoreApplication::processEvents();
}

QSize TplPrevForm::screenSize() const
{
    return screen()->geometry().size();
}

// --- window settings ---------------------------------------------------------------------

void TplPrevForm::ApplyPrevSettings()
{
    // Turns the preview object's form properties into window flags, bars, colour, size and
    // position, then lays out the toolbar.
    const QRect workArea = screen()->availableGeometry();
    // The default title is written back into the object, so later uses of Title see it too.
    if (FPrev->Title.isEmpty())
        FPrev->Title = defaultTitle;
    setWindowTitle(FPrev->Title);

    // Full-screen always uses a single border, whatever border style was asked for.
    const TFormBorderStyle style = FPrev->FormWindowState == fwFullScreen ? bsSingle : FPrev->FormBorderStyle;
    // CustomizeWindowHint makes the window show only the title-bar parts whose hints are added
    // below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (style == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (style == bsToolWindow || style == bsSizeToolWin)
            flags |= Qt::Tool;
        if (FPrev->FormBorderIcons & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (FPrev->FormBorderIcons & biMinimize)
            flags |= Qt::WindowMinimizeButtonHint;
        if (FPrev->FormBorderIcons & biMaximize)
            flags |= Qt::WindowMaximizeButtonHint;
        if (FPrev->FormBorderIcons & biHelp)
            flags |= Qt::WindowContextHelpButtonHint;
    }
    // setWindowFlags hides the widget in Qt; setplPrev calls this routine only while the window is
    // hidden.
    setWindowFlags(flags);

    ui->StatusBar->setVisible(FPrev->FormStatusBar);
    ui->CoolBar1->setVisible(FPrev->FormIconBar);
    if (!FPrev->FormIcon.isNull())
        setWindowIcon(FPrev->FormIcon);

    QPalette area = ui->ScrollBox1->viewport()->palette();
    // The object's FormColor replaces only the untouched designed colour; a colour set elsewhere
    // stays.
    if (area.color(QPalette::Window) == designedAreaColour) {
        area.setColor(QPalette::Window, FPrev->FormColor);
        ui->ScrollBox1->viewport()->setPalette(area);
    }

    // m_placing keeps moveEvent from snapping the window back or recording positions during these
    // moves.
    m_placing = true;
    // Undoes a fixed size left by an earlier call, so the new width and height can take effect.
    setMinimumSize(350, 350);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(FPrev->FormWidth, FPrev->FormHeight);
    move(FPrev->FormLeft, FPrev->FormTop);
    switch (FPrev->FormWindowState) {
    case fwWorkArea:
        setGeometry(workArea);
        break;
    case fwFullScreen:
        setGeometry(screen()->geometry());
        break;
    case fwMinimized:
        setWindowState(Qt::WindowMinimized);
        break;
    case fwMaximized:
        setWindowState(Qt::WindowMaximized);
        break;
    case fwNormal:
        if (FPrev->FormPosition == poScreenCenter || FPrev->FormPosition == poDesktopCenter
            || FPrev->FormPosition == poMainFormCenter || FPrev->FormPosition == poOwnerFormCenter)
            move(workArea.center() - rect().center());
        break;
    }
    // A window that may not be resized keeps the size it was given, without a size grip.
    const bool sizeable = style == bsSizeable || style == bsSizeToolWin;
    if (!FPrev->FormCanResize || !sizeable)
        setFixedSize(size());
    ui->StatusBar->setSizeGripEnabled(FPrev->FormCanResize && sizeable);
    // The position moveEvent returns the window to when FormCanMove is false.
    m_settledPos = pos();
    m_placing = false;

    ArrangeButtons();
}

void TplPrevForm::ArrangeButtons()
{
    // Buttons in toolbar order, each with the BtnOptions flag that shows it.
    const std::pair<QToolButton *, TplPrevBtnOption> table[] = {
        {ui->PrintBtn, boPrintBtn},         {ui->PrinterSetBtn, boPrinterSetBtn},
        {ui->FirstPageBtn, boFirstPageBtn}, {ui->PriorPageBtn, boPriorPageBtn},
        {ui->NextPageBtn, boNextPageBtn},   {ui->LastPageBtn, boLastPageBtn},
        {ui->ZoomDownBtn, boZoomDownBtn},   {ui->ZoomUpBtn, boZoomUpBtn},
        {ui->PageWholeBtn, boPageWholeBtn}, {ui->PageWidthBtn, boPageWidthBtn},
        {ui->HelpBtn, boHelpBtn},           {ui->InfoBtn, boInfoBtn},
        {ui->CloseBtn, boCloseBtn},
    };
    // Visible buttons are packed left to right with a one-pixel gap, keeping their own y; with
    // 23-pixel buttons the first sits at x 5 and the second at x 29.
    int x = 5; // where the print button sits in the form
    for (const auto &[button, option] : table) {
        bool visible = FPrev->BtnOptions.testFlag(option);
        if (button == ui->PrinterSetBtn && FPrev->DrawType() == dtCont)
            visible = false; // recorded pages keep the paper they were laid out on
        button->setVisible(visible);
        if (visible) {
            button->move(x, button->y());
            x += button->width() + 1;
        }
    }
}

// --- showing ------------------------------------------------------------------------------

void TplPrevForm::setVisible(bool visible)
{
    // Docking happens once, the first time the window is shown while its parent differs from
    // FormParent; Qt::Widget makes it a child widget instead of a window.
    if (visible && FPrev && FPrev->FormParent() && parentWidget() != FPrev->FormParent()) {
        // Docked into a control of another window: it fills that control.
        setParent(FPrev->FormParent(), Qt::Widget);
        setGeometry(FPrev->FormParent()->rect());
        // eventFilter watches this parent's resizes to keep the window filling it.
        FPrev->FormParent()->installEventFilter(this);
    }
    QDialog::setVisible(visible);
}

void TplPrevForm::showEvent(QShowEvent *event)
{
    // The guard covers InitView, which lets pending events run.
    Busy busy(this);
    ImageDragFlag = false;
    QDialog::showEvent(event);
    // Without a preview object nothing is drawn, but fgView is set as for a shown view.
    if (!FPrev) {
        fgView = true;
        return;
    }
    if (FPrev->OnFormShow)
        FPrev->OnFormShow(this);
    InitView();
}

// Fits and draws the current page, but only if the object has an image for it; fgStart is true
// only while that first fit and draw run.
void TplPrevForm::InitView()
{
    fgView = true;
    setWindowTitle(FPrev->Title);
    if (FPrev->GetMetaImage(FPrev->PageNumber())) {
        fgStart = true;
        ui->Image1->setVisible(FPrev->ImageVisible());
        // Any zoom type other than page width, ztOther included, starts at whole page, and
        // PageWholeBtnClick then records ztWholePage.
        if (FPrev->ZoomType == ztPageWidth)
            PageWidthBtnClick();
        else
            PageWholeBtnClick();
        DrawMetaImage();
        processPendingEvents();
        fgStart = false;
    }
    update();
}

// The shadow shows only with the image and only when the object asks for ImageShade.
void TplPrevForm::ShowImage(bool visible)
{
    ui->Image1->setVisible(visible);
    ui->Shape1->setVisible(visible);
    ui->Shape2->setVisible(visible && FPrev && FPrev->ImageShade);
}

// Shows the object's current page and refreshes the toolbar and status bar from it. Nothing
// happens while the image is hidden.
void TplPrevForm::DrawMetaImage()
{
    Busy busy(this);
    if (!FPrev || ui->Image1->isHidden())
        return;
    processPendingEvents();
    ui->Image1->setPage(FPrev->GetMetaImage(FPrev->PageNumber()));
    ui->Shape1->show();
    ui->Shape2->setVisible(FPrev->ImageShade);
    PlaceFrameShapes();
    if (FPrev->OnAfterView)
        FPrev->OnAfterView(this, FPrev->PageNumber());
    processPendingEvents();

    // Page 0 means no page, which disables printing and zooming. On page 1 of 3, First and Prior
    // are off and Next and Last on; on page 3 of 3 the reverse.
    const int page = FPrev->PageNumber();
    const int count = FPrev->PageCount();
    for (QToolButton *button :
         {ui->PrintBtn, ui->PrinterSetBtn, ui->PageWholeBtn, ui->PageWidthBtn, ui->ZoomDownBtn, ui->ZoomUpBtn})
        SetButtonEnabled(button, page > 0);
    SetButtonEnabled(ui->FirstPageBtn, page > 1);
    SetButtonEnabled(ui->PriorPageBtn, page > 1);
    SetButtonEnabled(ui->NextPageBtn, page < count);
    SetButtonEnabled(ui->LastPageBtn, page < count);

    // Without a printer the paper name comes from the object itself, otherwise from its printer
    // setter.
    const QString paper = FPrev->NoPrinter() ? FPrev->PaperName() : FPrev->plSetPrinter()->PaperName();
    m_paperPanel->setText(QStringLiteral("  %1   %2/%3ページ").arg(paper).arg(page).arg(count));
    // An empty StatusBarText leaves the panel's earlier text in place.
    if (!FPrev->StatusBarText.isEmpty())
        m_textPanel->setText(FPrev->StatusBarText);
}

void TplPrevForm::SetButtonEnabled(QToolButton *button, bool flag)
{
    button->setEnabled(flag);
}

// Shape1 is a frame one pixel outside the image and Shape2 a shadow two pixels down and right. For
// an image at (15,15) sized 300x400, Shape2 is (17,17,302,402) and Shape1 (14,14,301,401).
void TplPrevForm::PlaceFrameShapes()
{
    const QRect image = ui->Image1->geometry();
    ui->Shape2->setGeometry(image.x() + 2, image.y() + 2, image.width() + 2, image.height() + 2);
    ui->Shape1->setGeometry(image.x() - 1, image.y() - 1, image.width() + 1, image.height() + 1);
    updateScrollRange();
    if (FPrev && FPrev->OnResize)
        FPrev->OnResize(this, FPrev->PageNumber());
}

// The Img fields keep this placement; ZoomDownBtnClick starts from ImgLeft, ImgTop and ImgWidth,
// and ZoomUpBtnClick from ImgWidth.
void TplPrevForm::placeImage(int left, int top, int width, int height)
{
    ImgLeft = left;
    ImgTop = top;
    ImgWidth = width;
    ImgHeight = height;
    ui->Image1->setGeometry(left, top, width, height);
    PlaceFrameShapes();
}

// The scrolled area reaches as far as the page and its shadow, and fills at least the view.
void TplPrevForm::updateScrollRange()
{
    const QRect used = ui->Image1->geometry() | ui->Shape1->geometry() | ui->Shape2->geometry();
    const QSize view = ui->ScrollBox1->viewport()->size();
    // For a 400x300 view with page and shadow reaching x 319 and y 449, the contents become
    // 400x450, so only a vertical bar is needed.
    ui->ScrollBoxContents->resize(qMax(view.width(), used.right() + 1), qMax(view.height(), used.bottom() + 1));
    // The area shows or hides its scroll bars through a queued call: let it happen now, so
    // the view's width is current for the next placement.
    QCoreApplication::sendPostedEvents(ui->ScrollBox1, QEvent::MetaCall);
}

// Whole-page view turns the bars off; every other view shows them when needed.
void TplPrevForm::setScrollBarsShown(bool shown)
{
    const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    ui->ScrollBox1->setHorizontalScrollBarPolicy(policy);
    ui->ScrollBox1->setVerticalScrollBarPolicy(policy);
}

// --- page moves ---------------------------------------------------------------------------

void TplPrevForm::FirstPageBtnClick()
{
    // The buttons are turned off before the redraw, which lets events run; DrawMetaImage then sets
    // them again from the new page.
    if (!FPrev || FPrev->PageNumber() == 1)
        return;
    SetButtonEnabled(ui->FirstPageBtn, false);
    SetButtonEnabled(ui->PriorPageBtn, false);
    FPrev->setPageNumber(1);
    DrawMetaImage();
}

void TplPrevForm::PriorPageBtnClick()
{
    if (!FPrev || FPrev->PageNumber() == 1)
        return;
    SetButtonEnabled(ui->PriorPageBtn, false);
    FPrev->setPageNumber(FPrev->PageNumber() - 1);
    DrawMetaImage();
}

void TplPrevForm::NextPageBtnClick()
{
    if (!FPrev || FPrev->PageNumber() == FPrev->PageCount())
        return;
    SetButtonEnabled(ui->NextPageBtn, false);
    FPrev->setPageNumber(FPrev->PageNumber() + 1);
    DrawMetaImage();
}

void TplPrevForm::LastPageBtnClick()
{
    if (!FPrev || FPrev->PageNumber() == FPrev->PageCount())
        return;
    SetButtonEnabled(ui->LastPageBtn, false);
    SetButtonEnabled(ui->NextPageBtn, false);
    FPrev->setPageNumber(FPrev->PageCount());
    DrawMetaImage();
}

// --- zoom ---------------------------------------------------------------------------------

void TplPrevForm::PageWholeBtnClick()
{
    // Fits the whole page into the scroll area with a 15-pixel margin on the side that limits it,
    // and centres it on the other axis.
    Busy busy(this);
    if (!FPrev)
        return;
    FPrev->ZoomType = ztWholePage;
    setScrollBarsShown(false);
    ui->ScrollBox1->horizontalScrollBar()->setValue(0);
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    // With scroll bars off, the area's full widget size is used as the space to fit into.
    const int areaWidth = ui->ScrollBox1->width();
    const int areaHeight = ui->ScrollBox1->height();
    const double ratio = FPrev->ViewPaperRatio();
    // Stops on an empty area, and on a ratio that is zero, negative or NaN, which would otherwise
    // give a zero or broken page size.
    if (areaWidth <= 0 || areaHeight <= 0 || !(ratio > 0))
        return;
    int left, top, width, height;
    // The ratio is height over width. For a 600x800 area and ratio 1.414, 800/600 = 1.333 is
    // smaller, so the height limits: height 770, width int(770/1.414) = 544, left int(56/2.0) =
    // 28.
    if (double(areaHeight) / areaWidth >= ratio) {
        left = 15;
        width = areaWidth - 30;
        height = int(ratio * width);
        top = int((areaHeight - height) / 2.0);
    } else {
        top = 15;
        height = areaHeight - 30;
        width = int(height / ratio);
        left = int((areaWidth - width) / 2.0);
    }
    placeImage(left, top, width, height);
    processPendingEvents();
    if (FPrev->ImageVisible()) {
        SetButtonEnabled(ui->ZoomDownBtn, true);
        SetButtonEnabled(ui->ZoomUpBtn, true);
    }
}

// Fits the page's width into the view with 15-pixel margins; the page may run below the view and
// scroll.
void TplPrevForm::PageWidthBtnClick()
{
    Busy busy(this);
    if (!FPrev)
        return;
    FPrev->ZoomType = ztPageWidth;
    setScrollBarsShown(true);
    ui->ScrollBox1->horizontalScrollBar()->setValue(0);
    ui->ScrollBox1->verticalScrollBar()->setValue(0);
    const double ratio = FPrev->ViewPaperRatio();
    // The first placement may make a vertical bar appear; the second uses the narrower view that
    // results.
    int width = ui->ScrollBox1->viewport()->width() - 30;
    placeImage(15, 15, width, int(ratio * width));
    // A vertical scroll bar that appeared has made the view narrower.
    width = ui->ScrollBox1->viewport()->width() - 30;
    placeImage(15, 15, width, int(ratio * width));
    processPendingEvents();
    if (FPrev->ImageVisible()) {
        SetButtonEnabled(ui->ZoomDownBtn, true);
        SetButtonEnabled(ui->ZoomUpBtn, true);
    }
}

// Shrinks by a tenth in integer steps, 544 to 489 for example, and stops once the image is 100
// pixels wide or less.
void TplPrevForm::ZoomDownBtnClick()
{
    Busy busy(this);
    if (!FPrev)
        return;
    FPrev->ZoomType = ztOther;
    setScrollBarsShown(true);
    if (ui->Image1->width() > 100) {
        ImgWidth = ImgWidth * 90 / 100;
        ImgHeight = int(FPrev->ViewPaperRatio() * ImgWidth);
        // Zooming out places the page from the stored ImgLeft and ImgTop, so after a drag the page
        // returns there.
        placeImage(ImgLeft, ImgTop, ImgWidth, ImgHeight);
        processPendingEvents();
        SetButtonEnabled(ui->ZoomDownBtn, true);
    } else {
        SetButtonEnabled(ui->ZoomDownBtn, false);
    }
    SetButtonEnabled(ui->ZoomUpBtn, true);
}

void TplPrevForm::ZoomUpBtnClick()
{
    Busy busy(this);
    if (!FPrev)
        return;
    FPrev->ZoomType = ztOther;
    setScrollBarsShown(true);
    const QSize screen = screenSize();
    // Zooming in stops once the image reaches twice the screen width or three times its height.
    if (ui->Image1->width() < 2 * screen.width() && ui->Image1->height() < 3 * screen.height()) {
        // The step is 100/90 in integers, so a zoom in does not exactly undo a zoom out: 489
        // becomes 543, not 544.
        ImgWidth = ImgWidth * 100 / 90;
        ImgHeight = int(FPrev->ViewPaperRatio() * ImgWidth);
        placeImage(ui->Image1->x(), ui->Image1->y(), ImgWidth, ImgHeight);
        processPendingEvents();
        SetButtonEnabled(ui->ZoomDownBtn, true);
    } else {
        SetButtonEnabled(ui->ZoomUpBtn, false);
        SetButtonEnabled(ui->ZoomDownBtn, true);
    }
}

// Whole-page and page-width views are fitted again on each resize; a view zoomed by hand keeps its
// size.
void TplPrevForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!fgView || !FPrev)
        return;
    if (FPrev->ZoomType == ztWholePage)
        PageWholeBtnClick();
    else if (FPrev->ZoomType == ztPageWidth)
        PageWidthBtnClick();
}

void TplPrevForm::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // A window that may not move is put back at m_settledPos; m_placing stops the snap-back move
    // from triggering itself.
    if (FPrev && !FPrev->FormCanMove && fgView && !m_placing && isVisible() && windowState() == Qt::WindowNoState
        && pos() != m_settledPos) {
        m_placing = true;
        move(m_settledPos);
        m_placing = false;
        return;
    }
    // Any accepted move, such as one made outside ApplyPrevSettings, becomes the new place to
    // return to.
    if (!m_placing)
        m_settledPos = pos();
}

// --- mouse --------------------------------------------------------------------------------

bool TplPrevForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ScrollBox1->viewport() && event->type() == QEvent::Wheel) {
        QScrollBar *bar = ui->ScrollBox1->verticalScrollBar();
        // The wheel scrolls the view vertically, a fifth of the angle delta per event: one
        // 120-unit notch is 24 pixels. Returning true keeps the area from scrolling a second time.
        bar->setValue(bar->value() - static_cast<QWheelEvent *>(event)->angleDelta().y() / 5);
        return true;
    }
    if (watched == ui->Image1) {
        // Only the mouse events are mouse events: the image gets every other kind as well.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            Image1MouseDown(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (ImageDragFlag) {
                // The page follows the mouse: the pressed point stays under it.
                const QPoint by =
                    static_cast<QMouseEvent *>(event)->position().toPoint() - QPoint(MouseDownX, MouseDownY);
                for (QWidget *w : {static_cast<QWidget *>(ui->Image1), static_cast<QWidget *>(ui->Shape1),
                                   static_cast<QWidget *>(ui->Shape2)})
                    w->move(w->pos() + by);
                updateScrollRange();
                ui->ScrollBox1->viewport()->update();
                if (event->type() == QEvent::MouseButtonRelease)
                    ImageDragFlag = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    // While docked, the window follows its host's size.
    if (FPrev && watched == FPrev->FormParent() && event->type() == QEvent::Resize)
        setGeometry(FPrev->FormParent()->rect());
    return QDialog::eventFilter(watched, event);
}

// The pressed point is kept in image coordinates for dragging. The right button opens the copy
// menu, and the left button starts a drag only when the object allows ImageDrag and the image is
// visible.
void TplPrevForm::Image1MouseDown(QMouseEvent *event)
{
    MouseDownX = event->position().toPoint().x();
    MouseDownY = event->position().toPoint().y();
    if (!FPrev)
        return;
    if (event->button() == Qt::RightButton) {
        // Both menu actions are available only when a printer is present.
        ui->N2->setEnabled(!FPrev->NoPrinter());
        ui->N3->setEnabled(!FPrev->NoPrinter());
        PopupMenu1->popup(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && FPrev->ImageDrag && FPrev->ImageVisible()) {
        setScrollBarsShown(true);
        ImageDragFlag = true;
    }
}

// --- copying ------------------------------------------------------------------------------

void TplPrevForm::ActionPageCopyExecute()
{
    Busy busy(this);
    if (!FPrev)
        return;
    const auto page = FPrev->GetMetaImage(FPrev->PageNumber());
    if (!page)
        return;
    // One pixel per page unit (0.1 mm, 254 dpi).
    QClipboard *clipboard = QGuiApplication::clipboard();
    // The clipboard is emptied before the page image is set.
    clipboard->clear();
    clipboard->setImage(page->toImage(page->size.toSize()));
    processPendingEvents();
}

void TplPrevForm::ActionDispCopyExecute()
{
    Busy busy(this);
    // Copies the whole top-level window as it looks on screen.
    QGuiApplication::clipboard()->setImage(window()->grab().toImage());
    processPendingEvents();
}

// Grabs the window, lets the user choose a printer, and prints the grab scaled to the page width.
void TplPrevForm::ActionHardCopyExecute()
{
    Busy busy(this);
    if (!FPrev)
        return;
    // The grab is taken before the print dialog opens, so the dialog is not in the picture.
    const QImage shot = window()->grab().toImage();
    processPendingEvents();
    if (shot.isNull())
        return;
    const double ratio = double(shot.height()) / shot.width();

    PrinterObject &object = PrinterObject::instance();
    const auto printer = object.openPrinter(FPrev->Title);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() == QDialog::Accepted) {
        // The printer chosen in the dialog becomes the shared printer, and the object rereads its
        // details before printing.
        object.adopt(*printer);
        FPrev->plSetPrinter()->GetPrinterInfo(false);
        // With AcrobatOut nothing is painted here.
        if (!FPrev->AcrobatOut()) {
            // The picture spans the printable width less a tenth, from half a tenth down.
            QPainter painter;
            if (painter.begin(printer.get())) {
                const QRect printable = printer->pageLayout().paintRectPixels(printer->resolution());
                const int p = printable.width();
                const int m = p / 10;
                const int half = m / 2;
                painter.translate(printable.topLeft());
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                // For a printable width of 4800 pixels, m is 480 and half 240: the picture is 3840
                // wide at x 480 and y 240, and for a grab ratio of 0.75 it is 2880 high.
                painter.drawImage(QRect(m, half, p - 2 * m, int(std::nearbyint((p - 2 * m) * ratio))), shot);
                painter.end();
            }
        }
    }
    // Whatever was chosen, the object reloads its saved printer settings and the page is redrawn.
    FPrev->LoadPrinterSetting();
    DrawMetaImage();
    processPendingEvents();
}

// --- printing -----------------------------------------------------------------------------

void TplPrevForm::reportPrintFailure(QWidget *parent, const QString &caption, const std::exception &e)
{
    ErrorGuard::reportOwnWords(parent, {caption, QStringLiteral("印刷できませんでした．　　")}, e);
}

// Asks the object's OnPrintButtonClick, shows the print dialog on the current page, sets the
// object's page range from the user's choice, prints, and then returns the preview to the page it
// showed.
void TplPrevForm::PrintBtnClick()
{
    Busy busy(this);
    if (!FPrev)
        return;
    bool canPrint = !FPrev->NoPrinter();
    // The callback may veto printing by clearing canPrint; a missing printer is reported even
    // then.
    if (FPrev->OnPrintButtonClick)
        FPrev->OnPrintButtonClick(this, canPrint);
    if (FPrev->NoPrinter()) {
        Dialogs::information(this, printCaption, noPrinterPrintText);
        return;
    }
    if (!canPrint)
        return;

    const int shownPage = FPrev->PageNumber();
    // The range is reset to 0 and 0 before the dialog, so a cancelled dialog leaves no range from
    // an earlier job.
    FPrev->setPrintFromPage(0);
    FPrev->setPrintToPage(0);

    PrinterObject &object = PrinterObject::instance();
    const auto printer = object.openPrinter(FPrev->Title);
    QPrintDialog dialog(printer.get(), this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, FPrev->PageCount());
    // The dialog proposes just the page on screen, from 1 to PageCount.
    dialog.setFromTo(shownPage, shownPage);
    if (dialog.exec() != QDialog::Accepted)
        return;

    // The button is turned off and painted at once, so it shows as off while the job runs.
    ui->PrintBtn->setEnabled(false);
    repaint();
    object.adopt(*printer);
    FPrev->plSetPrinter()->GetPrinterInfo(false);
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::AllPages:
        FPrev->setPrintFromPage(1);
        FPrev->setPrintToPage(FPrev->PageCount());
        break;
    case QAbstractPrintDialog::PageRange:
        FPrev->setPrintFromPage(dialog.fromPage());
        FPrev->setPrintToPage(dialog.toPage());
        break;
    default:
        break; // 0 and 0: all pages
    }
    try {
        FPrev->Print();
    } catch (const std::exception &e) {
        // A failed job says why and leaves the preview as after a finished one.
        reportPrintFailure(this, printCaption, e);
    }
    // The dialog's printer and paper were for this job only.
    FPrev->LoadPrinterSetting();
    FPrev->setPageNumber(shownPage);
    DrawMetaImage();
    repaint();
}

// Shows the printer setup dialog and, if accepted, saves the settings, recomputes the paper, sizes
// the view to it and refits the whole page.
void TplPrevForm::PrinterSetBtnClick()
{
    Busy busy(this);
    if (!FPrev)
        return;
    if (FPrev->NoPrinter()) {
        Dialogs::information(this, setupCaption, noPrinterSetupText);
        return;
    }
    if (!FPrev->plSetPrinter()->ShowSetupDialog())
        return;
    // The order matters: read the printer, save it, recompute the paper size, then copy that size
    // to the view before anything is drawn.
    SetButtonEnabled(ui->PrinterSetBtn, false);
    FPrev->plSetPrinter()->GetPrinterInfo(false);
    FPrev->SavePrinterSetting();
    FPrev->CalcPaperSize();
    FPrev->setViewWidth(FPrev->PaperWidth());
    FPrev->setViewHeight(FPrev->PaperHeight());
    if (FPrev->OnPrinterSetupDialog)
        FPrev->OnPrinterSetupDialog(this);
    // With updates off, the redraw and the refit appear as one change.
    setUpdatesEnabled(false);
    DrawMetaImage();
    PageWholeBtnClick();
    setUpdatesEnabled(true);
}

// --- closing ------------------------------------------------------------------------------

void TplPrevForm::CloseBtnClick()
{
    close();
}

void TplPrevForm::closeEvent(QCloseEvent *event)
{
    // The close is refused whenever closeWindow refuses it, for a busy window included.
    event->setAccepted(closeWindow());
}

void TplPrevForm::reject()
{
    // Escape and other rejects take the same path as the close button, so the callbacks run and a
    // busy window defers.
    closeWindow();
}

// OnFormCloseQuery may veto by clearing canClose; once closing is allowed the object's view size
// is set to 0 by 0.
bool TplPrevForm::FormCloseQuery()
{
    bool canClose = true;
    if (FPrev && FPrev->OnFormCloseQuery)
        FPrev->OnFormCloseQuery(this, canClose);
    if (canClose && FPrev) {
        FPrev->setViewWidth(0);
        FPrev->setViewHeight(0);
    }
    return canClose;
}

// The default action is hiding; OnFormClose may change it, but FormClosed() true always forces
// caFree. The page is taken off the image either way.
TCloseAction TplPrevForm::FormClose()
{
    TCloseAction action = caHide;
    if (!FPrev)
        return action;
    if (FPrev->OnFormClose)
        FPrev->OnFormClose(this, action);
    ui->Shape1->hide();
    ui->Shape2->hide();
    ui->Image1->setPage(nullptr);
    if (FPrev->FormClosed())
        action = caFree;
    return action;
}

bool TplPrevForm::closeWindow()
{
    // While a guarded routine runs, the close is only recorded; the last Busy guard replays it.
    if (m_busy > 0) {
        m_closePending = true;
        return false;
    }
    if (!FormCloseQuery())
        return false;
    const TCloseAction action = FormClose();
    switch (action) {
    case caNone:
        return false;
    case caMinimize:
        showMinimized();
        return false;
    case caHide:
    case caFree:
        break;
    }
    // Hides the window and ends a running exec with Rejected; caFree then deletes the window from
    // the event loop.
    QDialog::done(QDialog::Rejected);
    if (action == caFree)
        deleteLater();
    return true;
}
