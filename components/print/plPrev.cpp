/*
 * Turns drawing calls into stored page images and shows or prints them. Pages come either from one
 * continuous pass (BeginDoc, NewPage, EndDoc, type dtCont), which keeps every page in
 * MetaImageList, or from a drawing procedure (setProcName, type dtStat), which GetMetaImage calls
 * again for each page it needs. CalcPaperSize turns the current printer component's geometry, or
 * plain A4 when no printer exists, into page units of 0.1 mm, and canvases and printing use them.
 * printPages replays page images through a QPainter on the system printer, and Show, ShowModal and
 * Display hand pages to a preview window that is found by name, supplied, or made by a factory.
 */
#include "components/print/plPrev.h"
#include "components/print/plPrevFrm.h"

#include "platform/widgets/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <cmath>
#include <stdexcept>

namespace {

const QString componentCaption = QStringLiteral("印刷プレビュー制御コンポーネント");
const QString noDrawingText = QStringLiteral("Canvasへの描画コードが見つかりません．　　");
const QString noPrinterText = QStringLiteral("プリンタがインストールされていないので印刷できません．　　");
const QString modalWhileShownText = QStringLiteral("表示中のフォームをモーダル表示で開くことはできません(矛盾)．　　");

// Restores a flag when a scope ends, also on an exception.
class FlagGuard {
public:
    // The flag's value at construction is kept and written back by the destructor. This is how
    // ShowModal, Show and Display clear fgDisplay while they run, so that a nested Display returns
    // false.
    FlagGuard(bool &flag, bool during) : m_flag(flag), m_after(flag) { m_flag = during; }
    ~FlagGuard() { m_flag = m_after; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
    bool m_after;
};

} // namespace

// The factory is a function-local static returned by reference, so assigning to it replaces it for
// every preview in the process. CreatePrevForm calls it only when neither a form name nor a form
// is set.
std::function<TplPrevWindow *(TCustomplPrev *owner)> &TCustomplPrev::prevFormFactory()
{
    static std::function<TplPrevWindow *(TCustomplPrev *)> factory = [](TCustomplPrev *) -> TplPrevWindow * {
        return new TplPrevForm();
    };
    return factory;
}

// The internal component is named "Default", which preparePrinter tests in order to skip
// CallSetting. setplSetPrinter(nullptr) then makes it the current component and computes the first
// geometry.
TCustomplPrev::TCustomplPrev(QObject *owner) : QObject(owner)
{
    FTempSetPrinter = new TplSetPrinter(this);
    FTempSetPrinter->setObjectName(QStringLiteral("Default"));
    updateNoPrinter();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        FormWidth = screen->geometry().width() * 2 / 3;
        FormHeight = screen->geometry().height() * 2 / 3;
    }
    setplSetPrinter(nullptr);
}

TCustomplPrev::~TCustomplPrev()
{
    // m_busyCursor records one pushed override cursor, so a build or print left unfinished is
    // popped here.
    setBusyCursor(false);
    // Only a factory-made window is owned; named or supplied forms are not deleted.
    if (FAutoCreateForm && FForm)
        delete FForm->widget();
}

TplPrev::TplPrev(QObject *owner) : TCustomplPrev(owner)
{ }

// Rounds half away from zero: 2.5 gives 3, -2.5 gives -3 and 1.4 gives 1. NaN takes the first
// branch.
int TCustomplPrev::Roundoff(double X)
{
    return int(std::isnan(X) || X >= 0 ? std::trunc(X + 0.5) : std::trunc(X - 0.5));
}

// Printers are counted again on each call. When printers exist and the internal component has no
// name, it takes the printer name held by PrinterObject.
void TCustomplPrev::updateNoPrinter()
{
    FNoPrinter = FTempSetPrinter->PrintersCount() == 0;
    if (!FNoPrinter && FTempSetPrinter->PrinterName().isEmpty())
        FTempSetPrinter->setPrinterName(PrinterObject::instance().printerName());
}

