// The print engine: printer settings, page recording, drawing and real PDF output.
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "tests/support/PdfText.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>

namespace {

// Returns the most recently recorded item of the given kind on the canvas's current page, walking
// the item list from the back, or null when there is none. The pointer points into the page's
// list, so each test reads it right after the drawing call it checks and before more items are
// added.
const PageItem *lastItem(const TplCanvas *canvas, PageItem::Kind kind)
{
    const auto &items = canvas->page()->items();
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (it->kind == kind)
            return &*it;
    return nullptr;
}

// Closes the next modal dialog as soon as it shows.
void answerNextDialog(bool accept)
{
    // The timer has no parent and is created before the call that opens the dialog. The dialog's
    // own modal event loop then delivers the timeouts, which is how this can answer a dialog that
    // blocks its caller.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, accept] {
        // Ticks that find no modal dialog do nothing, so the timer keeps polling every 10 ms. Only
        // a tick that finds one answers it and schedules the timer's deletion, so each call
        // answers exactly one dialog.
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            accept ? dialog->accept() : dialog->reject();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// A stand-in preview window: records what the component asks of it and closes at once.
class FakePrevWindow : public QDialog, public TplPrevWindow {
public:
    FakePrevWindow() { setObjectName("FakePrevWindow"); }
    QWidget *widget() override { return this; }
    void setplPrev(TCustomplPrev *prev) override { linked = prev; }
    // Notes the component's current page number each time it asks for the page image to be drawn.
    // setplPrev must already have set linked.
    void DrawMetaImage() override { shownPages << linked->PageNumber(); }
    void PrintBtnClick() override { }
    void CloseBtnClick() override { close(); }
    void ShowImage(bool) override { }
    // Returns Accepted at once without running an event loop. Before that it notes whether the
    // component already reported its preview form as showing when the window was executed.
    int exec() override
    {
        shownWhileOpen = linked->IsPrevFormShow();
        return QDialog::Accepted;
    }

    TCustomplPrev *linked = nullptr;
    QList<int> shownPages;
    bool shownWhileOpen = false;
};

} // namespace

// QtTest runs each private slot as a test and calls init before and cleanup after every one.
class TstPrint : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Each _data slot fills a table of rows. QtTest runs the slot of the same name once per row,
    // and QFETCH reads that row's columns.
    void roundoffRoundsHalfAwayFromZero_data();
    void roundoffRoundsHalfAwayFromZero();
    void paperGeometry_data();
    void paperGeometry();
    void fontSizeInPageUnits_data();
    void fontSizeInPageUnits();

    void printerNamesMatchExactlyThenLongest();
    void applicationSequenceEndsOnDefaultA4();
    void snapshotFileRoundTrip();
    void copiesAndCollation();
    void driverDialogAnswers();

    void beginDocState();
    void settingsCarryOverNewPage();
    void pageCountAndRange();
    void secondBeginDoc();
    void clippingAtOffsets();
    void previewImageOnPaperBackground();

    void linesAndBoxes();
    void penStyleRules();
    void anchoredText_data();
    void anchoredText();
    void boxedText_data();
    void boxedText();
    void ampersandPrintsAsItself();
    void widthConversions();
    void postalCodeBoxes();
    void recordKeepsEachCommand();
    void documentShapesEachTextOnce();
    void redrawnPageEqualsFirstDrawn();
    void onDemandPages();

    void noPrinterLaysOutA4InOrientation();
    void printRefusals();
    void showModalCreatesAndForgetsItsWindow();
    void acrobatPrinterPrintsInsteadOfShowing();
    void freedPrinterComponentFallsBack();
    void printToPdf();

private:
    // Holds the printer snapshot files and PDF output. QTemporaryDir removes the directory and its
    // files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TstPrint::init()
{
    // The printer instance is shared by the whole process, so any queue list a test installs is
    // cleared both before and after each test.
    PrinterObject::setQueuesForTesting(std::nullopt);
}

void TstPrint::cleanup()
{
    PrinterObject::setQueuesForTesting(std::nullopt);
}

void TstPrint::roundoffRoundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5") << 2.5 << 3;
    QTest::newRow("-2.5") << -2.5 << -3;
    QTest::newRow("2.4") << 2.4 << 2;
    QTest::newRow("-0.4") << -0.4 << 0;
    QTest::newRow("0.5") << 0.5 << 1;
    QTest::newRow("12.5") << 12.5 << 13;
}

void TstPrint::roundoffRoundsHalfAwayFromZero()
{
    QFETCH(double, x);
    QFETCH(int, expected);
    // Rows whose fraction is exactly .5 and whose integer part is even are also compared with
    // std::nearbyint. Under the default rounding mode it ties to even, so 2.5 gives 2 and -2.5
    // gives -2 where 3 and -3 are expected. Rows such as 2.4 skip that check.
    QCOMPARE(TCustomplPrev::Roundoff(x), expected);
    // Round (ties to even) differs exactly on the halves.
    if (std::abs(x - std::trunc(x)) == 0.5 && int(std::trunc(x)) % 2 == 0)
        QVERIFY(int(std::nearbyint(x)) != expected);
}

void TstPrint::paperGeometry_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("paperW");
    QTest::addColumn<int>("paperH");
    QTest::addColumn<QList<int>>("strips"); // left, top, right, bottom in device pixels
    QTest::addColumn<bool>("inverse");
    QTest::addColumn<QList<int>>("expected"); // PaperW, PaperH, Left, Top, Right, Bottom, PageW, PageH

    // Expected values are in tenths of a millimetre, at 254 per inch. A 4960-pixel width at 600
    // dpi is 4960 / 600 × 254 ≈ 2099.7 and is expected as 2099. A 100-pixel strip is 42.33 and is
    // expected as 43, the next whole tenth.
    QTest::newRow("A4 600 dpi") << 600 << 4960 << 7015 << QList<int>{100, 100, 100, 100} << false
                                << QList<int>{2099, 2969, 43, 43, 2057, 2927, 2015, 2885};
    QTest::newRow("A4 landscape") << 600 << 7015 << 4960 << QList<int>{100, 100, 100, 100} << false
                                  << QList<int>{2969, 2099, 43, 43, 2927, 2057, 2885, 2015};
    QTest::newRow("uneven strips") << 600 << 4960 << 7015 << QList<int>{100, 50, 150, 80} << false
                                   << QList<int>{2099, 2969, 43, 22, 2036, 2936, 1993, 2914};
    // Inverse printing swaps the strips. The left offset 64 comes from the 150-pixel right strip
    // (63.5, taken up), the top offset 34 from the 80-pixel bottom strip (33.87), and the page
    // size stays 1993 by 2914.
    QTest::newRow("inverse print") << 600 << 4960 << 7015 << QList<int>{100, 50, 150, 80} << true
                                   << QList<int>{2099, 2969, 64, 34, 2057, 2948, 1993, 2914};
    // Half an inch is exactly 127: the offset must not come out one larger.
    QTest::newRow("360 dpi half-inch strips") << 360 << 2976 << 4209 << QList<int>{180, 180, 180, 180} << false
                                              << QList<int>{2099, 2969, 127, 127, 1972, 2842, 1845, 2715};
}

