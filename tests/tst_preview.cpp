// The preview window: page moves, zoom, the page image, copying and printing a page range.
#include "components/print/PageView.h"
#include "components/print/PrinterObject.h"
#include "components/print/plPrev.h"
#include "components/print/plPrevFrm.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "tests/support/LogFile.h"
#include "tests/support/PdfText.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

// A document of some pages, each with a black box further right on every page and its number.
std::unique_ptr<TplPrev> document(int pages)
{
    // Recording happens between BeginDoc and EndDoc; NewPage runs only before pages after the
    // first, so the document ends up with exactly `pages` pages.
    auto prev = std::make_unique<TplPrev>();
    prev->Title = QStringLiteral("テスト文書");
    prev->BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            prev->NewPage();
        prev->BrushColor(Qt::black);
        // The box spans x from 200·page to 200·page+400 and y from 300 to 700. Page 1 gets
        // 200..600 and page 2 gets 400..800, so each page's box is at a different place and tests
        // can tell which page is shown.
        prev->Rectangle(200 * page, 200 * page + 400, 300, 700);
        // The page number text is what the PDF checks search for, to see which pages were printed.
        prev->TextOutLT(200, 1500, QStringLiteral("%1頁目").arg(page));
    }
    prev->EndDoc();
    return prev;
}

TplPrevForm *shown(TplPrev &prev)
{
    // Show creates the form. Pending events are processed only when the form is a TplPrevForm, so
    // its layout and sizes have settled before a test reads any geometry. Otherwise the result is
    // nullptr.
    prev.Show();
    auto *form = dynamic_cast<TplPrevForm *>(prev.Form());
    if (form)
        QCoreApplication::processEvents();
    return form;
}

QToolButton *button(QWidget *form, const char *name)
{
    // Looks the button up by object name. findChild gives null for an unknown name, and callers
    // use the result without checking it.
    return form->findChild<QToolButton *>(name);
}

QString pageLabel(QWidget *form)
{
    // StatusPanel0 holds the paper size and the "page/pages" text, for example "  A4   1/3ページ".
    return form->findChild<QLabel *>("StatusPanel0")->text();
}