// Each call rechecks printers and drops the destroyed-connection of a previous external component;
// the internal one never gets such a connection. The view size is zeroed so that the next
// createMetaCanvas(true) takes the paper size.
void TCustomplPrev::setplSetPrinter(TplSetPrinter *printer)
{
    updateNoPrinter();
    if (FplSetPrinter && FplSetPrinter != FTempSetPrinter)
        disconnect(FplSetPrinter, &QObject::destroyed, this, nullptr);
    if (printer && !FNoPrinter) {
        FplSetPrinter = printer;
        // A freed printer component leaves the preview on the internal one.
        connect(printer, &QObject::destroyed, this, [this] {
            FplSetPrinter = FTempSetPrinter;
            CalcPaperSize();
        });
    } else {
        // Without printers the internal component lays the pages out, in the orientation that
        // the document's own component asks for.
        if (printer)
            FTempSetPrinter->setOrientation(printer->Orientation());
        FplSetPrinter = FTempSetPrinter;
    }
    FViewWidth = 0;
    FViewHeight = 0;
    CalcPaperSize();
}

bool TCustomplPrev::AcrobatOut() const
{
    return FplSetPrinter && FplSetPrinter->PrinterName().toUpper().contains(QStringLiteral("ACROBAT"));
}

// Height over width of the view. When either view side is 0, the paper's ratio is used instead,
// and 0 when the paper width is 0. A view of 2100 x 2970 gives 1.414.
double TCustomplPrev::ViewPaperRatio() const
{
    if (double(FViewWidth) * FViewHeight < 1)
        return FPaperWidth ? double(FPaperHeight) / FPaperWidth : 0.0;
    return double(FViewHeight) / FViewWidth;
}

void TCustomplPrev::setViewWidth(int width)
{
    // Negative values are ignored; 0 is accepted and means "use the paper size" at the next
    // createMetaCanvas(true).
    if (width >= 0)
        FViewWidth = width;
}

void TCustomplPrev::setViewHeight(int height)
{
    if (height >= 0)
        FViewHeight = height;
}

void TCustomplPrev::setInversePrint(bool inverse)
{
    // Inverse printing swaps which device offsets become left and top, so the geometry is
    // recomputed only on a change.
    if (inverse == FInversePrint)
        return;
    FInversePrint = inverse;
    CalcPaperSize();
}

void TCustomplPrev::setPageCount(int count)
{
    // A continuous document gets its count from EndDoc, so only dtStat or dtNone accept one, and
    // only counts of 1 or more.
    if ((FDrawType == dtStat || FDrawType == dtNone) && count >= 1)
        FPageCount = count;
}

void TCustomplPrev::DesignedPaperSize(int W, int H)
{
    // The product test rejects a zero side; negative pairs pass, but CalcPaperSize uses the size
    // only when both sides are at least 1. The size is given for portrait and is transposed there
    // for landscape.
    if (qint64(W) * H != 0)
        FDesignedPaperSize = QSize(W, H);
}

void TCustomplPrev::setImageVisible(bool visible)
{
    if (visible == FImageVisible)
        return;
    FImageVisible = visible;
    if (FForm) {
        FForm->ShowImage(visible);
        // Turning the image on redraws the current page at once, but only when a form exists.
        if (visible)
            Display(FPageNumber);
    }
}

void TCustomplPrev::FormReleased()
{
    // The window is forgotten, not deleted.
    FForm = nullptr;
    FormName.clear();
    FAutoCreateForm = false;
    FIsPrevFormShow = false;
}

// Returns true when an auto-created form was closed and forgotten. Returns false when a named or
// supplied form stays bound.
bool TCustomplPrev::FormClosed()
{
    FIsPrevFormShow = false;
    if (!FAutoCreateForm)
        return false;
    FormReleased();
    return true;
}

