#pragma once

#include "components/print/PageCanvas.h"
#include "components/print/PageImage.h"
#include "components/print/TextUtils.h"
#include "components/print/plSetPrinter.h"

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QWidget;
class QImage;
class TCustomplPrev;

enum TplPrevDrawType { dtCont, dtStat, dtNone };
enum TplPrevZoomType { ztWholePage, ztPageWidth, ztOther };
enum TplPrevFormWindowState { fwNormal, fwMaximized, fwMinimized, fwWorkArea, fwFullScreen };
enum TplPrevBtnOption {
    boPrintBtn = 0x0001,
    boPrinterSetBtn = 0x0002,
    boFirstPageBtn = 0x0004,
    boPriorPageBtn = 0x0008,
    boNextPageBtn = 0x0010,
    boLastPageBtn = 0x0020,
    boZoomDownBtn = 0x0040,
    boZoomUpBtn = 0x0080,
    boPageWholeBtn = 0x0100,
    boPageWidthBtn = 0x0200,
    boHelpBtn = 0x0400,
    boInfoBtn = 0x0800,
    boCloseBtn = 0x1000,
};
Q_DECLARE_FLAGS(TplPrevBtnOptions, TplPrevBtnOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TplPrevBtnOptions)

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TplPrevPageEvent = std::function<void(QObject *sender, int page)>;
using TplPrintButtonEvent = std::function<void(QObject *sender, bool &canPrint)>;
using TNotifyEvent = std::function<void(QObject *sender)>;
using TPrevProc = std::function<void()>;

// What the component needs of the window that shows its pages; the preview window
// implements it and the component creates it through prevFormFactory().
class TplPrevWindow {
public:
    virtual ~TplPrevWindow() = default;
    virtual QWidget *widget() = 0;
    virtual void setplPrev(TCustomplPrev *prev) = 0;
    virtual void DrawMetaImage() = 0; // shows page PageNumber of the component
    virtual void PrintBtnClick() = 0;
    virtual void CloseBtnClick() = 0;
    virtual void ShowImage(bool visible) = 0; // page image, frame and shadow shown or hidden
};

// Pages of a document are recorded on Canvas in 0.1 mm from the sheet's top-left corner
// (BeginDoc, drawing, NewPage between pages, EndDoc), kept as display lists, shown in the
// preview window and printed on the printer of the linked printer settings component.
class TCustomplPrev : public QObject {
    Q_OBJECT
public:
    explicit TCustomplPrev(QObject *owner = nullptr);
    ~TCustomplPrev() override;

    virtual void BeginDoc();
    virtual void NewPage();
    virtual void EndDoc();
    virtual void ShowModal();
    virtual void Show();
    virtual void Print();
    virtual void ExecutePrintButton();
    virtual bool Display(int Page);
    // The page as the preview shows it: the recorded page on the paper background (no
    // background while printing); nullptr when there is nothing to show.
    virtual std::shared_ptr<const PageImage> GetMetaImage(int Page);
    virtual void Close();

    // Settings and state.
    QString AboutVCL() const { return FAboutVCL; }
    TplSetPrinter *plSetPrinter() const { return FplSetPrinter; }
    void setplSetPrinter(TplSetPrinter *printer);
    TplCanvas *Canvas() const { return FCanvas.get(); }
    bool AcrobatOut() const;
    void setProcName(TPrevProc proc);
    TplPrevDrawType DrawType() const { return FDrawType; }
    int PageCount() const { return FPageCount; }
    void setPageCount(int count);
    int PageNumber() const { return FPageNumber; }
    void setPageNumber(int page) { FPageNumber = page; }
    int PrintFromPage() const { return FPrintFromPage; }
    void setPrintFromPage(int page) { FPrintFromPage = page; }
    int PrintToPage() const { return FPrintToPage; }
    void setPrintToPage(int page) { FPrintToPage = page; }
    bool UseOriginPaperSize() const { return FUseOriginPaperSize; }
    void setUseOriginPaperSize(bool use) { FUseOriginPaperSize = use; }
    bool InversePrint() const { return FInversePrint; }
    void setInversePrint(bool inverse);
    int ViewWidth() const { return FViewWidth; }
    void setViewWidth(int width);
    int ViewHeight() const { return FViewHeight; }
    void setViewHeight(int height);
    double ViewPaperRatio() const;
    void setViewPaperRatio(double ratio) { FViewPaperRatio = ratio; }
    double PaperRatio() const { return FPaperRatio; }
    bool ImageVisible() const { return FImageVisible; }
    void setImageVisible(bool visible);
    bool Printing() const { return FPrinting; }
    void DesignedPaperSize(int W, int H);