void TstPrint::paperGeometry()
{
    QFETCH(int, dpi);
    QFETCH(int, paperW);
    QFETCH(int, paperH);
    QFETCH(QList<int>, strips);
    QFETCH(bool, inverse);
    QFETCH(QList<int>, expected);
    DeviceGeometry d;
    d.xResolution = d.yResolution = dpi;
    d.paperWidth = paperW;
    d.paperHeight = paperH;
    d.leftOffset = strips[0];
    d.topOffset = strips[1];
    // The page size passed in is the paper less both strips in each direction, so each row needs
    // only the four strip widths.
    d.pageWidth = paperW - strips[0] - strips[2];
    d.pageHeight = paperH - strips[1] - strips[3];
    const auto g = TCustomplPrev::paperGeometry(d, inverse);
    QCOMPARE((QList<int>{g.PaperWidth, g.PaperHeight, g.LeftOffset, g.TopOffset, g.RightOffset, g.BottomOffset,
                         g.PageWidth, g.PageHeight}),
             expected);
}

void TstPrint::fontSizeInPageUnits_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<int>("height");
    // Expected heights are the point size converted to tenths of a millimetre, rounded and
    // negated. 10.5 / 72 × 254 ≈ 37.04 gives -37, and 9 pt gives 31.75, which becomes -32.
    QTest::newRow("10.5") << 10.5 << -37;
    QTest::newRow("9") << 9.0 << -32;
    QTest::newRow("12") << 12.0 << -42;
    QTest::newRow("8") << 8.0 << -28;
    QTest::newRow("0") << 0.0 << 0;
}

void TstPrint::fontSizeInPageUnits()
{
    QFETCH(double, points);
    QFETCH(int, height);
    TplPrev prev;
    // The canvas whose font is read exists only between BeginDoc and EndDoc.
    prev.BeginDoc();
    prev.FontSize(points);
    QCOMPARE(prev.Canvas()->font().height, height);
    prev.EndDoc();
}

void TstPrint::printerNamesMatchExactlyThenLongest()
{
    PrinterObject::setQueuesForTesting(QStringList{"Office", "Office2", "Lab"});
    // An exact name matches regardless of case, so "office" finds "Office". A longer string
    // resolves to the longest queue name it begins with, so "Office2 on ne01:" gives "Office2"
    // rather than "Office".
    QCOMPARE(TplSetPrinter::FindPrinterName("office"), QString("Office"));
    QCOMPARE(TplSetPrinter::FindPrinterName("Office2 on ne01:"), QString("Office2"));
    QCOMPARE(TplSetPrinter::FindPrinterName("Office on ne02:"), QString("Office"));
    QCOMPARE(TplSetPrinter::IndexOfPrinter("Office2"), 1);
    QCOMPARE(TplSetPrinter::FindPrinterName(""), QString());
    QCOMPARE(TplSetPrinter::IndexOfPrinter("Kitchen"), -1);

    TplSetPrinter printer;
    int changes = 0;
    printer.OnPrinterChange = [&](QObject *) { ++changes; };
    printer.setPrinterName("Office2 on ne01:");
    QCOMPARE(printer.PrinterName(), QString("Office2"));
    QCOMPARE(PrinterObject::instance().printerName(), QString("Office2"));
    // Setting the name the component already holds does not fire OnPrinterChange again, so the
    // count stays at 1.
    printer.setPrinterName("Office2");
    QCOMPARE(changes, 1);
    // An unknown name falls back to the default printer, which is the PDF output here.
    printer.setPrinterName("Kitchen");
    QCOMPARE(printer.PrinterName(), PrinterObject::pdfPrinterName());
    QCOMPARE(changes, 2);
    // The expected list is sorted by name, with the PDF output last.
    QCOMPARE(printer.PrinterList(), (QStringList{"Lab", "Office", "Office2", PrinterObject::pdfPrinterName()}));
}

void TstPrint::applicationSequenceEndsOnDefaultA4()
{
    PrinterObject::setQueuesForTesting(QStringList{"Office", "Lab"});
    // A stored snapshot of another printer with A3 portrait.
    TplSetPrinter stored;
    stored.setPrinterName("Lab");
    // Paper number 8 is A3 here; later checks use 9 for A4 and 11 for A5.
    stored.setPaperNumber(8);
    QCOMPARE(stored.PaperName(), QString("A3"));
    const QString file = m_dir.filePath("lab.prn");
    QVERIFY(stored.SaveToFile(file));

    TplSetPrinter printer;
    QVERIFY(printer.LoadFromFile(file));
    QCOMPARE(printer.PrinterName(), QString("Lab"));
    QCOMPARE(printer.PaperNumber(), 8);

    // Selecting index -1 and copying back the name the instance reports points the component at
    // the default printer, which the checks below expect to be the PDF output.
    PrinterObject::instance().setPrinterIndex(-1);
    printer.setPrinterName(PrinterObject::instance().printerName());
    // The test expects GetPrinterInfo first, then the paper and orientation changes, then
    // CallSetting, to leave the shared instance's settings holding A4 landscape on the PDF output.
    printer.GetPrinterInfo(false);
    printer.setPaperNumber(9);
    printer.setOrientation(poLandscape);
    printer.CallSetting();
    const PrinterSettings &now = PrinterObject::instance().settings();
    QCOMPARE(now.printerName, PrinterObject::pdfPrinterName());
    QCOMPARE(now.paperNumber, 9);
    QVERIFY(now.landscape);
    QCOMPARE(printer.PaperName(), QString("A4"));
    QVERIFY(printer.PaperWidth() > printer.PaperHeight());
    // A paper the printer does not offer changes nothing.
    QVERIFY(!printer.SetPaperNumber(9999));
    QCOMPARE(printer.PaperNumber(), 9);
}

void TstPrint::snapshotFileRoundTrip()
{
    TplSetPrinter printer;
    printer.setPrinterName(PrinterObject::pdfPrinterName());
    printer.setOrientation(poLandscape);
    printer.setPaperNumber(11); // A5
    const auto before = printer.saveState();
    // Loading a missing file returns false, and the saved state shows that nothing was changed.
    QVERIFY(!printer.LoadFromFile(m_dir.filePath("missing.prn")));
    QCOMPARE(printer.saveState(), before);
    const QString file = m_dir.filePath("a5.prn");
    QVERIFY(printer.SaveToFile(file));

    TplSetPrinter other;
    QVERIFY(other.LoadFromFile(file));
    QCOMPARE(other.Orientation(), poLandscape);
    QCOMPARE(other.PaperName(), QString("A5"));
}

void TstPrint::copiesAndCollation()
{
    TplSetPrinter printer;
    printer.setPrinterName(PrinterObject::pdfPrinterName());
    // Collate stays 0 while there is one copy. Only with 3 copies does it accept 1, and going back
    // to one copy clears it again.
    printer.setCollate(1);
    QCOMPARE(printer.Collate(), 0); // one copy: nothing to collate
    printer.setCopies(3);
    printer.setCollate(1);
    QCOMPARE(printer.Collate(), 1);
    printer.setCopies(1);
    QCOMPARE(printer.Collate(), 0);
    QCOMPARE(printer.Copies(), 1);
}