// Which of first, previous, next and last are enabled.
QString moves(QWidget *form)
{
    // Builds one character per button in the order first, previous, next, last. On page 1 of 3 the
    // result is "0011".
    QString s;
    for (const char *name : {"FirstPageBtn", "PriorPageBtn", "NextPageBtn", "LastPageBtn"})
        s += button(form, name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

QRect image(QWidget *form)
{
    // The geometry is in the scroll area's content coordinates, so it includes the centring offset
    // and the margins.
    return form->findChild<PageView *>("Image1")->geometry();
}

int pdfPages(const QString &pdf)
{
    // Runs the external pdfinfo tool and waits for it to finish. If the tool is missing or prints
    // no "Pages:" line, the result is -1.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished();
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

// QtTest runs the private slots in the order they are declared, calling init before each test and
// cleanup after it.
class TstPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageMovesAndLabel();
    void onePageDocument();
    void zoomLevels();
    void pageImageMatchesDisplayList();
    void dragMovesThePage();
    void copyPutsThePageOnTheClipboard();
    void printsTheChosenRangeToPdf();
    void failedPrintIsShownAndLogged();
    void withoutPrinter();
    void closingReleasesTheWindow();
    void windowSettings();
    void modalPreview();
    void dockedIntoAControl();
    void hardCopyPrintsTheWindow();

private:
    // Holds the PDFs the print tests write. They are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    // Captures log output. mark and sinceMark let a test read only the lines written after a given
    // point.
    LogFile m_log;
};

void TstPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_log.start();
}

void TstPreview::init()
{
    // An empty queue list leaves the PDF output as the only printer, so the print dialog can
    // always be sent to a file.
    PrinterObject::setQueuesForTesting(QStringList{}); // the PDF output only
}

void TstPreview::cleanup()
{
    // nullopt undoes the testing override after every test, so one test's printer setup cannot
    // leak into the next.
    PrinterObject::setQueuesForTesting(std::nullopt);
}

void TstPreview::pageMovesAndLabel()
{
    auto prev = document(3);
    TplPrevForm *form = shown(*prev);
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QString("テスト文書"));
    QCOMPARE(pageLabel(form), QString("  A4   1/3ページ"));
    // On the first page, first and previous are disabled while next and last are enabled.
    QCOMPARE(moves(form), QString("0011"));
    for (const char *name : {"PrintBtn", "ZoomDownBtn", "ZoomUpBtn", "PageWholeBtn", "PageWidthBtn", "CloseBtn"})
        QVERIFY2(button(form, name)->isEnabled(), name);
    QVERIFY(!button(form, "PrinterSetBtn")->isVisible()); // recorded pages
    // "全体" is drawn as an enabled button's icon is: dark strokes, not the pale grey of a
    // disabled one.
    const QImage whole = button(form, "PageWholeBtn")->icon().pixmap(QSize(16, 16)).toImage();
    // Counts pixels that are both nearly opaque (alpha over 200) and dark (grey under 80). An icon
    // painted in the disabled style would have too few of them.
    int dark = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            dark += qAlpha(whole.pixel(x, y)) > 200 && qGray(whole.pixel(x, y)) < 80;
    QVERIFY2(dark >= 12, qPrintable(QString::number(dark)));
    QCOMPARE(button(form, "PrintBtn")->text(), QString("印刷 (&P)"));
    // Buttons are laid out from x 5 with a 1 pixel gap. The print button takes 80 pixels, so the
    // first-page button sits at 86.
    QCOMPARE(button(form, "PrintBtn")->x(), 5);
    QCOMPARE(button(form, "FirstPageBtn")->x(), 5 + 80 + 1);

    button(form, "NextPageBtn")->click();
    QCOMPARE(prev->PageNumber(), 2);
    QCOMPARE(moves(form), QString("1111"));
    QCOMPARE(pageLabel(form), QString("  A4   2/3ページ"));
    button(form, "NextPageBtn")->click();
    QCOMPARE(prev->PageNumber(), 3);
    QCOMPARE(moves(form), QString("1100"));
    button(form, "NextPageBtn")->click(); // disabled: nothing happens
    QCOMPARE(prev->PageNumber(), 3);
    button(form, "PriorPageBtn")->click();
    QCOMPARE(prev->PageNumber(), 2);
    button(form, "FirstPageBtn")->click();
    QCOMPARE(prev->PageNumber(), 1);
    QCOMPARE(moves(form), QString("0011"));
    button(form, "LastPageBtn")->click();
    QCOMPARE(prev->PageNumber(), 3);
    QCOMPARE(pageLabel(form), QString("  A4   3/3ページ"));

    // The component moves the window's page too.
    QVERIFY(prev->Display(2));
    QCOMPARE(pageLabel(form), QString("  A4   2/3ページ"));
    QVERIFY(!prev->Display(4));
    form->CloseBtnClick();
}

void TstPreview::onePageDocument()
{
    auto prev = document(1);
    TplPrevForm *form = shown(*prev);
    // With one page, all four move buttons are disabled, but printing and zooming stay available.
    QCOMPARE(moves(form), QString("0000"));
    for (const char *name : {"PrintBtn", "ZoomDownBtn", "ZoomUpBtn", "PageWholeBtn", "PageWidthBtn"})
        QVERIFY2(button(form, name)->isEnabled(), name);
    form->CloseBtnClick();
}