TCustomplPrev::TDesignPaperValue TCustomplPrev::DesignPaperValue()
{
    // Every path of setplSetPrinter sets FplSetPrinter, so it is not null here. Names and paper
    // number are refreshed from it, while the sizes come from the last CalcPaperSize.
    FPrinterName = FplSetPrinter->PrinterName();
    FPaperName = FplSetPrinter->PaperName();
    FBinName = FplSetPrinter->BinName();
    FPaperNumber = FplSetPrinter->PaperNumber();
    TDesignPaperValue v;
    v.printerName = FPrinterName;
    v.paperName = FPaperName;
    v.binName = FBinName;
    v.paperWidth = FPaperWidth;
    v.paperHeight = FPaperHeight;
    v.xResolution = FXResolution;
    v.yResolution = FYResolution;
    v.orientation = FplSetPrinter->Orientation() == poLandscape ? 1 : 0;
    v.leftOffset = FLeftOffset;
    v.rightOffset = FRightOffset;
    v.topOffset = FTopOffset;
    v.bottomOffset = FBottomOffset;
    v.paperNumber = FPaperNumber;
    return v;
}

// Only names, orientation and paper number are taken. The geometry fields of v are not applied.
// preparePrinter uses FPaperNumber and FOrientation when FUseOriginPaperSize is set.
void TCustomplPrev::setDesignPaperValue(const TDesignPaperValue &v)
{
    FPrinterName = v.printerName;
    FPaperName = v.paperName;
    FBinName = v.binName;
    FOrientation = v.orientation;
    FPaperNumber = v.paperNumber;
}

void TCustomplPrev::SavePrinterSetting()
{
    FSavePrinterNameStr = FplSetPrinter->saveState();
}

void TCustomplPrev::LoadPrinterSetting()
{
    // Does nothing until SavePrinterSetting has run once.
    if (FSavePrinterNameStr)
        FplSetPrinter->loadState(*FSavePrinterNameStr);
}

// --- paper geometry ---------------------------------------------------------------------

DeviceGeometry TCustomplPrev::plainA4(bool landscape)
{
    // A4 at 600 dpi: 210 / 25.4 x 600 = 4960.6 rounds to 4961 and 297 mm gives 7016, swapped for
    // landscape. The page is the whole sheet.
    DeviceGeometry g;
    g.xResolution = g.yResolution = 600;
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSize sheet(qRound(mm.width() / 25.4 * 600), qRound(mm.height() / 25.4 * 600));
    g.paperWidth = g.pageWidth = landscape ? sheet.height() : sheet.width();
    g.paperHeight = g.pageHeight = landscape ? sheet.width() : sheet.height();
    return g;
}

// The printable edges are first taken in device pixels. Inverse printing takes them from the
// opposite corner, which is a half turn. Converting to 0.1 mm truncates the paper size, takes the
// ceiling of the left and top offsets, and sets right and bottom to paper minus truncated edge, so
// the printable rectangle only shrinks. At 600 dpi a 4961 px sheet gives 2100, and a 100 px left
// margin gives 42.33, then 43.
TCustomplPrev::PaperGeometry TCustomplPrev::paperGeometry(const DeviceGeometry &d, bool inversePrint,
                                                          QSize designedSize)
{
    PaperGeometry g;
    g.plPaperWidth = d.paperWidth;
    g.plPaperHeight = d.paperHeight;
    if (!inversePrint) {
        g.PaperLO = d.leftOffset;
        g.PaperTO = d.topOffset;
        g.PaperRO = g.plPaperWidth - d.rightOffset();
        g.PaperBO = g.plPaperHeight - d.bottomOffset();
    } else {
        g.PaperLO = g.plPaperWidth - d.rightOffset();
        g.PaperTO = g.plPaperHeight - d.bottomOffset();
        g.PaperRO = d.leftOffset;
        g.PaperBO = d.topOffset;
    }
    g.XResolution = d.xResolution;
    g.YResolution = d.yResolution;
    g.plPageWidth = d.pageWidth;
    g.plPageHeight = d.pageHeight;
    // Without a resolution only the pixel fields are filled and the 0.1 mm fields keep their
    // defaults.
    if (g.XResolution <= 0 || g.YResolution <= 0)
        return g;
    // Pixels to 0.1 mm as (pixels x 254) / dpi: multiplying by a rounded 254 / dpi first puts
    // whole results such as half an inch at 360 dpi (180 px = 127) a hair above, and Ceil then
    // gives one more.
    auto toX = [&](int pixels) { return pixels * 254.0 / g.XResolution; };
    auto toY = [&](int pixels) { return pixels * 254.0 / g.YResolution; };
    g.PaperWidth = int(std::trunc(toX(g.plPaperWidth)));
    g.PaperHeight = int(std::trunc(toY(g.plPaperHeight)));
    g.LeftOffset = int(std::ceil(toX(g.PaperLO)));
    g.TopOffset = int(std::ceil(toY(g.PaperTO)));
    g.RightOffset = g.PaperWidth - int(std::trunc(toX(g.PaperRO)));
    g.BottomOffset = g.PaperHeight - int(std::trunc(toY(g.PaperBO)));
    // A designed size replaces the paper size. Right and bottom offsets are measured again against
    // it, and the page becomes the printable span between the offsets.
    if (designedSize.width() >= 1 && designedSize.height() >= 1) {
        g.PaperWidth = designedSize.width();
        g.PaperHeight = designedSize.height();
        g.RightOffset = g.PaperWidth - int(std::trunc(toX(g.PaperRO)));
        g.BottomOffset = g.PaperHeight - int(std::trunc(toY(g.PaperBO)));
        g.PageWidth = g.RightOffset - g.LeftOffset;
        g.PageHeight = g.BottomOffset - g.TopOffset;
    } else {
        g.PageWidth = int(std::trunc(toX(g.plPageWidth)));
        g.PageHeight = int(std::trunc(toY(g.plPageHeight)));
    }
    return g;
}