void TstPrint::driverDialogAnswers()
{
    TplSetPrinter printer;
    printer.setPrinterName(PrinterObject::pdfPrinterName());
    printer.setOrientation(poLandscape);
    printer.setPaperNumber(11);
    const auto before = printer.saveState();
    QList<int> closed;
    printer.OnDialogClose = [&](QObject *sender, int id) {
        QCOMPARE(sender, &printer);
        closed << id;
    };
    // Each answer is armed before the Show call, so the timer is already waiting when the modal
    // dialog opens. false rejects the dialog and true accepts it.
    answerNextDialog(false);
    QVERIFY(!printer.ShowDialog());
    // The close handler receives 2 for a cancelled dialog and 1 for an accepted one. Cancelling
    // leaves the saved state as it was.
    QCOMPARE(closed, QList<int>{2});
    QCOMPARE(printer.saveState(), before);
    answerNextDialog(true);
    QVERIFY(printer.ShowDialog());
    QCOMPARE(closed, (QList<int>{2, 1}));
    QCOMPARE(printer.Orientation(), poLandscape);
    QCOMPARE(printer.PaperName(), QString("A5"));

    // The printer set-up dialog: cancel changes nothing, OK takes the dialog's printer.
    QStringList events;
    printer.OnSetupDialogShow = [&](QObject *) { events << "show"; };
    printer.OnSetupDialogClose = [&](QObject *) { events << "close"; };
    answerNextDialog(false);
    QVERIFY(!printer.ShowSetupDialog());
    QCOMPARE(printer.saveState(), before);
    answerNextDialog(true);
    QVERIFY(printer.ShowSetupDialog());
    QCOMPARE(events, (QStringList{"show", "close", "show", "close"}));
    QCOMPARE(printer.PrinterName(), PrinterObject::pdfPrinterName());
    QCOMPARE(printer.dsPrinterName(), PrinterObject::pdfPrinterName());
    // Clears the PDF output file on the shared printer instance, so later tests do not inherit a
    // file name from this one.
    PrinterObject::instance().setPdfOutputFile(QString());
}

void TstPrint::beginDocState()
{
    TplPrev prev;
    // Before BeginDoc there is no canvas and the draw type is dtNone. BeginDoc creates the canvas
    // with a 10.5-point font (height -37), a clear brush, page 1 and a print range starting at 1.
    // EndDoc removes the canvas again.
    QCOMPARE(prev.DrawType(), dtNone);
    QVERIFY(!prev.Canvas());
    prev.BeginDoc();
    QVERIFY(prev.Canvas());
    QCOMPARE(prev.DrawType(), dtCont);
    QCOMPARE(prev.Canvas()->font().height, -37);
    QCOMPARE(prev.Canvas()->brush().style, Qt::NoBrush);
    QCOMPARE(prev.PageNumber(), 1);
    QCOMPARE(prev.PrintFromPage(), 1);
    QCOMPARE(prev.ViewWidth(), prev.PaperWidth());
    prev.EndDoc();
    QVERIFY(!prev.Canvas());
}

void TstPrint::settingsCarryOverNewPage()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.FontSize(12);
    prev.FontName("ＭＳ 明朝");
    prev.LineWidth(3);
    prev.BrushColor(QColor(0xE0, 0xE0, 0xE0));
    // Setting a brush colour makes the brush solid, and the rectangle drawn next records that
    // colour.
    QCOMPARE(prev.Canvas()->brush().style, Qt::SolidPattern);
    prev.Rectangle(100, 500, 200, 300);
    QCOMPARE(lastItem(prev.Canvas(), PageItem::Rectangle)->brush.color(), QColor(0xE0, 0xE0, 0xE0));
    // Anchored text leaves the brush clear.
    prev.TextOutLT(100, 100, "見出し");
    QCOMPARE(prev.Canvas()->brush().style, Qt::NoBrush);
    prev.BrushColor(QColor(0xE0, 0xE0, 0xE0));
    // NewPage carries over the font, pen width and brush colour, but resets the brush style. The
    // rectangle drawn after it is therefore hollow even though the colour is still set.
    prev.NewPage();
    const TplCanvas *c = prev.Canvas();
    QCOMPARE(c->font().height, -42);
    QCOMPARE(c->font().name, QString("ＭＳ 明朝"));
    QCOMPARE(c->pen().width, 3);
    QCOMPARE(c->brush().color, QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(c->brush().style, Qt::NoBrush); // clear again at every page start
    prev.Rectangle(100, 500, 200, 300);
    QCOMPARE(lastItem(c, PageItem::Rectangle)->brush.style(), Qt::NoBrush);
    prev.EndDoc();
}

void TstPrint::pageCountAndRange()
{
    TplPrev prev;
    prev.BeginDoc();
    // The loop writes pages 1 to 3 and opens the next page each time. The fourth text goes on the
    // last page, which makes four pages.
    for (int page = 2; page <= 4; ++page) {
        prev.TextOutLT(100, 100, QString("頁%1").arg(page - 1));
        prev.NewPage();
    }
    prev.TextOutLT(100, 100, "頁4");
    prev.EndDoc();
    QCOMPARE(prev.PageCount(), 4);
    QCOMPARE(prev.PageNumber(), 1);
    QCOMPARE(prev.PrintFromPage(), 1);
    QCOMPARE(prev.PrintToPage(), 4);
    // Each page holds only what was drawn on it.
    for (int page = 1; page <= 4; ++page) {
        // The shown image's last item is a Page item that wraps the recorded page. Each recorded
        // page holds exactly its one text.
        const auto image = prev.GetMetaImage(page);
        const auto &shown = image->items().last();
        QCOMPARE(shown.kind, PageItem::Page);
        QCOMPARE(shown.page->items().size(), 1);
        QCOMPARE(shown.page->items().first().text, QString("頁%1").arg(page));
    }
    QCOMPARE(prev.PageNumber(), 1); // rendering does not move the current page

    // A document opened and closed with nothing drawn still counts as one page.
    TplPrev single;
    single.BeginDoc();
    single.EndDoc();
    QCOMPARE(single.PageCount(), 1);
}

void TstPrint::secondBeginDoc()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.NewPage();
    prev.NewPage();
    // Starting another document inside this one is refused; this one goes on.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, prev.BeginDoc());
    // The refused BeginDoc throws std::runtime_error and leaves the open document on page 3.
    // Drawing continues there, and EndDoc counts three pages.
    QCOMPARE(prev.PageNumber(), 3);
    prev.TextOutLT(0, 0, "三頁目");
    prev.EndDoc();
    QCOMPARE(prev.PageCount(), 3);

    // A BeginDoc after EndDoc starts afresh with one page. Asking it for page 3 yields that single
    // page, as the last check expects.
    prev.BeginDoc();
    prev.TextOutLT(0, 0, "新しい文書");
    prev.EndDoc();
    QCOMPARE(prev.PageCount(), 1);
    QCOMPARE(prev.GetMetaImage(3)->items().last().page->items().first().text, QString("新しい文書"));
}