void TstPreview::zoomLevels()
{
    auto prev = document(2);
    TplPrevForm *form = shown(*prev);
    auto *area = form->findChild<QScrollArea *>("ScrollBox1");
    // The 54 and 26 pixels are the bars above and below the scroll area, so the area gets exactly
    // 800 × 600, as the next check confirms.
    form->resize(800, 54 + 600 + 26);
    QCOMPARE(area->size(), QSize(800, 600));

    // Whole page: the height fills the area, the page is centred.
    QCOMPARE(prev->ZoomType, ztWholePage);
    // The page is 570 high, which is 600 minus a 15 pixel margin top and bottom. Its width of 402
    // follows from the paper ratio, and x = (800 − 402) / 2 = 199 centres it.
    QCOMPARE(image(form), QRect(199, 15, 402, 570));
    // Shape1 sits one pixel up and left of the page image and is one pixel larger each way. Shape2
    // is offset two pixels right and down and is two pixels larger.
    QCOMPARE(form->findChild<QWidget *>("Shape1")->geometry(), QRect(198, 14, 403, 571));
    QCOMPARE(form->findChild<QWidget *>("Shape2")->geometry(), QRect(201, 17, 404, 572));

    // Page width: the page fills the width left beside the vertical scroll bar.
    button(form, "PageWidthBtn")->click();
    QCOMPARE(prev->ZoomType, ztPageWidth);
    // The page is now taller than the area, so a vertical scroll bar appears and the viewport
    // becomes narrower than 800.
    const int viewWidth = area->viewport()->width();
    QVERIFY(viewWidth < 800);
    // The page width is the viewport width minus 15 pixels of margin on each side. The height is
    // that width times the paper ratio, truncated.
    QCOMPARE(image(form), QRect(15, 15, viewWidth - 30, int(prev->ViewPaperRatio() * (viewWidth - 30))));
    QScrollBar *bar = area->verticalScrollBar();
    // A single wheel notch downwards (−120) is sent to the viewport and is expected to scroll the
    // bar to 24.
    QWheelEvent wheel(QPointF(100, 100), area->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area->viewport(), &wheel);
    QCOMPARE(bar->value(), 24);

    // Zooming out shrinks by a tenth until the page is 100 pixels wide or less.
    button(form, "PageWholeBtn")->click();
    int width = image(form).width();
    // Each zoom step truncates width·90/100. Starting from 402 the widths go 361, 324, 291 … 123,
    // 110, 99, and the loop stops at 99.
    while (width > 100) {
        button(form, "ZoomDownBtn")->click();
        QCOMPARE(image(form).width(), width * 90 / 100);
        QCOMPARE(image(form).height(), int(prev->ViewPaperRatio() * (width * 90 / 100)));
        QVERIFY(button(form, "ZoomDownBtn")->isEnabled());
        width = image(form).width();
    }
    // Once the width is at or below 100, another zoom-out changes nothing and disables the button.
    // The zoom type becomes ztOther.
    button(form, "ZoomDownBtn")->click();
    QCOMPARE(image(form).width(), width);
    QVERIFY(!button(form, "ZoomDownBtn")->isEnabled());
    QCOMPARE(prev->ZoomType, ztOther);

    button(form, "ZoomUpBtn")->click();
    // Zooming in reverses a step as width·100/90, so 99 becomes 110.
    QCOMPARE(image(form).width(), width * 100 / 90);
    QVERIFY(button(form, "ZoomDownBtn")->isEnabled());

    // A resize keeps a zoom the user chose, and re-fits the whole page.
    const QRect zoomed = image(form);
    form->resize(700, 54 + 500 + 26);
    // With ztOther, a resize keeps the image rectangle exactly as it was.
    QCOMPARE(image(form), zoomed);
    button(form, "PageWholeBtn")->click();
    form->resize(800, 54 + 600 + 26);
    // Whole-page mode fits the page again on resize, giving the same rectangle as at the start for
    // 800 × 600.
    QCOMPARE(image(form), QRect(199, 15, 402, 570));

    // The window never gets smaller than 350 x 350.
    form->resize(100, 100);
    // The minimum size holds when the form is resized directly, not only when it is dragged.
    QCOMPARE(form->size(), QSize(350, 350));
    form->CloseBtnClick();
}