void TCustomplPrev::CalcPaperSize()
{
    // Without a printer the pages are laid out on A4 in the orientation the document asked for.
    const DeviceGeometry device = FNoPrinter ? plainA4(FplSetPrinter->Orientation() == poLandscape)
                                             : PrinterObject::instance().geometry(FplSetPrinter->settings());
    QSize designed;
    // The designed size applies only to procedure-drawn documents.
    if (FDrawType == dtStat && FDesignedPaperSize.width() >= 1 && FDesignedPaperSize.height() >= 1)
        designed = FplSetPrinter->Orientation() == poLandscape ? FDesignedPaperSize.transposed() : FDesignedPaperSize;
    FGeometry = paperGeometry(device, FInversePrint, designed);
    FXResolution = FGeometry.XResolution;
    FYResolution = FGeometry.YResolution;
    FPaperWidth = FGeometry.PaperWidth;
    FPaperHeight = FGeometry.PaperHeight;
    FPageWidth = FGeometry.PageWidth;
    FPageHeight = FGeometry.PageHeight;
    FLeftOffset = FGeometry.LeftOffset;
    FTopOffset = FGeometry.TopOffset;
    FRightOffset = FGeometry.RightOffset;
    FBottomOffset = FGeometry.BottomOffset;
    FPaperRatio = FPaperWidth ? double(FPaperHeight) / FPaperWidth : 0.0;
    if (FNoPrinter)
        FPaperName = QPageSize(QPageSize::A4).name();
}

// --- recording ----------------------------------------------------------------------------