void TstPrint::clippingAtOffsets()
{
    // The queue is installed with 5 mm margins on every side, which show up as offsets of 50
    // tenths of a millimetre.
    PrinterObject::setQueuesForTesting(QStringList{"Office"}, true, QMarginsF(5, 5, 5, 5));
    TplSetPrinter printer;
    printer.setPrinterName("Office");
    printer.setPaperNumber(9);
    TplPrev prev;
    prev.setplSetPrinter(&printer);
    prev.BeginDoc();
    QCOMPARE(prev.LeftOffset(), 50);
    QCOMPARE(prev.TopOffset(), 50);
    prev.BrushColor(Qt::black);
    // FillRect takes X1, X2, Y1, Y2. Filling the whole paper records a clip rectangle equal to the
    // printable area between the offsets.
    prev.FillRect(0, prev.PaperWidth(), 0, prev.PaperHeight());
    const PageItem *fill = lastItem(prev.Canvas(), PageItem::Rectangle);
    QCOMPARE(fill->clip,
             QRectF(QPointF(prev.LeftOffset(), prev.TopOffset()), QPointF(prev.RightOffset(), prev.BottomOffset())));
    prev.EndDoc();

    // Rendered at 1 pixel per mm: the strips stay white, the printable area is black.
    const auto image = prev.GetMetaImage(1)->toImage(QSize(prev.ViewWidth() / 10, prev.ViewHeight() / 10));
    QCOMPARE(QColor(image.pixel(2, 2)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(image.width() - 3, image.height() - 3)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(10, 10)), QColor(Qt::black));

    TplPrev unclipped;
    // With ViewClip off, recorded items carry an empty clip rectangle.
    unclipped.ViewClip = false;
    unclipped.setplSetPrinter(&printer);
    unclipped.BeginDoc();
    unclipped.Rectangle(0, 100, 0, 100);
    QVERIFY(lastItem(unclipped.Canvas(), PageItem::Rectangle)->clip.isEmpty());
    unclipped.EndDoc();
}

void TstPrint::previewImageOnPaperBackground()
{
    TplPrev prev;
    prev.PaperColor = QColor(255, 255, 200);
    QList<int> viewed, noPrint;
    // OnBeforeView runs while the page is being turned into an image. Text drawn in it lands on
    // the shown image rather than in the stored page.
    prev.OnBeforeView = [&](QObject *sender, int page) {
        QCOMPARE(sender, &prev);
        viewed << page;
        prev.TextOutLT(0, 0, "表示時"); // drawn on the view, not stored in the page
    };
    prev.OnNoPrintDraw = [&](QObject *, int page) { noPrint << page; };
    prev.BeginDoc();
    prev.TextOutLT(100, 100, "一頁");
    prev.NewPage();
    prev.EndDoc();
    // Page 7 is requested from a two-page document, and OnBeforeView reports page 2, so the
    // request is held to the last page. The image's first item is the paper-coloured background
    // and its last item is the text drawn in the handler.
    const auto image = prev.GetMetaImage(7);
    QCOMPARE(viewed, QList<int>{2});
    QCOMPARE(noPrint, QList<int>{1});
    QCOMPARE(image->items().first().brush.color(), QColor(255, 255, 200));
    QCOMPARE(image->items().last().text, QString("表示時"));
    // Nothing was drawn after the second page was opened, so the page item at index 1, just after
    // the background, is empty.
    QVERIFY(prev.GetMetaImage(2)->items().at(1).page->isEmpty());
    // A shown page's texts: the recorded page's, then those drawn on the view.
    QCOMPARE(prev.GetMetaImage(1)->texts(), (QStringList{"一頁", "表示時"}));
}

void TstPrint::linesAndBoxes()
{
    TplPrev prev;
    prev.BeginDoc();
    const TplCanvas *c = prev.Canvas();
    // Line takes X1, X2, Y1, Y2. Line(100, 500, 200, 200) runs horizontally from (100, 200) to
    // (500, 200), and Line(100, 100, 200, 600) runs vertically.
    prev.Line(100, 500, 200, 200);
    QCOMPARE(lastItem(c, PageItem::Polyline)->points, QPolygonF({QPointF(100, 200), QPointF(500, 200)}));
    prev.Line(100, 100, 200, 600);
    QCOMPARE(lastItem(c, PageItem::Polyline)->points, QPolygonF({QPointF(100, 200), QPointF(100, 600)}));

    prev.Rectangle(100, 500, 200, 300);
    QCOMPARE(lastItem(c, PageItem::Rectangle)->rect, QRectF(QPointF(100, 200), QPointF(500, 300)));
    QCOMPARE(lastItem(c, PageItem::Rectangle)->brush.style(), Qt::NoBrush);

    prev.BrushColor(QColor(0xE0, 0xE0, 0xE0));
    // RectLine records the box as a closed five-point polyline with no brush. Unlike Rectangle, it
    // does not fill even after BrushColor has made the brush solid.
    prev.RectLine(100, 500, 200, 300);
    const PageItem *outline = lastItem(c, PageItem::Polyline);
    QCOMPARE(
        outline->points,
        QPolygonF({QPointF(100, 200), QPointF(500, 200), QPointF(500, 300), QPointF(100, 300), QPointF(100, 200)}));
    QCOMPARE(outline->brush.style(), Qt::NoBrush);

    // The expected box 487..513 lies 13 on each side of the centre. That matches 25 / 2 = 12.5
    // rounded half away from zero, as in the rounding test's 12.5 row.
    prev.Circle(500, 500, 25);
    QCOMPARE(lastItem(c, PageItem::Ellipse)->rect, QRectF(QPointF(487, 487), QPointF(513, 513)));
    prev.EndDoc();
}

void TstPrint::penStyleRules()
{
    TplPrev prev;
    prev.BeginDoc();
    const TplCanvas *c = prev.Canvas();
    prev.LineWidth(1);
    prev.LineStyle(Qt::DotLine);
    // With a dotted style, a width of 1 is held as 0 on the canvas.
    QCOMPARE(c->pen().width, 0);
    prev.Line(0, 100, 0, 0);
    // Dots of 0.3 mm, 0.3 mm apart, on a 0.1 mm line: the same on screen, paper and PDF.
    const QPen dotted = lastItem(c, PageItem::Polyline)->pen;
    QVERIFY(!dotted.isCosmetic());
    QCOMPARE(dotted.widthF(), 1.0);
    QCOMPARE(dotted.dashPattern(), (QList<qreal>{3, 3}));

    // Setting the style before the width gives the same result as the other order: a width of 1
    // still becomes 0.
    prev.LineStyle(Qt::DashLine);
    prev.LineWidth(1);
    QCOMPARE(c->pen().width, 0);
    QCOMPARE(c->pen().style, Qt::DashLine);

    // A width of 3 is kept, and the line is recorded solid even though the style is still
    // DashLine.
    prev.LineWidth(3);
    QCOMPARE(c->pen().width, 3);
    prev.Line(0, 100, 0, 0);
    QCOMPARE(lastItem(c, PageItem::Polyline)->pen.style(), Qt::SolidLine); // wide pens draw solid
    QCOMPARE(lastItem(c, PageItem::Polyline)->pen.widthF(), 3.0);
    prev.EndDoc();
}

void TstPrint::anchoredText_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("horizontal"); // 0 left, 1 centre, 2 right
    QTest::addColumn<int>("vertical"); // 0 top, 1 middle, 2 bottom
    // Row i uses method i, with horizontal anchor i / 3 and vertical anchor i % 3. This matches
    // the order of the anchors array: LT, LC, LB, CT and so on.
    const char *names[] = {"LT", "LC", "LB", "CT", "CC", "CB", "RT", "RC", "RB"};
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << i << i / 3 << i % 3;
}