void TstPreview::pageImageMatchesDisplayList()
{
    auto prev = document(2);
    TplPrevForm *form = shown(*prev);
    form->resize(800, 54 + 600 + 26);
    button(form, "NextPageBtn")->click();

    auto *view = form->findChild<PageView *>("Image1");
    const QImage shownImage = view->grab().toImage();
    // The reference is page 2 rendered straight to the view's size, so the two images can be
    // compared pixel for pixel at the same coordinates.
    const QImage expected = prev->GetMetaImage(2)->toImage(view->size());
    QCOMPARE(shownImage.size(), QSize(402, 570));
    // Converts paper units to view pixels. Both images are indexed at the same truncated point, so
    // the rounding cannot cause a false mismatch.
    const double scale = 402.0 / prev->PaperWidth();
    // Inside page 2's box (400..800, 300..700), beside it, and on the page number.
    for (const QPoint unit : {QPoint(600, 500), QPoint(300, 500), QPoint(1000, 1000)}) {
        const QPoint px(int(unit.x() * scale), int(unit.y() * scale));
        QCOMPARE(shownImage.pixelColor(px), expected.pixelColor(px));
    }
    QVERIFY(qGray(shownImage.pixel(int(600 * scale), int(500 * scale))) < 64);
    // x = 300 would lie inside page 1's box (200..600) but lies outside page 2's box (400..800). A
    // light pixel here shows that page 2 is the one drawn.
    QVERIFY(qGray(shownImage.pixel(int(300 * scale), int(500 * scale))) > 200);

    // Zooming renders the page again at the new size, not a scaled picture.
    button(form, "PageWidthBtn")->click();
    const QImage wide = view->grab().toImage();
    // The whole image must equal a fresh rendering at the new size, which a scaled copy of the
    // smaller picture would not match.
    QCOMPARE(wide, prev->GetMetaImage(2)->toImage(view->size()));
    form->CloseBtnClick();
}

void TstPreview::dragMovesThePage()
{
    auto prev = document(1);
    TplPrevForm *form = shown(*prev);
    auto *view = form->findChild<PageView *>("Image1");
    const QPoint before = view->pos();
    // The press at (50,50) and the move to (70,40) give a drag of (+20, −10). The move event
    // carries the left button in its button state, so the view treats it as a drag.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(70, 40), view->mapToGlobal(QPointF(70, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QCOMPARE(view->pos(), before + QPoint(20, -10));
    // Shape1 moves with the page and stays one pixel up and left of it.
    QCOMPARE(form->findChild<QWidget *>("Shape1")->pos(), view->pos() - QPoint(1, 1));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(50, 50));
    form->CloseBtnClick();
}

void TstPreview::copyPutsThePageOnTheClipboard()
{
    auto prev = document(2);
    TplPrevForm *form = shown(*prev);
    button(form, "NextPageBtn")->click();
    // The clipboard is cleared first, so an old image cannot pass the checks by accident.
    QGuiApplication::clipboard()->clear();
    form->ActionPageCopyExecute();
    const QImage copied = QGuiApplication::clipboard()->image();
    // The page copy is one pixel per paper unit, so the box coordinates from the document can be
    // used directly as pixel positions.
    QCOMPARE(copied.size(), QSize(prev->PaperWidth(), prev->PaperHeight()));
    QVERIFY(qGray(copied.pixel(600, 500)) < 64); // page 2's box
    QVERIFY(qGray(copied.pixel(300, 500)) > 200);

    form->ActionDispCopyExecute();
    // The display copy captures the whole window, so its size is the form's size.
    QCOMPARE(QGuiApplication::clipboard()->image().size(), form->size());
    form->CloseBtnClick();
}