    // Sheet and printable area in 0.1 mm; device values in printer pixels.
    int PaperWidth() const { return FPaperWidth; }
    int PaperHeight() const { return FPaperHeight; }
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    int TopOffset() const { return FTopOffset; }
    int BottomOffset() const { return FBottomOffset; }
    int LeftOffset() const { return FLeftOffset; }
    int RightOffset() const { return FRightOffset; }
    int XResolution() const { return FXResolution; }
    int YResolution() const { return FYResolution; }
    // The paper name of the design-time snapshot, shown when no printer is installed.
    QString PaperName() const { return FPaperName; }
    bool NoPrinter() const { return FNoPrinter; }

    // The window that shows the pages, and the control it docks into (none: top level).
    TplPrevWindow *Form() const { return FForm; }
    void setForm(TplPrevWindow *form) { FForm = form; }
    QWidget *FormParent() const { return FFormParent; }
    void setFormParent(QWidget *parent) { FFormParent = parent; }
    bool IsPrevFormShow() const { return FIsPrevFormShow; }
    void setIsPrevFormShow(bool shown) { FIsPrevFormShow = shown; }
    // The window closed and released itself: the component forgets it and its name.
    void FormReleased();
    // The preview window closed: the component no longer shows it and, when the window was
    // its own, forgets it; true when the window is to free itself.
    bool FormClosed();
    bool AutoCreateForm() const { return FAutoCreateForm; }

    // The stored paper snapshot: names, sheet and resolutions, orientation (0 portrait),
    // offsets and paper number. Only orientation and paper number matter when printers exist
    // (they serve UseOriginPaperSize); the geometry is always taken from the printer.
    struct TDesignPaperValue {
        QString printerName, paperName, binName;
        int paperWidth = 0, paperHeight = 0, xResolution = 0, yResolution = 0, orientation = 0;
        int leftOffset = 0, rightOffset = 0, topOffset = 0, bottomOffset = 0, paperNumber = 9;
    };
    // Reading refreshes the names and the paper number from the linked printer component.
    TDesignPaperValue DesignPaperValue();
    void setDesignPaperValue(const TDesignPaperValue &value);

    // Takes and re-applies the printer settings snapshot of the linked component.
    void SavePrinterSetting();
    void LoadPrinterSetting();
    // Recomputes the paper geometry from the linked printer component.
    void CalcPaperSize();

    // Rounding half away from zero (2.5 -> 3, -2.5 -> -3).
    static int Roundoff(double X);

    // Plain settings (0.1 mm, pixels, window options); the preview window reads them.
    int LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0, HeaderMargin = 0, FooterMargin = 0;
    TplPrevBtnOptions BtnOptions = {boPrintBtn,    boFirstPageBtn, boPriorPageBtn, boNextPageBtn,  boLastPageBtn,
                                    boZoomDownBtn, boZoomUpBtn,    boPageWholeBtn, boPageWidthBtn, boCloseBtn};
    QString Title = QStringLiteral("印刷プレビュー");
    Qt::CursorShape Cursor = Qt::WaitCursor;
    int FormLeft = 20, FormTop = 20, FormWidth = 0, FormHeight = 0;
    QString FormName;
    QIcon FormIcon;
    bool FormIconBar = true, FormStatusBar = true;
    int FormBorderIcons = biSystemMenu | biMinimize | biMaximize;
    TFormBorderStyle FormBorderStyle = bsSizeable;
    TPosition FormPosition = poDefault;
    bool FormCanMove = true, FormCanResize = true;
    TplPrevFormWindowState FormWindowState = fwNormal;
    QString StatusBarText;
    QColor PaperColor = Qt::white;
    bool ViewClip = true;
    int PrintOffsetX = 0, PrintOffsetY = 0;
    TplPrevZoomType ZoomType = ztWholePage;
    bool ImageDrag = true, ImageShade = true;
    QColor FormColor = QColor(0xF0, 0xF0, 0xF0); // the window's button face

    // Events of the window (sender: the window) and of the component (sender: the component).
    TNotifyEvent OnFormShow, OnFormDestroy, OnClose, OnPrinterSetupDialog;
    std::function<void(QObject *sender, TCloseAction &action)> OnFormClose;
    std::function<void(QObject *sender, bool &canClose)> OnFormCloseQuery;
    TplPrevPageEvent OnBeforeView, OnAfterView, OnResize, OnPrint, OnNoPrintDraw;
    TplPrintButtonEvent OnPrintButtonClick;