void TstPrint::anchoredText()
{
    QFETCH(int, method);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    using Anchor = void (TCustomplPrev::*)(int, int, const QString &);
    const Anchor anchors[] = {&TCustomplPrev::TextOutLT, &TCustomplPrev::TextOutLC, &TCustomplPrev::TextOutLB,
                              &TCustomplPrev::TextOutCT, &TCustomplPrev::TextOutCC, &TCustomplPrev::TextOutCB,
                              &TCustomplPrev::TextOutRT, &TCustomplPrev::TextOutRC, &TCustomplPrev::TextOutRB};
    TplPrev prev;
    prev.BeginDoc();
    prev.FontSize(12);
    const QString text = "合計 1,234円";
    // W is the text's width and H is the height of "Hg" in the 12-point font. The assertion makes
    // sure both are large enough for the offsets below to differ.
    const int W = prev.Canvas()->textWidth(text);
    const int H = prev.Canvas()->textHeight("Hg");
    QVERIFY(W > 200 && H > 40);
    (prev.*anchors[method])(1000, 1500, text);
    const PageItem *item = lastItem(prev.Canvas(), PageItem::Text);
    QCOMPARE(item->text, text);
    // Centre and right or bottom anchors subtract from the given point, and centring rounds half
    // up in integers. For W = 241 the left edge is 1000 - 121 = 879.
    const int left[] = {1000, 1000 - (W + 1) / 2, 1000 - W};
    const int top[] = {1500, 1500 - (H + 1) / 2, 1500 - H};
    QCOMPARE(item->rect.topLeft(), QPointF(left[horizontal], top[vertical]));
    QVERIFY(!item->background.isValid());
    QCOMPARE(prev.Canvas()->brush().style, Qt::NoBrush);

    // The vertical anchor does not depend on the text's own letters.
    (prev.*anchors[method])(1000, 1500, "aaa");
    QCOMPARE(lastItem(prev.Canvas(), PageItem::Text)->rect.top(), double(top[vertical]));
    prev.EndDoc();
}

void TstPrint::boxedText_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    // This array lists the methods row by row (LT, CT, RT, then LC and so on), so row i pairs
    // horizontal i % 3 with vertical i / 3.
    const char *names[] = {"LT", "CT", "RT", "LC", "CC", "RC", "LB", "CB", "RB"};
    for (int i = 0; i < 9; ++i)
        QTest::newRow(names[i]) << i << i % 3 << i / 3;
}

void TstPrint::boxedText()
{
    QFETCH(int, method);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    using Boxed = void (TCustomplPrev::*)(int, int, int, int, const QString &);
    const Boxed boxes[] = {&TCustomplPrev::TextRectLT, &TCustomplPrev::TextRectCT, &TCustomplPrev::TextRectRT,
                           &TCustomplPrev::TextRectLC, &TCustomplPrev::TextRectCC, &TCustomplPrev::TextRectRC,
                           &TCustomplPrev::TextRectLB, &TCustomplPrev::TextRectCB, &TCustomplPrev::TextRectRB};
    TplPrev prev;
    prev.BeginDoc();
    const QString text = "山田　太郎";
    // The box is 700 wide and 120 high. Centring places the text at 200 + (700 - W) / 2 and right
    // alignment at 900 - W, using the fractional width, which is why positions are compared within
    // 1e-6.
    const double W = prev.Canvas()->textWidthF(text);
    const double H = prev.Canvas()->metrics().height();
    // X1, X2, Y1, Y2: the box 200..900 wide and 300..420 high.
    (prev.*boxes[method])(200, 900, 300, 420, text);
    const PageItem *item = lastItem(prev.Canvas(), PageItem::Text);
    // Every boxed text is clipped to its box.
    QCOMPARE(item->clip, QRectF(QPointF(200, 300), QPointF(900, 420)));
    const double left[] = {200, 200 + (700 - W) / 2, 900 - W};
    const double top[] = {300, 300 + (120 - H) / 2, 420 - H};
    QVERIFY2(std::abs(item->rect.left() - left[horizontal]) < 1e-6, qPrintable(QString::number(item->rect.left())));
    QVERIFY2(std::abs(item->rect.top() - top[vertical]) < 1e-6, qPrintable(QString::number(item->rect.top())));

    // A text wider than its box is cut at both edges: the box stays the limit.
    (prev.*boxes[method])(500, 550, 300, 420, text);
    QCOMPARE(lastItem(prev.Canvas(), PageItem::Text)->clip, QRectF(QPointF(500, 300), QPointF(550, 420)));
    prev.EndDoc();
}

void TstPrint::ampersandPrintsAsItself()
{
    TplPrev prev;
    prev.BeginDoc();
    // The recorded text keeps its ampersand, and its rectangle is as wide as the whole string, so
    // no character is taken as a mnemonic marker and dropped.
    prev.TextRectCC(0, 1000, 0, 100, "A&B商会");
    const PageItem *item = lastItem(prev.Canvas(), PageItem::Text);
    QCOMPARE(item->text, QString("A&B商会"));
    QCOMPARE(item->rect.width(), prev.Canvas()->textWidthF("A&B商会"));
    prev.EndDoc();
}

void TstPrint::widthConversions()
{
    // AlpToHank narrows full-width letters and digits but leaves the full-width minus. ToZenkaku
    // widens half-width katakana, the space, letters and digits, and ToHankaku narrows full-width
    // letters and digits.
    QCOMPARE(TCustomplPrev::AlpToHank("Ａ１ｂ－"), QString("A1b－"));
    QCOMPARE(TCustomplPrev::ToZenkaku("ｶﾀｶﾅ ABC1"), QString("カタカナ　ＡＢＣ１"));
    QCOMPARE(TCustomplPrev::ToHankaku("ＡＢＣ１２３"), QString("ABC123"));
    QCOMPARE(TCustomplPrev::ToZenkaku(""), QString(""));
}