void TstPreview::printsTheChosenRangeToPdf()
{
    auto prev = document(5);
    // The printer name is recorded so the test can check that printing a range leaves the
    // component's printer setting unchanged.
    const QString before = prev->plSetPrinter()->PrinterName();
    TplPrevForm *form = shown(*prev);
    button(form, "NextPageBtn")->click();

    QList<int> printed;
    // OnPrint runs once for each page sent to the printer, so `printed` lists the pages that were
    // actually output.
    prev->OnPrint = [&](QObject *, int page) { printed << page; };
    const QString pdf = m_dir.filePath("range.pdf");
    bool dialogSeen = false;
    int dialogFrom = 0;
    // The print dialog runs its own modal loop, and the click below does not return until the
    // dialog closes. This timer fires inside that loop to find the dialog and fill it in.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialogSeen = true;
        // fromPage is read before the range is changed, to check that the dialog opens preset to
        // the page currently shown.
        dialogFrom = dialog->fromPage();
        // The object names are those of the widgets inside Qt's print dialog: the range option,
        // the from/to spin boxes and the output file name.
        dialog->findChild<QRadioButton *>("printRange")->setChecked(true);
        dialog->findChild<QSpinBox *>("from")->setValue(2);
        dialog->findChild<QSpinBox *>("to")->setValue(3);
        dialog->findChild<QLineEdit *>("filename")->setText(pdf);
        dialog->accept();
    });
    poll.start();
    button(form, "PrintBtn")->click();

    QVERIFY(dialogSeen);
    QCOMPARE(dialogFrom, 2); // the page shown
    // Only pages 2 and 3 are printed. The PDF page count and the page-number words below confirm
    // this independently of the callback.
    QCOMPARE(printed, (QList<int>{2, 3}));
    QCOMPARE(pdfPages(pdf), 2);
    const QList<PdfWord> words = pdfWords(pdf);
    QVERIFY(findPdfWord(words, "2頁目"));
    QVERIFY(findPdfWord(words, "3頁目"));
    QVERIFY(!findPdfWord(words, "1頁目"));
    // After printing, the preview still shows the page it showed before, and the print button is
    // usable again.
    QCOMPARE(prev->PageNumber(), 2);
    QVERIFY(button(form, "PrintBtn")->isEnabled());
    QCOMPARE(prev->plSetPrinter()->PrinterName(), before);
    form->CloseBtnClick();
}

// The printer gives up in the middle of the job: the user reads why, the log keeps it, and
// the preview stays as after a finished job.
void TstPreview::failedPrintIsShownAndLogged()
{
    auto prev = document(3);
    TplPrevForm *form = shown(*prev);
    button(form, "NextPageBtn")->click();
    // Throwing from the page callback makes the job fail partway through printing.
    prev->OnPrint = [](QObject *, int) { throw std::runtime_error("用紙がありません"); };
    const QString pdf = m_dir.filePath("failed.pdf");
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialog->findChild<QLineEdit *>("filename")->setText(pdf);
        dialog->accept();
    });
    poll.start();
    // The log is marked just before printing, so sinceMark returns only what this failed job
    // wrote.
    m_log.mark();
    // The script collects the message boxes shown while it is alive, so the test can read their
    // caption, icon and text back.
    Dialogs::Script script;
    button(form, "PrintBtn")->click();

    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("　印刷"));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Warning);
    // The message box text splits the reason onto a new line with \r\n, while the log line at 389
    // joins the same two parts with " / ".
    QCOMPARE(script.shown().at(0).text, QStringLiteral("印刷できませんでした．　　\r\nエラー内容: 用紙がありません"));
    const QString logged = m_log.sinceMark();
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TplPrevForm")), qPrintable(logged));
    QVERIFY(logged.contains(QStringLiteral("印刷できませんでした．　　 / エラー内容: 用紙がありません")));
    QCOMPARE(prev->PageNumber(), 2);
    QVERIFY(button(form, "PrintBtn")->isEnabled());
    form->CloseBtnClick();
}