void TCustomplPrev::setBusyCursor(bool busy)
{
    // Does nothing without a GUI application, or when the state already matches, so pushes and
    // pops of the override cursor stay paired.
    if (busy == m_busyCursor || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    m_busyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Cursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

// Keeps windows painted while pages are built or printed; the user cannot act meanwhile.
void TCustomplPrev::processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TCustomplPrev::preparePrinter()
{
    // With a fixed original paper, the stored paper number and orientation are applied; otherwise
    // an external component runs its own setting. The state is saved and then loaded back. Without
    // printers only a state saved earlier is loaded.
    if (!FNoPrinter) {
        if (FUseOriginPaperSize) {
            FplSetPrinter->setPaperNumber(FPaperNumber);
            FplSetPrinter->setOrientation(FOrientation ? poLandscape : poPortrait);
        } else if (FplSetPrinter->objectName() != QStringLiteral("Default")) {
            FplSetPrinter->CallSetting();
        }
        SavePrinterSetting();
    }
    LoadPrinterSetting();
    CalcPaperSize();
}

void TCustomplPrev::clearPages()
{
    FCanvas.reset();
    MetaImageList.clear();
    FMetaImage.reset();
}

void TCustomplPrev::BeginDoc()
{
    // A document being built cannot be replaced by another from inside its own drawing.
    if (FDrawType == dtCont && FCanvas)
        throw std::runtime_error(QStringLiteral("文書の作成中は次の文書を開始できません。").toStdString());
    setBusyCursor(true);
    // Geometry must be current before createMetaCanvas(true), which copies the paper size into a
    // zero view size.
    preparePrinter();
    // The printer setting button is removed for continuous documents.
    BtnOptions &= ~TplPrevBtnOptions(boPrinterSetBtn);
    clearPages();
    FDrawType = dtCont;
    FPageNumber = 1;
    FPageCount = 1;
    FPrintFromPage = 1;
    createMetaCanvas(true);
    setCanvasMapping(false);
}

void TCustomplPrev::createMetaCanvas(bool newMeta)
{
    // Unless a new image is asked for, FMetaImage is reused and cleared, so callers keep a copy
    // (copyPageImage) of the previous page first.
    if (newMeta || !FMetaImage) {
        FMetaImage = std::make_shared<PageImage>();
        if (FViewWidth == 0)
            FViewWidth = FPaperWidth;
        if (FViewHeight == 0)
            FViewHeight = FPaperHeight;
    }
    FViewPaperRatio = ViewPaperRatio();
    FMetaImage->clear();
    FMetaImage->size = QSizeF(FViewWidth, FViewHeight);
    FCanvas = std::make_unique<TplCanvas>(FMetaImage.get());
    PageFont font = FCanvas->font();
    // 10.5 pt in 0.1 mm: 10.5 x 254 / 72 = 37.04, which Roundoff makes 37.
    font.height = -Roundoff(10.5 * 254 / 72);
    FCanvas->setFont(font);
    processPendingEvents();
}

void TCustomplPrev::setCanvasMapping(bool drawBackground)
{
    if (drawBackground)
        drawPaperBackground();
    if (ViewClip)
        FCanvas->setClipRect(QRectF(QPointF(FLeftOffset, FTopOffset), QPointF(FRightOffset, FBottomOffset)));
    PageBrush brush = FCanvas->brush();
    brush.style = Qt::NoBrush;
    FCanvas->setBrush(brush);
}

std::shared_ptr<PageImage> TCustomplPrev::copyPageImage() const
{
    // A copy, so that clearing FMetaImage for the next page leaves the stored page unchanged.
    auto page = std::make_shared<PageImage>(*FMetaImage);
    page->squeeze();
    return page;
}

void TCustomplPrev::NewPage()
{
    if (FDrawType != dtCont || !FCanvas)
        return;
    // Font, pen and brush are carried onto the next page's canvas.
    const PageFont font = FCanvas->font();
    const PagePen pen = FCanvas->pen();
    const PageBrush brush = FCanvas->brush();
    FCanvas.reset();
    // Page n is stored in slot n - 1: for page 1 the list grows to size 1 and slot 0 is filled.
    MetaImageList.resize(FPageNumber);
    MetaImageList[FPageNumber - 1] = copyPageImage();
    ++FPageNumber;
    createMetaCanvas(false);
    FCanvas->setFont(font);
    FCanvas->setPen(pen);
    FCanvas->setBrush(brush);
    setCanvasMapping(false);
}

void TCustomplPrev::EndDoc()
{
    if (FDrawType != dtCont || !FCanvas)
        return;
    FCanvas.reset();
    MetaImageList.resize(FPageNumber);
    MetaImageList[FPageNumber - 1] = copyPageImage();
    // The page count becomes the number recorded, and printing covers all pages by default.
    FPageCount = FPageNumber;
    FPageNumber = 1;
    FPrintToPage = FPageCount;
    setBusyCursor(false);
}

void TCustomplPrev::setProcName(TPrevProc proc)
{
    FProcName = std::move(proc);
    // An empty procedure is only stored; nothing is rebuilt.
    if (!FProcName)
        return;
    preparePrinter();
    clearPages();
    // Set before CalcPaperSize, which applies a designed size only for dtStat.
    FDrawType = dtStat;
    const int from = FPrintFromPage;
    FPrintFromPage = 1;
    CalcPaperSize();
    createMetaCanvas(true);
    setCanvasMapping(true);
    FPrintFromPage = from;
}

// --- rendering ----------------------------------------------------------------------------

void TCustomplPrev::drawPaperBackground()
{
    // While printing, no paper color or screen-only drawing reaches the printer.
    if (FPrinting)
        return;
    const int W = FViewWidth, H = FViewHeight;
    PageBrush brush = FCanvas->brush();
    brush.color = PaperColor;
    brush.style = Qt::SolidPattern;
    FCanvas->setBrush(brush);
    FCanvas->fillRect(QRectF(0, 0, W, H));
    // OnNoPrintDraw lets the caller add what appears only on screen.
    if (OnNoPrintDraw)
        OnNoPrintDraw(this, FPageNumber);
    if (!FNoPrinter)
        FBinName = FplSetPrinter->BinName();
    if (!ToZenkaku(FBinName).contains(QStringLiteral("トラクタ")))
        return;
    // Continuous forms: the feed holes and the perforation lines of tractor paper.
    FCanvas->setPen({QColor(0xC0, 0xC0, 0xC0), 0, Qt::SolidLine});
    FCanvas->setBrush({QColor(0xF0, 0xF0, 0xF0), Qt::SolidPattern});
    // Holes 4 mm wide, 4 mm in from each side, every 12.7 mm. The loop draws at least one row and
    // ends with the first row at or past H. For H = 2970 the rows run from 40 to 3088, which is 25
    // rows.
    for (int y = 40;; y += 127) {
        FCanvas->ellipse(QRectF(QPointF(40, y), QPointF(80, y + 40)));
        FCanvas->ellipse(QRectF(QPointF(W - 80, y), QPointF(W - 40, y + 40)));
        if (y >= H)
            break;
    }
    FCanvas->setPen({QColor(0xC0, 0xC0, 0xC0), 0, Qt::DashLine});
    FCanvas->polyline(QPolygonF({QPointF(127, 0), QPointF(127, H)}));
    FCanvas->polyline(QPolygonF({QPointF(W - 127, 0), QPointF(W - 127, H)}));
    FCanvas->setBrush({PaperColor, Qt::SolidPattern});
}

std::shared_ptr<const PageImage> TCustomplPrev::GetMetaImage(int Page)
{
    // Without a document there is no image; callers check for null.
    if (FDrawType == dtNone)
        return nullptr;
    if (FDrawType == dtCont) {
        if (MetaImageList.isEmpty())
            return nullptr;
        // The page is clamped: 0 gives 1, and 9 with 5 stored pages gives 5. The stored page is
        // replayed onto a fresh canvas, and OnBeforeView may draw over it before the copy is
        // returned.
        const int page = qBound(1, Page, int(MetaImageList.size()));
        createMetaCanvas(false);
        setCanvasMapping(!FPrinting);
        FCanvas->drawPage(QRectF(0, 0, FViewWidth, FViewHeight), MetaImageList.at(page - 1));
        if (OnBeforeView)
            OnBeforeView(this, page);
        FCanvas.reset();
        return copyPageImage();
    }
    // FPageNumber is set before the procedure runs, so the procedure draws the requested page. The
    // clamp works the same way as above, against FPageCount.
    FPageNumber = qBound(1, Page, FPageCount);
    FCanvas.reset();
    setBusyCursor(true);
    CalcPaperSize();
    createMetaCanvas(false);
    setCanvasMapping(true);
    processPendingEvents();
    if (FProcName)
        FProcName();
    FCanvas.reset();
    setBusyCursor(false);
    return copyPageImage();
}

// --- printing -----------------------------------------------------------------------------

void TCustomplPrev::Print()
{
    // The output hook is called here only when no preview is visible, which showing would
    // otherwise have done.
    if (!FForm || !FForm->widget()->isVisible())
        BeforeOutput();
    if (FDrawType == dtNone) {
        Dialogs::warning(nullptr, componentCaption, noDrawingText);
        return;
    }
    if (FNoPrinter) {
        Dialogs::information(nullptr, QStringLiteral(" 印刷"), noPrinterText);
        return;
    }
    CalcPaperSize();
    printPages();
}

void TCustomplPrev::printPages()
{
    // The range is normalized. From 3 to 0 with 5 pages gives first 0 and last 3, and first
    // becomes 1. From 0 to 0 prints 1 to FPageCount.
    int first = qMin(FPrintFromPage, FPrintToPage);
    int last = qMax(FPrintFromPage, FPrintToPage);
    first = qMin(first, FPageCount);
    last = qMin(last, FPageCount);
    if (first < 1)
        first = 1;
    if (last < 1)
        last = FPageCount;

    const QString job = Title.isEmpty() ? Dialogs::applicationTitle() + QStringLiteral("印刷") : Title;
    PrinterObject &object = PrinterObject::instance();
    // A PDF printer without an output file asks for one; cancelling ends the job before anything
    // is printed.
    if (PrinterObject::isPdfPrinter(object.printerName()) && object.pdfOutputFile().isEmpty()) {
        const QString file =
            QFileDialog::getSaveFileName(nullptr, job, job + QStringLiteral(".pdf"), QStringLiteral("PDF (*.pdf)"));
        if (file.isEmpty())
            return;
        object.setPdfOutputFile(file);
    }
    const auto printer = object.openPrinter(job);
    object.setPdfOutputFile(QString()); // a PDF file is chosen anew for every job

    QPainter painter;
    if (!painter.begin(printer.get()))
        throw std::runtime_error(
            QStringLiteral("プリンタ「%1」で印刷を開始できませんでした。").arg(object.printerName()).toStdString());
    // Runs also when an exception leaves the loop: it ends the painter and clears the printing
    // flag and the cursor.
    struct JobEnd {
        TCustomplPrev *prev;
        QPainter &painter;
        ~JobEnd()
        {
            painter.end();
            prev->processPendingEvents();
            prev->FPrinting = false;
            prev->setBusyCursor(false);
        }
    } jobEnd{this, painter};
    FPrinting = true;
    setBusyCursor(true);

    for (int page = first; page <= last; ++page) {
        // One page unit is 0.1 mm from the sheet's corner; the print offsets move the output
        // right and down in the page's own orientation, also when it is printed turned.
        painter.resetTransform();
        // Scales page units to device pixels, for example 4961 / 2100 = 2.362 at 600 dpi.
        painter.scale(double(FGeometry.plPaperWidth) / FPaperWidth, double(FGeometry.plPaperHeight) / FPaperHeight);
        const auto image = GetMetaImage(page);
        if (!FInversePrint) {
            painter.translate(PrintOffsetX, PrintOffsetY);
            image->play(&painter, QRectF(0, 0, FViewWidth, FViewHeight));
        } else {
            painter.translate(-PrintOffsetX, -PrintOffsetY);
            // A rectangle with negative size plays the page mirrored on both axes, which is a half
            // turn.
            image->play(&painter, QRectF(FViewWidth, FViewHeight, -FViewWidth, -FViewHeight));
        }
        processPendingEvents();
        if (OnPrint)
            OnPrint(this, page);
        // A new sheet is started only between pages, never after the last one.
        if (page < last)
            printer->newPage();
    }
}

// --- showing ------------------------------------------------------------------------------

bool TCustomplPrev::BeforeOutput()
{
    // Returns true with no other effect; it is called before every output.
    return true;
}

void TCustomplPrev::ExecutePrintButton()
{
    if (FForm)
        FForm->PrintBtnClick();
}

// A form comes from one of three sources, tried in order: a widget whose object name matches
// FormName (case-insensitive), an already set FForm, or the factory. A matching widget that is not
// a preview window is kept in m_namedForm and the call returns false. Only the factory sets
// FAutoCreateForm.
bool TCustomplPrev::CreatePrevForm()
{
    FAutoCreateForm = false;
    if (!FormName.isEmpty()) {
        if (!FForm) {
            QWidget *found = nullptr;
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName().toUpper() == FormName.toUpper()) {
                    found = w;
                    break;
                }
            if (!found)
                return false;
            FForm = dynamic_cast<TplPrevWindow *>(found);
            if (!FForm) {
                m_namedForm = found;
                return false;
            }
        }
        FForm->setplPrev(this);
        return true;
    }
    if (FForm) {
        FormName = FForm->widget()->objectName();
        FForm->setplPrev(this);
        return true;
    }
    if (!prevFormFactory())
        return false;
    FForm = prevFormFactory()(this);
    if (!FForm)
        return false;
    // The auto name joins the preview's name and the window's name with "__".
    FormName = objectName() + QStringLiteral("__") + FForm->widget()->objectName();
    FForm->setplPrev(this);
    FAutoCreateForm = true;
    return true;
}

// Acrobat output goes straight to the printer; there is nothing to preview.
bool TCustomplPrev::PrintedInsteadOfShown()
{
    // Returns true also for dtStat, although only a continuous document is printed here.
    if (!AcrobatOut())
        return false;
    if (FDrawType == dtCont)
        Print();
    return true;
}

void TCustomplPrev::ShowModal()
{
    if (!fgDisplay)
        return;
    if (PrintedInsteadOfShown())
        return;
    // A preview that is already shown is refused rather than opened again as modal.
    if (FIsPrevFormShow) {
        Dialogs::warning(nullptr, componentCaption, modalWhileShownText);
        return;
    }
    FlagGuard idle(fgDisplay, false);
    m_namedForm = nullptr;
    if (CreatePrevForm()) {
        BeforeOutput();
        FIsPrevFormShow = true;
        QWidget *window = FForm->widget();
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->exec();
        else
            window->show();
        // A window of our own released itself when it closed.
        if (FAutoCreateForm) {
            FForm = nullptr;
            FormName.clear();
            FAutoCreateForm = false;
        }
    } else {
        BeforeOutput();
        FIsPrevFormShow = true;
        // A named widget that is a dialog is run modally even though it is not a preview window.
        if (auto *dialog = qobject_cast<QDialog *>(m_namedForm.data())) {
            try {
                dialog->exec();
            } catch (const std::exception &e) {
                // A form of another kind that fails to print: shown and logged as in the preview.
                TplPrevForm::reportPrintFailure(dialog, QStringLiteral(" 印刷"), e);
            }
        }
        // The next recording takes the paper size again.
        FViewWidth = 0;
        FViewHeight = 0;
        FIsPrevFormShow = false;
    }
}

void TCustomplPrev::Show()
{
    if (!fgDisplay)
        return;
    if (PrintedInsteadOfShown())
        return;
    FlagGuard idle(fgDisplay, false);
    // An already shown form is only shown again; the guard restores fgDisplay on return.
    if (FIsPrevFormShow && FForm) {
        FForm->widget()->show();
        return;
    }
    if (CreatePrevForm()) {
        BeforeOutput();
        FForm->widget()->show();
        FIsPrevFormShow = true;
    }
}

bool TCustomplPrev::Display(int Page)
{
    // Needs a visible form, display enabled and a page from 1 to FPageCount. The guard keeps
    // DrawMetaImage from calling back into Display.
    if (!FForm || !FForm->widget()->isVisible() || !fgDisplay || Page < 1 || Page > FPageCount)
        return false;
    FlagGuard idle(fgDisplay, false);
    FPageNumber = Page;
    FForm->DrawMetaImage();
    return true;
}

void TCustomplPrev::Close()
{
    // Does nothing for Acrobat output, which never shows a preview.
    if (!AcrobatOut() && FForm)
        FForm->CloseBtnClick();
}