void TstPrint::postalCodeBoxes()
{
    TplPrev prev;
    prev.BeginDoc();
    const TplCanvas *c = prev.Canvas();
    // The items already on the page are counted first, so only those that ZipOut adds are
    // examined.
    const int before = c->page()->items().size();
    // The code is given in full width with its mark and hyphen. Only the seven digits are drawn,
    // each in its own box.
    prev.ZipOut("〒１２３－４５６７", 0, 0, true, 10);
    QList<QRectF> boxes;
    QStringList digits;
    QList<QPolygonF> lines;
    // Text items are the digits and five-point polylines are the closed boxes, whose corners 0 and
    // 2 give the rectangle. Anything else is the hyphen line.
    for (int i = before; i < c->page()->items().size(); ++i) {
        const PageItem &item = c->page()->items().at(i);
        if (item.kind == PageItem::Text)
            digits << item.text;
        else if (item.points.size() == 5)
            boxes << QRectF(item.points.at(0), item.points.at(2));
        else
            lines << item.points;
    }
    QCOMPARE(digits, (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(boxes.size(), 7);
    // Positions are measured from the view's right edge. Box 0 starts 552 to the left of it, and
    // 60-wide boxes repeat every 70. The hyphen runs from x0 + 200 to x0 + 214 at height 170, and
    // the second group restarts at x0 + 216, so box 6 sits at x0 + 216 + 3 × 70.
    const int x0 = prev.ViewWidth() - 552;
    QCOMPARE(boxes.at(0), QRectF(x0, 130, 60, 85));
    QCOMPARE(boxes.at(2), QRectF(x0 + 140, 130, 60, 85));
    QCOMPARE(boxes.at(3), QRectF(x0 + 216, 130, 60, 85));
    QCOMPARE(boxes.at(6), QRectF(x0 + 216 + 210, 130, 60, 85));
    QCOMPARE(lines, QList<QPolygonF>{QPolygonF({QPointF(x0 + 200, 170), QPointF(x0 + 214, 170)})});
    // Each digit is centred in its box.
    const PageItem &last = c->page()->items().last();
    QCOMPARE(last.clip, boxes.at(6));
    QVERIFY(std::abs(last.rect.center().x() - boxes.at(6).center().x()) < 1e-6);
    prev.EndDoc();
}

void TstPrint::recordKeepsEachCommand()
{
    // Records a page directly through the canvas, without the preview component, to check what
    // each drawing call stores.
    PageImage page;
    page.size = QSizeF(2100, 2970);
    TplCanvas canvas(&page);
    const QRectF left(0, 0, 500, 500), right(500, 0, 500, 500);
    const QPolygonF line({QPointF(0.1, 0.2), QPointF(1234.5678, 1e-3)});
    const QPolygonF open({QPointF(10, 10), QPointF(20.25, 10), QPointF(20.25, 30.5)});
    canvas.polyline(line);
    canvas.polyline(open);
    canvas.textOutClipped(10, 10, "甲", left);
    canvas.textOutClipped(510, 10, "乙", right);
    canvas.textOutClipped(20, 20, "丙", left);
    canvas.setPen({Qt::red, 3, Qt::SolidLine});
    canvas.setBrush({Qt::yellow, Qt::SolidPattern});
    // A rectangle with negative width and height is stored normalised, so (300, 300, -100, -50)
    // becomes (200, 250, 100, 50).
    canvas.rectangle(QRectF(300, 300, -100, -50));
    canvas.polyline(line);
    // Positioned text takes one advance per character, 40 and 60 here, so its rectangle is 100
    // wide. It has no clip, which shows as an empty QRectF.
    canvas.textOutPositioned(0, 600, "丁戊", {40, 60});

    const QList<PageItem> &items = page.items();
    // The eight items are two polylines, three clipped texts, the rectangle, the red polyline and
    // the positioned text.
    QCOMPARE(items.size(), 8);
    QCOMPARE(items.at(0).points, line); // a line keeps its ends exactly as given
    QCOMPARE(items.at(1).points, open);
    QCOMPARE(items.at(0).pen.color(), QColor(Qt::black));
    QStringList texts;
    QList<QRectF> clips;
    for (const PageItem &item : items)
        if (item.kind == PageItem::Text) {
            texts << item.text;
            clips << item.clip;
        }
    QCOMPARE(texts, (QStringList{"甲", "乙", "丙", "丁戊"}));
    QCOMPARE(clips, (QList<QRectF>{left, right, left, QRectF()}));
    // Text items record the brush colour current at the time as their background: white before
    // setBrush, and yellow for the last text.
    QCOMPARE(items.at(2).background, QColor(Qt::white)); // the solid white brush of a fresh canvas
    QCOMPARE(items.at(5).kind, PageItem::Rectangle);
    QCOMPARE(items.at(5).rect, QRectF(200, 250, 100, 50));
    QCOMPARE(items.at(5).brush, QBrush(Qt::yellow));
    QCOMPARE(items.at(6).pen.color(), QColor(Qt::red));
    QCOMPARE(items.at(6).pen.widthF(), 3.0);
    QCOMPARE(items.at(6).points, line);
    QCOMPARE(items.at(7).background, QColor(Qt::yellow));
    QCOMPARE(items.at(7).rect.width(), 100.0);
    QCOMPARE(page.texts(), texts);

    // Cleared for the next page: nothing of this one is drawn again.
    page.clear();
    QVERIFY(page.items().isEmpty());
    QVERIFY(page.texts().isEmpty());
    canvas.textOut(0, 0, "次");
    QCOMPARE(page.texts(), QStringList{"次"});
}

void TstPrint::documentShapesEachTextOnce()
{
    TplPrev prev;
    prev.BeginDoc();
    prev.TextOutLT(100, 100, "経過観察記録");
    prev.FontSize(14);
    prev.TextOutLT(100, 300, "経過観察記録");
    prev.NewPage();
    prev.TextOutLT(100, 100, "経過観察記録");
    prev.EndDoc();
    // Collects the text items of a page from the recorded page wrapped in the shown image's last
    // item.
    const auto textsOf = [&](int number) {
        QList<PageItem> out;
        for (const PageItem &item : prev.GetMetaImage(number)->items().last().page->items())
            if (item.kind == PageItem::Text)
                out << item;
        return out;
    };
    const QList<PageItem> first = textsOf(1), second = textsOf(2);
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 1);
    // Another size is another shape; the same text in the same font on the next page draws the
    // very glyphs the first page drew.
    const QGlyphRun small = first.at(0).glyphs.constFirst(), large = first.at(1).glyphs.constFirst();
    const QGlyphRun again = second.at(0).glyphs.constFirst();
    // The 14-point run uses a larger raw font than the first run, drawn in the default size.
    QVERIFY(small.rawFont().pixelSize() < large.rawFont().pixelSize());
    QCOMPARE(again, large);
    // Equal data pointers for the positions show that the second page's run shares storage with
    // the first page's run instead of being shaped again.
    QCOMPARE(again.positions().constData(), large.positions().constData());
    QCOMPARE(second.at(0).rect.size(), first.at(1).rect.size());
}

// A page keeps the glyphs of its rows when it first draws them and draws them from there after:
// at every scale of the preview a page drawn again equals the same page drawn for the first
// time, glyph for glyph and pixel for pixel, for rows of every kind (one glyph per character in
// one face, the font's or a fallback, or in several; clusters and ligatures, decorations,
// fractional advances).
void TstPrint::redrawnPageEqualsFirstDrawn()
{
    // Each call records a fresh page with the same rows. One copy can then be drawn before the
    // comparison while another is never drawn.
    const auto recorded = [] {
        auto page = std::make_shared<PageImage>();
        page->size = QSizeF(2100, 2970);
        TplCanvas canvas(page.get());
        const QList<std::pair<QString, double>> rows{
            {"経過観察：ミトン使用、夜間のみ。家族へ説明済み", 37},
            {"体温36.5℃ 脈拍72 SpO2 98% ①②③", 21},
            {"𠮷野さん（𩸽）と髙橋さん", 40},
            {"office fluff ffi — Ωμέγα Щука", 19},
            {"한국어 마크 e\u0301 n\u0303", 30},
            {"狭い行", 12.5},
            {"ŵŷŵŷŵŷ", 26}, // in one face, not the font's own: a fallback face with its own baseline
        };
        double y = 100;
        for (const auto &[text, advance] : rows) {
            // Every character of a row gets the same advance, taken from the row's second value.
            // Rows step down the page by 60 each.
            canvas.textOutPositioned(100, y, text, QVector<double>(text.size(), advance));
            y += 60;
        }
        // The last two rows switch to an underlined, struck-out font at height -50. One is
        // positioned and clipped to a 300 × 60 box, and the other is a plain textOut.
        canvas.setFont({.name = "ＭＳ Ｐ明朝", .height = -50, .style = PageFont::Underline | PageFont::StrikeOut});
        canvas.textOutPositioned(100, y, "下線と取消線の行", QVector<double>(8, 55), QRectF(100, y, 300, 60));
        canvas.textOut(100, y + 100, "見出しは共有される");
        return page;
    };
    const auto drawnAgain = recorded();
    // Only this copy is drawn before the checks, so they compare glyphs kept from a drawing with
    // glyphs from a page never drawn.
    drawnAgain->toImage(QSize(420, 594)); // the first drawing keeps the rows' glyphs
    const auto firstDrawn = recorded();
    const QList<PageItem> &again = drawnAgain->items(), &first = firstDrawn->items();
    QCOMPARE(again.size(), first.size());
    for (qsizetype i = 0; i < again.size(); ++i) {
        QCOMPARE(again.at(i).text, first.at(i).text);
        QVERIFY(!again.at(i).glyphs.isEmpty());
        QCOMPARE(again.at(i).glyphs, first.at(i).glyphs);
    }
    // The whole page in a window, the page's width, a few steps of zoom, and its full size.
    for (const int width : {297, 420, 595, 842, 1190, 1684, 2100}) {
        // The height keeps the page's proportion. A width of 297 gives lround(297 × 2970 / 2100) =
        // lround(420.04) = 420.
        const QSize pixels(width, int(std::lround(width * 2970.0 / 2100)));
        const QImage image = drawnAgain->toImage(pixels);
        // At each size, the page drawn before is compared with a fresh page drawn for the first
        // time. An image equal to plain white would mean nothing was drawn.
        QCOMPARE(image, recorded()->toImage(pixels));
        QImage white(pixels, QImage::Format_RGB32);
        white.fill(Qt::white);
        QVERIFY(image != white);
    }
}

void TstPrint::onDemandPages()
{
    TplPrev prev;
    // DesignedPaperSize sets the paper to 1000 × 1480. Together with setProcName, it leaves the
    // component in dtStat mode, where the callback draws each page when it is requested.
    prev.DesignedPaperSize(1000, 1480);
    int calls = 0;
    prev.setProcName([&] {
        ++calls;
        prev.TextOutLT(100, 100, QString("頁%1").arg(prev.PageNumber()));
    });
    QCOMPARE(prev.DrawType(), dtStat);
    QCOMPARE(prev.PaperWidth(), 1000);
    QCOMPARE(prev.PaperHeight(), 1480);
    prev.setPageCount(3);
    QCOMPARE(prev.PageCount(), 3);
    // Page 5 of three is requested. The callback runs once, on page number 3, so the request is
    // held to the last page, and the canvas is gone again once the image is built.
    const auto image = prev.GetMetaImage(5);
    QCOMPARE(prev.PageNumber(), 3);
    QCOMPARE(calls, 1);
    QCOMPARE(image->items().last().text, QString("頁3"));
    QVERIFY(!prev.Canvas());
}

void TstPrint::noPrinterLaysOutA4InOrientation()
{
    // With no queues and false as the second argument, the component finds no printers at all.
    PrinterObject::setQueuesForTesting(QStringList{}, false);
    TplSetPrinter printer;
    QCOMPARE(printer.PrintersCount(), 0);
    printer.setOrientation(poLandscape);
    TplPrev prev;
    QVERIFY(prev.NoPrinter());
    // The document's component asks for landscape; the internal one stays linked and follows it.
    prev.setplSetPrinter(&printer);
    // The component keeps its internal child named "Default" as its printer component, and that
    // child takes the landscape orientation of the one passed in.
    QCOMPARE(prev.plSetPrinter(), prev.findChild<TplSetPrinter *>("Default"));
    prev.BeginDoc();
    // The layout is A4 turned to landscape, 2970 wide by 2100 high. The right offset is the full
    // width, so there are no strips.
    QCOMPARE(prev.PaperWidth(), 2970);
    QCOMPARE(prev.PaperHeight(), 2100);
    QCOMPARE(prev.RightOffset(), 2970);
    QCOMPARE(prev.PaperName(), QString("A4"));
    prev.TextOutRB(2900, 2000, "右下");
    prev.EndDoc();

    // Dialogs::Script collects the messages shown while it exists. Without a printer, Print is
    // expected to show one information message instead of printing.
    Dialogs::Script script;
    prev.Print();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().caption, QString(" 印刷"));
    QCOMPARE(script.shown().first().text, QString("プリンタがインストールされていないので印刷できません．　　"));
    QCOMPARE(script.shown().first().icon, Dialogs::Icon::Information);
}