void TstPreview::withoutPrinter()
{
    // Passing false makes the component report that no printer is installed, as NoPrinter
    // confirms.
    PrinterObject::setQueuesForTesting(QStringList{}, false);
    auto prev = document(1);
    QVERIFY(prev->NoPrinter());
    TplPrevForm *form = shown(*prev);
    QCOMPARE(pageLabel(form), QString("  A4   1/1ページ"));

    Dialogs::Script script;
    button(form, "PrintBtn")->click();
    // The setup handler is called directly, and each of the two actions produces its own notice.
    form->PrinterSetBtnClick();
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).caption, QString("　印刷"));
    QCOMPARE(script.shown().at(0).text, QString("プリンタがインストールされていないので印刷できません．　　"));
    QCOMPARE(script.shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(script.shown().at(1).caption, QString("　プリンタと用紙の設定"));
    QCOMPARE(script.shown().at(1).text, QString("プリンタがインストールされていないので設定できません．　　"));

    // The popup offers the page copy only.
    auto *view = form->findChild<PageView *>("Image1");
    // A right-button press on the page opens PopupMenu1. QTRY_VERIFY keeps retrying because the
    // menu may appear only after events are processed.
    QTest::mousePress(view, Qt::RightButton, {}, QPoint(30, 30));
    auto *menu = form->findChild<QMenu *>("PopupMenu1");
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> items = menu->actions();
    // With no printer, only the first (copy) entry and the cancel entry are enabled.
    QCOMPARE(items.size(), 4);
    QCOMPARE(items.at(0)->text(), QString("現在の頁をコピー"));
    QVERIFY(items.at(0)->isEnabled());
    QVERIFY(!items.at(1)->isEnabled());
    QVERIFY(!items.at(2)->isEnabled());
    QCOMPARE(items.at(3)->text(), QString("キャンセル"));
    menu->close();
    form->CloseBtnClick();
}

void TstPreview::closingReleasesTheWindow()
{
    auto prev = document(1);
    TplPrevForm *form = shown(*prev);
    // QPointer becomes null once the form is deleted, which is checked after the deferred
    // deletions are run.
    QPointer<TplPrevForm> window(form);

    bool allow = false;
    QStringList events;
    // The close query decides whether a close goes ahead. With `allow` false, the first click
    // leaves the window open.
    prev->OnFormCloseQuery = [&](QObject *, bool &canClose) {
        events << "query";
        canClose = allow;
    };
    prev->OnFormClose = [&](QObject *, TCloseAction &) { events << "close"; };
    prev->OnFormDestroy = [&](QObject *) { events << "destroy"; };
    button(form, "CloseBtn")->click();
    QVERIFY(form->isVisible());
    QCOMPARE(prev->Form(), form);

    allow = true;
    button(form, "CloseBtn")->click();
    QVERIFY(!form->isVisible());
    // A close that is allowed detaches the form from the component right away, before the form
    // itself is deleted.
    QCOMPARE(prev->Form(), nullptr);
    QVERIFY(!prev->IsPrevFormShow());
    QCOMPARE(prev->ViewWidth(), 0);
    // The deletion is deferred, so posted DeferredDelete events must be processed before the
    // QPointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window);
    // The first, refused close fires only the query. The allowed one fires query, close and
    // destroy in that order.
    QCOMPARE(events, (QStringList{"query", "query", "close", "destroy"}));
}