    // Drawing on the current page (0.1 mm; boxes as X1, X2, Y1, Y2; fonts in points).
    void FontSize(double S);
    void FontHeight(int V);
    void FontName(const QString &V);
    void FontColor(const QColor &V);
    void FontStyle(int V);
    void FontCharset(int V);
    void FontAssign(const PageFont &V);
    void PenColor(const QColor &V);
    void LineColor(const QColor &V) { PenColor(V); }
    void LineStyle(Qt::PenStyle V);
    void PenStyle(Qt::PenStyle V) { LineStyle(V); }
    void LineWidth(int V);
    void PenWidth(int V) { LineWidth(V); }
    void BrushColor(const QColor &V);
    void BrushStyle(Qt::BrushStyle V);

    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void Line(int X1, int X2, int Y1, int Y2);
    void Rectangle(int X1, int X2, int Y1, int Y2);
    void RectLine(int X1, int X2, int Y1, int Y2);
    void FillRect(int X1, int X2, int Y1, int Y2);
    void FrameRect(int X1, int X2, int Y1, int Y2);
    void Circle(int X, int Y, int D);
    void Ellipse(int X, int Y, int DX, int DY);

    void TextOut(int X1, int Y1, const QString &Text) { TextOutLT(X1, Y1, Text); }
    void TextOutLT(int X1, int Y1, const QString &Text);
    void TextOutLC(int X1, int Y1, const QString &Text);
    void TextOutLB(int X1, int Y1, const QString &Text);
    void TextOutCT(int X1, int Y1, const QString &Text);
    void TextOutCC(int X1, int Y1, const QString &Text);
    void TextOutCB(int X1, int Y1, const QString &Text);
    void TextOutRT(int X1, int Y1, const QString &Text);
    void TextOutRC(int X1, int Y1, const QString &Text);
    void TextOutRB(int X1, int Y1, const QString &Text);