void TstPrint::printRefusals()
{
    Dialogs::Script script;
    // A component with neither a recorded document nor a drawing callback refuses to print and
    // shows a warning.
    TplPrev prev;
    prev.Print();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().first().caption, QString("印刷プレビュー制御コンポーネント"));
    QCOMPARE(script.shown().first().text, QString("Canvasへの描画コードが見つかりません．　　"));
    QCOMPARE(script.shown().first().icon, Dialogs::Icon::Warning);
}

void TstPrint::showModalCreatesAndForgetsItsWindow()
{
    TplPrev prev;
    prev.setObjectName("plPrev1");
    prev.BeginDoc();
    prev.EndDoc();
    // No preview window installed: nothing is shown and nothing is left behind.
    const auto previewWindow = TCustomplPrev::prevFormFactory();
    TCustomplPrev::prevFormFactory() = nullptr;
    // With the factory null, ShowModal creates nothing and does not mark the form as shown.
    prev.ShowModal();
    QVERIFY(!prev.Form());
    QVERIFY(!prev.IsPrevFormShow());

    QPointer<FakePrevWindow> window;
    // The factory stores the new window in a QPointer, which becomes null if the window is
    // deleted. Here the window is still alive after ShowModal, because its exec only records and
    // returns.
    TCustomplPrev::prevFormFactory() = [&](TCustomplPrev *) { return window = new FakePrevWindow; };
    prev.ShowModal();
    TCustomplPrev::prevFormFactory() = nullptr;
    QVERIFY(window);
    QCOMPARE(window->linked, &prev);
    // The window saw IsPrevFormShow as true during exec. After ShowModal returns, the component
    // holds no form and FormName is empty.
    QVERIFY(window->shownWhileOpen);
    QVERIFY(!prev.Form()); // released with its closing
    QVERIFY(prev.FormName.isEmpty());

    // A window that is being shown refuses a modal showing.
    Dialogs::Script script;
    // Marking the form as shown by hand makes ShowModal refuse with a message instead of opening
    // another window.
    prev.setIsPrevFormShow(true);
    prev.ShowModal();
    QCOMPARE(script.texts(), QStringList{"表示中のフォームをモーダル表示で開くことはできません(矛盾)．　　"});
    QCOMPARE(script.shown().first().caption, QString("印刷プレビュー制御コンポーネント"));
    prev.setIsPrevFormShow(false);
    // The window is deleted here because it outlived ShowModal. Deleting through the QPointer does
    // nothing if it were already gone.
    delete window;
    TCustomplPrev::prevFormFactory() = previewWindow;
}

void TstPrint::acrobatPrinterPrintsInsteadOfShowing()
{
    // A queue with this name makes AcrobatOut report true.
    PrinterObject::setQueuesForTesting(QStringList{"Adobe acrobat"});
    TplSetPrinter printer;
    printer.setPrinterName("Adobe acrobat");
    TplPrev prev;
    prev.setplSetPrinter(&printer);
    QVERIFY(prev.AcrobatOut());
    prev.BeginDoc();
    prev.NewPage();
    prev.EndDoc();
    QList<int> printed;
    prev.OnPrint = [&](QObject *, int page) { printed << page; };
    bool created = false;
    const auto previewWindow = TCustomplPrev::prevFormFactory();
    TCustomplPrev::prevFormFactory() = [&](TCustomplPrev *) {
        created = true;
        return new FakePrevWindow;
    };
    // On such a printer, ShowModal prints both pages, as reported through OnPrint, and never calls
    // the factory. The output file gives the print a target inside the temporary directory.
    PrinterObject::instance().setPdfOutputFile(m_dir.filePath("acrobat.pdf"));
    prev.ShowModal();
    TCustomplPrev::prevFormFactory() = previewWindow;
    QCOMPARE(printed, (QList<int>{1, 2}));
    QVERIFY(!created);
}