void TstPreview::windowSettings()
{
    auto prev = document(1);
    prev->Title.clear();
    prev->StatusBarText = QStringLiteral("補足");
    prev->BtnOptions = {boPrintBtn, boNextPageBtn, boCloseBtn};
    prev->FormCanResize = false;
    prev->FormWidth = 600;
    prev->FormHeight = 500;
    TplPrevForm *form = shown(*prev);
    // With an empty Title, the window falls back to a default caption.
    QCOMPARE(form->windowTitle(), QString("印刷プレビュー"));
    QCOMPARE(form->findChild<QLabel *>("StatusPanel1")->text(), QString("補足"));
    QVERIFY(!button(form, "FirstPageBtn")->isVisible());
    // Hidden buttons take no space: next page moves to 86, where first page would be. Close comes
    // after it at 86 + 52 + 1, so the next-page button is 52 wide.
    QCOMPARE(button(form, "NextPageBtn")->x(), 5 + 80 + 1);
    QCOMPARE(button(form, "CloseBtn")->x(), 5 + 80 + 1 + 52 + 1);
    QVERIFY(button(form, "CloseBtn")->isVisible());
    QCOMPARE(form->size(), QSize(600, 500));
    form->resize(700, 600);
    // FormCanResize false makes the window ignore resizes and keep the size it was given.
    QCOMPARE(form->size(), QSize(600, 500));
    form->CloseBtnClick();

    // A window that may not move stays where it was put.
    auto still = document(1);
    still->FormCanMove = false;
    still->FormLeft = 40;
    still->FormTop = 30;
    form = shown(*still);
    const QPoint placed = form->pos();
    form->move(placed + QPoint(100, 100));
    // FormCanMove false makes the window ignore moves.
    QCOMPARE(form->pos(), placed);
    form->CloseBtnClick();
}

void TstPreview::modalPreview()
{
    auto prev = document(2);
    QString labelWhileShown;
    QTimer poll;
    poll.setInterval(10);
    // ShowModal blocks until the window closes. The timer waits inside that loop until the page
    // label is filled in, records it, and then closes the preview.
    connect(&poll, &QTimer::timeout, [&] {
        auto *form = dynamic_cast<QWidget *>(prev->Form());
        if (!form || !form->isVisible() || pageLabel(form).isEmpty())
            return;
        poll.stop();
        labelWhileShown = pageLabel(form);
        prev->Close();
    });
    poll.start();
    prev->ShowModal();
    QCOMPARE(labelWhileShown, QString("  A4   1/2ページ"));
    QCOMPARE(prev->Form(), nullptr);
    // Closing a modal preview also clears FormName and detaches the form.
    QVERIFY(prev->FormName.isEmpty());
    QVERIFY(!prev->IsPrevFormShow());

    // Closed while the view is still being set up: the close waits for it, then ends the loop.
    auto early = document(1);
    // A zero-delay single shot fires on the first event-loop pass inside ShowModal.
    QTimer::singleShot(0, [&] { early->Close(); });
    early->ShowModal();
    QCOMPARE(early->Form(), nullptr);
}

void TstPreview::dockedIntoAControl()
{
    QWidget host;
    host.resize(640, 520);
    host.show();
    auto prev = document(1);
    // Giving the component a parent makes the form a child widget of the host instead of a
    // top-level window.
    prev->setFormParent(&host);
    TplPrevForm *form = shown(*prev);
    QCOMPARE(form->parentWidget(), &host);
    // The form fills the host's rectangle and follows it when the host is resized.
    QCOMPARE(form->geometry(), host.rect());
    host.resize(700, 560);
    QCOMPARE(form->geometry(), host.rect());
    form->CloseBtnClick();
}

void TstPreview::hardCopyPrintsTheWindow()
{
    auto prev = document(1);
    TplPrevForm *form = shown(*prev);
    const QString pdf = m_dir.filePath("hardcopy.pdf");
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        dialog->findChild<QLineEdit *>("filename")->setText(pdf);
        dialog->accept();
    });
    poll.start();
    // The hard copy goes through the print dialog, and the window comes out as a single PDF page.
    form->ActionHardCopyExecute();
    QCOMPARE(pdfPages(pdf), 1);
    form->CloseBtnClick();
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget is created. The Japanese environment is
    // installed before the tests run.
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    TstPreview test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preview.moc"