    void TextRectLT(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectCT(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectRT(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectLC(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectCC(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectRC(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectLB(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectCB(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectRB(int X1, int X2, int Y1, int Y2, const QString &Text);

    void TextRectTateL(int X, int Y1, int Y2, const QString &Text);
    void TextRectTateC(int X, int Y1, int Y2, const QString &Text);
    void TextRectTateR(int X, int Y1, int Y2, const QString &Text);
    void TextRectTurnL(int X, int X2, int Y1, int Y2, const QString &Text);
    void TextRectTurnC(int X, int X2, int Y1, int Y2, const QString &Text);
    void TextRectTurnR(int X, int X2, int Y1, int Y2, const QString &Text);

    // Flowing text and text fitted to a box (plPrevText.cpp). StringListOut leaves what does
    // not fit in SL and returns the y at which the next row would start.
    int StringListOut(QStringList &SL, TFormatOptions Options, int Xl, int Xr, int Yt, int Yb, int RowH,
                      int KinsokuCnt);
    void TextRectJust(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectJustTate(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectFit(int X1, int X2, int Y1, int Y2, int Cnt, const QString &Text);
    // As TextRectLC and TextRectCC while the text is narrower than the box, else spread over it.
    void TextRectLCEx(int X1, int X2, int Y1, int Y2, const QString &Text);
    void TextRectCCEx(int X1, int X2, int Y1, int Y2, const QString &Text);
    // Flows a text file (justified rows) from Yt down to the bottom margin; what does not fit
    // is dropped. Returns the y at which the next row would start.
    int TextOutFile(int Yt, int Xl, int Xr, int RowH, const QString &FileName);

    // The seven boxes of a postal code at the sheet's top right, the digits of Zip in them;
    // with PrtOut false they show in the preview only. ZipOutEx is the larger form.
    void ZipOut(const QString &Zip, int OffsetX, int OffsetY, bool PrtOut, int DispOffsetY);
    void ZipOutEx(const QString &Zip, int OffsetX, int OffsetY, bool PrtOut, int DispOffsetY);
    // Text with its reference point at (X, Y), its width R percent of normal, turned V degrees
    // counter-clockwise.
    void TextSpecial(int X, int Y, int R, int V, const QString &Text);

    void DrawPict(int X1, int Y1, const QString &FileName);
    void StretchDrawPict(int X1, int X2, int Y1, int Y2, bool IsFit, const QString &FileName);
    void StretchDrawPict2(int X1, int X2, int Y1, int Y2, bool IsFit, const QImage &plPict);
    void StretchRDrawPict(int X1, int X2, int Y1, int Y2, bool IsFit, const QString &FileName);
    void StretchDrawBitmap(const QRect &ARect, const QImage &Pict);
    void StretchDrawMetaFile(const QRect &ARect, std::shared_ptr<const PageImage> Pict);

    static QString ToZenkaku(const QString &S);
    static QString ToHankaku(const QString &S);
    static QString AlpToHank(const QString &S);

    // The pure geometry of a sheet: what CalcPaperSize derives from a printer's device values.
    struct PaperGeometry {
        int plPaperWidth = 0, plPaperHeight = 0, plPageWidth = 0, plPageHeight = 0;
        int PaperLO = 0, PaperTO = 0, PaperRO = 0, PaperBO = 0;
        int XResolution = 0, YResolution = 0;
        int PaperWidth = 0, PaperHeight = 0, PageWidth = 0, PageHeight = 0;
        int LeftOffset = 0, TopOffset = 0, RightOffset = 0, BottomOffset = 0;
    };
    // designedSize applies when both values are at least 1 (already turned for landscape).
    static PaperGeometry paperGeometry(const DeviceGeometry &device, bool inversePrint, QSize designedSize = QSize());
    // Device values of A4 in an orientation on a 600 dpi device printing the whole sheet: the
    // layout used when no printer geometry exists.
    static DeviceGeometry plainA4(bool landscape);

    // Creates the preview window (the preview window's unit installs it).
    static std::function<TplPrevWindow *(TCustomplPrev *owner)> &prevFormFactory();

protected:
    virtual bool BeforeOutput();

private:
    bool PrintedInsteadOfShown();
    bool CreatePrevForm();
    void preparePrinter();
    // Whether any printer is installed, taken again when a document is set up: printers come
    // and go while a window keeps its preview component.
    void updateNoPrinter();
    void clearPages();
    void createMetaCanvas(bool newMeta);
    void setCanvasMapping(bool drawBackground);
    void drawPaperBackground();
    void setBusyCursor(bool busy);
    void processPendingEvents();
    std::shared_ptr<PageImage> copyPageImage() const;
    void printPages();
    bool canvasReady() const { return FCanvas != nullptr; }
    void anchoredText(int x, int y, const QString &text, int horizontal, int vertical);
    void boxText(int X1, int X2, int Y1, int Y2, const QString &text, int flags);
    void turnedText(const QRectF &clip, QPointF origin, int escapement, const QString &text);
    struct ZipForm;
    void zipBoxes(const ZipForm &form, const QString &zip, int offsetX, int offsetY, bool prtOut, int dispOffsetY);
    void stretchPicture(int X1, int X2, int Y1, int Y2, bool IsFit, const QImage &picture);
    static QImage loadPicture(const QString &fileName);

    QString FAboutVCL = QStringLiteral("Version 9.03");
    bool FNoPrinter = false;
    bool FUseOriginPaperSize = false;
    TplSetPrinter *FTempSetPrinter = nullptr;
    QString FPrinterName, FPaperName, FBinName;
    int FOrientation = 0;
    int FPaperNumber = 9;
    QPointer<TplSetPrinter> FplSetPrinter;
    std::optional<TplSetPrinter::State> FSavePrinterNameStr;
    std::shared_ptr<PageImage> FMetaImage;
    QList<std::shared_ptr<const PageImage>> MetaImageList;
    std::unique_ptr<TplCanvas> FCanvas;
    bool fgDisplay = true;
    TPrevProc FProcName;
    bool FAutoCreateForm = false;
    bool FIsPrevFormShow = false;
    TplPrevWindow *FForm = nullptr;
    QPointer<QWidget> m_namedForm; // a FormName window that is no preview window
    QWidget *FFormParent = nullptr;
    TplPrevDrawType FDrawType = dtNone;
    PaperGeometry FGeometry;
    int FPaperWidth = 0, FPageWidth = 0, FPageHeight = 0, FPaperHeight = 0;
    int FTopOffset = 0, FBottomOffset = 0, FLeftOffset = 0, FRightOffset = 0;
    int FXResolution = 0, FYResolution = 0;
    int FPrintFromPage = 0, FPrintToPage = 0;
    double FPaperRatio = 0, FViewPaperRatio = 0;
    int FViewWidth = 0, FViewHeight = 0;
    int FPageCount = 1, FPageNumber = 1;
    bool FImageVisible = true;
    bool FInversePrint = false;
    bool FPrinting = false;
    bool m_busyCursor = false;
    QSize FDesignedPaperSize;
};

// The component placed on printing windows.
class TplPrev : public TCustomplPrev {
    Q_OBJECT
public:
    explicit TplPrev(QObject *owner = nullptr);
};