void TstPrint::freedPrinterComponentFallsBack()
{
    TplPrev prev;
    auto *printer = new TplSetPrinter;
    printer->setPrinterName(PrinterObject::pdfPrinterName());
    printer->setOrientation(poLandscape);
    prev.setplSetPrinter(printer);
    QCOMPARE(prev.plSetPrinter(), printer);
    delete printer;
    // Deleting the external printer component makes the preview fall back to its child named
    // "Default", and a document can still be recorded afterwards.
    QCOMPARE(prev.plSetPrinter()->objectName(), QString("Default"));
    prev.BeginDoc();
    prev.TextOutLT(100, 100, "続行");
    prev.EndDoc();
    QCOMPARE(prev.PageCount(), 1);
}

void TstPrint::printToPdf()
{
    TplSetPrinter printer;
    printer.setPrinterName(PrinterObject::pdfPrinterName());
    // Sets the PDF output to A4 portrait with the same sequence of GetPrinterInfo, paper,
    // orientation and CallSetting used earlier.
    printer.GetPrinterInfo(false);
    printer.setPaperNumber(9);
    printer.setOrientation(poPortrait);
    printer.CallSetting();
    TplPrev prev;
    prev.setplSetPrinter(&printer);
    prev.Title = "テスト文書";
    prev.BeginDoc();
    prev.FontName("ＭＳ Ｐ明朝");
    prev.FontSize(12);
    prev.TextOutLT(200, 300, "身体拘束説明書");
    prev.LineWidth(3);
    prev.Rectangle(200, 1800, 500, 700);
    prev.TextOutRT(1800, 800, "12,345円");
    // A row of flowing text, set with its own advances (4.2 mm a character).
    prev.Canvas()->textOutPositioned(200, 1000, "身体拘束経過記録", QVector<double>(8, 42));
    prev.NewPage();
    prev.TextOutLT(200, 300, "二頁目");
    prev.NewPage();
    prev.TextOutLT(200, 300, "三頁目");
    prev.EndDoc();

    // Sets the output file, prints, and returns the file together with the page numbers OnPrint
    // reported. OnPrint is replaced on each call, so the list covers that print only.
    auto printTo = [&](const QString &name) {
        const QString pdf = m_dir.filePath(name);
        PrinterObject::instance().setPdfOutputFile(pdf);
        QList<int> printed;
        prev.OnPrint = [&](QObject *, int page) { printed << page; };
        prev.Print();
        return std::make_pair(pdf, printed);
    };

    const auto [pdf, printed] = printTo("all.pdf");
    QCOMPARE(printed, (QList<int>{1, 2, 3}));
    const QList<PdfWord> words = pdfWords(pdf);
    const PdfWord *title = findPdfWord(words, "身体拘束説明書");
    QVERIFY2(title, qPrintable(pdf));
    // The PDF reports positions in points, so millimetres are converted, with a tolerance of 0.3
    // mm. The title drawn at (200, 300) tenths is expected at 20 mm across and 30 mm down.
    const double tolerance = mmToPt(0.3);
    QVERIFY2(std::abs(title->xMin - mmToPt(20)) <= tolerance, qPrintable(QString::number(title->xMin)));
    QVERIFY2(std::abs(title->yMin - mmToPt(30)) <= tolerance, qPrintable(QString::number(title->yMin)));
    const PdfWord *amount = findPdfWord(words, "12,345円");
    QVERIFY(amount);
    // The right-anchored amount ends at 1800 tenths, which is 180 mm.
    QVERIFY2(std::abs(amount->xMax - mmToPt(180)) <= tolerance, qPrintable(QString::number(amount->xMax)));
    QVERIFY(findPdfWord(words, "三頁目"));
    const PdfWord *row = findPdfWord(words, "身体拘束経過記録");
    QVERIFY(row);
    QVERIFY2(std::abs(row->xMin - mmToPt(20)) <= tolerance, qPrintable(QString::number(row->xMin)));
    QVERIFY2(std::abs(row->yMin - mmToPt(100)) <= tolerance, qPrintable(QString::number(row->yMin)));

    // The PDF's font list must include this face.
    QVERIFY(pdfFonts(pdf).contains("IPAPMincho"));

    // The box's stroke is 0.3 mm wide: a rendered line of the page at 10 pixels per mm
    // shows it 3 pixels thick on the left edge.
    const auto image = prev.GetMetaImage(1)->toImage(QSize(2100, 2970));
    int dark = 0;
    for (int x = 190; x < 210; ++x)
        dark += qGray(image.pixel(x, 600)) < 128;
    QCOMPARE(dark, 3);

    // Pages 5 to 2 of three print 2 and 3; the offset moves the output 2 mm right.
    prev.setPrintFromPage(5);
    prev.setPrintToPage(2);
    // PrintOffsetX is in tenths of a millimetre, so 20 moves the page-2 text from 20 mm to 22 mm.
    // The title of page 1 must not appear in this output.
    prev.PrintOffsetX = 20;
    const auto [shifted, range] = printTo("range.pdf");
    QCOMPARE(range, (QList<int>{2, 3}));
    const QList<PdfWord> shiftedWords = pdfWords(shifted);
    const PdfWord *second = findPdfWord(shiftedWords, "二頁目");
    QVERIFY(second);
    QVERIFY2(std::abs(second->xMin - mmToPt(22)) <= tolerance, qPrintable(QString::number(second->xMin)));
    QVERIFY(!findPdfWord(shiftedWords, "身体拘束説明書"));

    // Turned by 180 degrees, the title's start lands 20 mm from the sheet's right edge.
    prev.PrintOffsetX = 0;
    // The paper is 210 mm wide and 297 mm high. A point x mm from the left and y mm from the top
    // lands at 210 - x and 297 - y, so the title's start at 20 mm becomes its end at 190 mm.
    prev.setInversePrint(true);
    prev.setPrintFromPage(1);
    prev.setPrintToPage(1);
    const auto [turned, one] = printTo("turned.pdf");
    QCOMPARE(one, QList<int>{1});
    const QList<PdfWord> turnedWords = pdfWords(turned);
    const PdfWord *upsideDown = findPdfWord(turnedWords, "身体拘束説明書");
    QVERIFY(upsideDown);
    QVERIFY2(std::abs(upsideDown->xMax - mmToPt(190)) <= tolerance, qPrintable(QString::number(upsideDown->xMax)));
    QVERIFY2(std::abs(upsideDown->yMax - mmToPt(297 - 30)) <= tolerance, qPrintable(QString::number(upsideDown->yMax)));
    // The row printed again is drawn from the glyphs its first printing kept, as text.
    const PdfWord *rowAgain = findPdfWord(turnedWords, "身体拘束経過記録");
    QVERIFY(rowAgain);
    QVERIFY2(std::abs(rowAgain->xMax - mmToPt(190)) <= tolerance, qPrintable(QString::number(rowAgain->xMax)));
    QVERIFY2(std::abs(rowAgain->yMax - mmToPt(297 - 100)) <= tolerance, qPrintable(QString::number(rowAgain->yMax)));
}

int main(int argc, char **argv)
{
    // The application object is created before the test object because the tests open dialogs and
    // render text. qExec receives the command-line arguments so QtTest options still apply.
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    TstPrint test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
