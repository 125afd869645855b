// The explanation document of a case, drawn and previewed from the main window.
#include "app/FrmMainU.h"
#include "app/ShellOpeners.h"
#include "cases/ExplanationSheet.h"
#include "components/print/plPrev.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/PdfText.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "ui/WindowOpeners.h"

#include "tests/support/WindowTestBase.h"

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace RecordFixture;

namespace {

// A sentinel that variants() turns into std::nullopt before addCase, so the hour is written as
// NULL. It is kept apart from -1 and 0, which the rows use as real stored values.
constexpr int kNullHour = -99; // an hour stored as NULL

// The case the document is drawn for: case 7 of patient 100 with every text given.
Case documentCase()
{
    // With these values the start line reads 2024 年 3 月 6 日 9 時 から and the end line reads 2024 年
    // 12 月 31 日 18 時 まで. fullSheet and variants() compare against exactly those words, so changing
    // a field here changes their expectations.
    return {.kno = 7,
            .id = 100,
            .strdate = QStringLiteral("20240306"),
            .strtime = 9,
            .enddate = QStringLiteral("20241231"),
            .endtime = 18,
            .dte = QStringLiteral("20240305"),
            .riyu = QStringLiteral("転倒の危険"),
            .hoho = QStringLiteral("ベッド柵"),
            .kdtm = QStringLiteral("夜間"),
            .tokki = QStringLiteral("せん妄"),
            .sname = QStringLiteral("看護 花子"),
            .dname = QStringLiteral("家族 太郎")};
}

void setFacility(DbConnection &c, const QString &name)
{
    // Writes the facility name as STR1 of the M_SYSTEM row with CODE 20000. variants() skips this
    // call for "-", so that case has no such row at all.
    DbQuery q(c);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_SYSTEM" ("CODE","STR1") VALUES (20000, :STR1))"));
    q.setText(QStringLiteral("STR1"), name);
    q.execSQL();
}

// The texts whose cells lie in the band y1..y2 (their vertical middle inside it), left to right.
QStringList textsInBand(const PageImage &page, double y1, double y2, double x1 = 0, double x2 = 1e9)
{
    // An item is kept when the middle of its height lies strictly inside y1..y2 and its left edge
    // lies in [x1, x2). For example, a cell spanning y 1000..1040 has its middle at 1020, so it
    // falls in the band 970..1210. Passing x1 = 590 drops the labels in the left column.
    QList<const PageItem *> items;
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && item.rect.center().y() > y1 && item.rect.center().y() < y2
            && item.rect.left() >= x1 && item.rect.left() < x2)
            items << &item;
    // A stable sort keeps drawing order for items with equal left edges. Wrapped rows of one text
    // share their left edge, so the join in longTextsStopAtTheirCells sees them in order.
    std::stable_sort(items.begin(), items.end(),
                     [](const PageItem *a, const PageItem *b) { return a->rect.left() < b->rect.left(); });
    QStringList out;
    for (const PageItem *item : items)
        out << item->text;
    return out;
}

// The box of a phrase that pdftotext splits into consecutive words (it breaks proportional
// Japanese text between scripts).
std::optional<PdfWord> findPhrase(const QList<PdfWord> &words, const QString &text)
{
    // Each word in turn is tried as the start. Following words are appended until the joined text
    // is at least as long as the phrase, and the box grows to cover them all. For example, "説明"
    // plus "者" makes "説明者" with a length of 3, and the loop stops there.
    for (qsizetype i = 0; i < words.size(); ++i) {
        PdfWord box = words.at(i);
        QString joined = box.text;
        for (qsizetype j = i + 1; joined.size() < text.size() && j < words.size(); ++j) {
            joined += words.at(j).text;
            box.xMin = std::min(box.xMin, words.at(j).xMin);
            box.yMin = std::min(box.yMin, words.at(j).yMin);
            box.xMax = std::max(box.xMax, words.at(j).xMax);
            box.yMax = std::max(box.yMax, words.at(j).yMax);
        }
        // The match must be exact, so a phrase that starts or ends inside a pdftotext word is not
        // found from that start. If no start matches, the result is nullopt.
        if (joined == text) {
            box.text = joined;
            return box;
        }
    }
    return std::nullopt;
}

} // namespace

// Data-driven Qt test of the explanation sheet. Page coordinates are in 0.1 mm, so 1050 is 105 mm.
class TstExplanation : public WindowTestBase {
    Q_OBJECT
public:
    // The base fills the database tables and the window openers. mainWindowPreviewsOnDefaultA4
    // checks that the explanation opener is set.
    TstExplanation() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fullSheet();
    void criterionLinesArePrintedWhole();
    void variants_data();
    void variants();
    void longTextsStopAtTheirCells();
    void missingCaseDrawsNothing();
    void mainWindowPreviewsOnDefaultA4();
    void databaseFailureReachesTheCaller();
    void printedPdf();

private:
    // The page that DrawExplanationSheet records for case KNO.
    std::shared_ptr<const PageImage> drawn(int KNO, bool *found = nullptr);

    // Holds the PDF written by printedPdf. QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TstExplanation::initTestCase()
{
    WindowTestBase::initTestCase();
    // Measured and printed in the faces the program prints with.
    KovoApplication::installFontSubstitutions();
}

void TstExplanation::init()
{
    WindowTestBase::init();
}

void TstExplanation::cleanup()
{
    WindowTestBase::cleanup();
    testSession().end();
}

// Draws into a fresh preview between BeginDoc and EndDoc and reports in found whether the case
// existed. EndDoc runs either way, so a missing case still yields a page, just an empty one.
std::shared_ptr<const PageImage> TstExplanation::drawn(int KNO, bool *found)
{
    TplPrev prev;
    prev.BeginDoc();
    const bool result = DrawExplanationSheet(KNO, prev);
    if (found)
        *found = result;
    prev.EndDoc();
    // Takes the page of the last recorded item of meta image 1.
    return prev.GetMetaImage(1)->items().last().page;
}

void TstExplanation::fullSheet()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    // The name has ASCII blanks in front and an ideographic space at the end. The expected text
    // below keeps the trailing ideographic space, so only the leading ASCII blanks are dropped.
    setFacility(c, QStringLiteral("  さくら病院　"));
    addCase(c, documentCase());
    const auto page = drawn(7);

    const PageItem *number = findText(*page, QStringLiteral("管理№：7"));
    QVERIFY(number);
    // 120 is the left side of the outer frame checked below.
    QCOMPARE(number->rect.left(), 120.0);
    QVERIFY(qAbs(number->rect.bottom() - 145) <= 1);

    const PageItem *title = findText(*page, QStringLiteral("緊急やむを得ない身体拘束に関する説明書"));
    QVERIFY(title);
    // 1050 is the middle of the frame 120..1980, since (120 + 1980) / 2 = 1050. The y of 260 is
    // the middle of the title frame 210..310.
    QVERIFY(qAbs(title->rect.center().x() - 1050) <= 1);
    QVERIFY(qAbs(title->rect.center().y() - 260) <= 1);

    const PageItem *name = findText(*page, QStringLiteral("山田 花子　様"));
    QVERIFY(name);
    QVERIFY(qAbs(name->rect.right() - 1920) <= 1);

    // The case's texts in the right column of their rows.
    const QStringList contents[] = {{"転倒の危険"}, {"ベッド柵"}, {"夜間"}, {"せん妄"}};
    // Four rows of 240 each, from 970 to 1930, one per case text.
    const int rows[][2] = {{970, 1210}, {1210, 1450}, {1450, 1690}, {1690, 1930}};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(textsInBand(*page, rows[i][0], rows[i][1], 590), contents[i]);
    // Digits and units are separate items, so each line compares as a list of words.
    QCOMPARE(textsInBand(*page, 1930, 2000, 590), (QStringList{"2024", "年", "3", "月", "6", "日", "9", "時", "から"}));
    QCOMPARE(textsInBand(*page, 2000, 2070, 590),
             (QStringList{"2024", "年", "12", "月", "31", "日", "18", "時", "まで"}));

    // Explanation date, facility (blanks at its ends removed), staff and person present.
    QVERIFY(findText(*page, QStringLiteral("2024年 3月 5日")));
    const PageItem *facility = findText(*page, QStringLiteral("さくら病院　"));
    QVERIFY(facility);
    // 1150 matches the 115 mm that printedPdf checks in the PDF.
    QVERIFY(qAbs(facility->rect.right() - 1150) <= 1);
    // No x bound is given here, so the whole line is compared: facility, then label, then staff
    // name.
    QCOMPARE(textsInBand(*page, 2240, 2290), (QStringList{"さくら病院　", "説明者", "看護 花子"}));
    QCOMPARE(textsInBand(*page, 2310, 2360), (QStringList{"同席者", "家族 太郎"}));
    QCOMPARE(textsInBand(*page, 2690, 2760), (QStringList{"（本人との続柄", "）"}));

    // Outer frame and the confirmation frame in 0.3 mm lines, the title frame in 0.1 mm.
    int thick = 0;
    // A polyline of 5 points is a closed rectangle: four corners plus the return to the start. A
    // width of 3.0 is 0.3 mm. The thick count must reach 2, so both thick frames have to exist.
    // The title frame check only runs if a box of that size is present.
    for (const PageItem &item : page->items())
        if (item.kind == PageItem::Polyline && item.points.size() == 5) {
            const QRectF box = item.points.boundingRect();
            if (box == QRectF(QPointF(120, 150), QPointF(1980, 2400))
                || box == QRectF(QPointF(120, 2470), QPointF(1980, 2770))) {
                QCOMPARE(item.pen.widthF(), 3.0);
                ++thick;
            }
            if (box == QRectF(QPointF(400, 210), QPointF(1700, 310)))
                QCOMPARE(item.pen.widthF(), 1.0);
        }
    QCOMPARE(thick, 2);
}

void TstExplanation::criterionLinesArePrintedWhole()
{
    addCase(fixture(), documentCase());
    const auto page = drawn(7);
    const QString texts[] = {
        QStringLiteral(
            "入所者（利用者）本人又は他の入所者（利用者）等の生命又は身体が危険にさらされる可能性が著しく高い"),
        QStringLiteral("身体拘束その他の行動制限を行う以外に代替する看護・介護方法がない"),
        QStringLiteral("身体拘束その他の行動制限が一時的である"),
    };
    QList<double> sizes;
    for (const QString &text : texts) {
        const PageItem *item = findText(*page, text);
        QVERIFY2(item, qPrintable(text));
        // Lying within 240..1920 as a single item means the line was neither wrapped nor cut.
        QVERIFY(item->rect.left() >= 240 && item->rect.right() <= 1920);
        // pixelSize is in page units of 0.1 mm. 11 pt is about 38.8 units, since 38.8 × 72 / 254 ≈
        // 11.
        sizes << item->glyphs.first().rawFont().pixelSize();
    }
    // The long first line is set smaller; the others keep 11 pt (in 0.1 mm units).
    QCOMPARE(qRound(sizes.at(1) * 72 / 254), 11);
    QCOMPARE(sizes.at(2), sizes.at(1));
    QVERIFY(sizes.at(0) < sizes.at(1));
    // The smaller face must still be at least 9 pt, which is 31.75 units.
    QVERIFY(sizes.at(0) * 72 / 254 >= 9);
    QCOMPARE(
        qRound(findText(*page, QStringLiteral("拘束の必要な理由"))->glyphs.first().rawFont().pixelSize() * 72 / 254),
        11);
}

void TstExplanation::variants_data()
{
    QTest::addColumn<QString>("enddate");
    QTest::addColumn<int>("strtime");
    QTest::addColumn<int>("endtime");
    QTest::addColumn<QString>("facility"); // "-": no row
    QTest::addColumn<QString>("dname");
    QTest::addColumn<int>("patientDel");
    QTest::addColumn<QStringList>("startLine");
    QTest::addColumn<QStringList>("endLine");
    QTest::addColumn<QStringList>("staffLine");
    QTest::addColumn<QString>("name");

    const QStringList start{"2024", "年", "3", "月", "6", "日", "9", "時", "から"};
    const QStringList staff{"説明者", "看護 花子"};
    // An end date of 18991230 counts as no date, so only the units 年 月 日 まで print. An hour of -1
    // prints no hour at all, while 0 prints "0 時".
    QTest::newRow("no planned end") << "18991230" << 9 << -1 << "-"
                                    << "" << 0 << start << QStringList{"年", "月", "日", "まで"} << staff
                                    << "山田 花子　様";
    QTest::newRow("start at hour 0, no start hour at the end")
        << "20240401" << 0 << -1 << ""
        << "" << 0 << QStringList{"2024", "年", "3", "月", "6", "日", "0", "時", "から"}
        << QStringList{"2024", "年", "4", "月", "1", "日", "まで"} << staff << "山田 花子　様";
    QTest::newRow("no start hour") << "20240401" << -1 << 0 << "病院"
                                   << "" << 0 << QStringList{"2024", "年", "3", "月", "6", "日", "から"}
                                   << QStringList{"2024", "年", "4", "月", "1", "日", "0", "時", "まで"}
                                   << QStringList{"病院", "説明者", "看護 花子"} << "山田 花子　様";
    QTest::newRow("hours stored as NULL print as none")
        << "20240401" << kNullHour << kNullHour << ""
        << "" << 0 << QStringList{"2024", "年", "3", "月", "6", "日", "から"}
        << QStringList{"2024", "年", "4", "月", "1", "日", "まで"} << staff << "山田 花子　様";
    QTest::newRow("deleted patient") << "18991230" << 9 << -1 << "   "
                                     << "" << 1 << start << QStringList{"年", "月", "日", "まで"} << staff << "　様";
}

void TstExplanation::variants()
{
    QFETCH(QString, enddate);
    QFETCH(int, strtime);
    QFETCH(int, endtime);
    QFETCH(QString, facility);
    QFETCH(QString, dname);
    QFETCH(int, patientDel);
    DbConnection &c = fixture();
    // A deleted patient is also stored with act 0.
    addPatient(c, {.id = 100, .act = patientDel ? 0 : 1, .del = patientDel, .name = QStringLiteral("山田 花子")});
    if (facility != "-")
        setFacility(c, facility);
    Case k = documentCase();
    k.enddate = enddate;
    // Hours stay as given except for the sentinel, which becomes nullopt.
    k.strtime = strtime == kNullHour ? std::nullopt : std::optional(strtime);
    k.endtime = endtime == kNullHour ? std::nullopt : std::optional(endtime);
    k.dname = dname;
    addCase(c, k);
    const auto page = drawn(7);

    QTEST(textsInBand(*page, 1930, 2000, 590), "startLine");
    QTEST(textsInBand(*page, 2000, 2070, 590), "endLine");
    QTEST(textsInBand(*page, 2240, 2290), "staffLine");
    // dname is empty in every row, so the present-person line and its label must both be absent.
    QVERIFY(textsInBand(*page, 2310, 2360).isEmpty());
    QVERIFY(!findText(*page, QStringLiteral("同席者")));
    QFETCH(QString, name);
    // On failure, the message lists every text on the page joined by |.
    QVERIFY2(findText(*page, name), qPrintable(pageTexts(*page).join(u'|')));
}

void TstExplanation::longTextsStopAtTheirCells()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    Case k = documentCase();
    QStringList reasons;
    for (int i = 1; i <= 8; ++i)
        reasons << QStringLiteral("理由%1").arg(i);
    // CRLF separators make eight lines, one per reason.
    k.riyu = reasons.join(QStringLiteral("\r\n"));
    // One line longer than the cell is wide: it wraps onto further rows of 42.
    k.tokki = QString(60, QChar(u'状'));
    addCase(c, k);
    const auto page = drawn(7);

    // Rows of 42 from y 980: a row is printed when it starts by y 1210, so six are.
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(findText(*page, QStringLiteral("理由%1").arg(i))->rect.top(), 980.0 + 42 * (i - 1));
    QVERIFY(!findText(*page, QStringLiteral("理由7")));
    const QStringList notable = textsInBand(*page, 1690, 1930, 590);
    // Joining the pieces back to all 60 characters, with more than one piece, shows the text
    // wrapped without losing characters.
    QCOMPARE(notable.join(QString()), QString(60, QChar(u'状')));
    QVERIFY(notable.size() > 1);
}

void TstExplanation::missingCaseDrawsNothing()
{
    // Starting from true shows that DrawExplanationSheet actually sets false, rather than leaving
    // the flag unset.
    bool found = true;
    const auto page = drawn(99, &found);
    QVERIFY(!found);
    QVERIFY(page->isEmpty());
}

void TstExplanation::mainWindowPreviewsOnDefaultA4()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    addCase(c, documentCase());
    Case deleted = documentCase();
    deleted.kno = 8;
    deleted.delkbn = 1;
    addCase(c, deleted);
    // Two fake queues give "Lab" settings to choose from. The real list is restored with nullopt
    // after the opens.
    PrinterObject::setQueuesForTesting(QStringList{"Office", "Lab"});
    PreviewCapture capture;
    TFrmMain frm;
    // What the user chose in the last preview does not carry over.
    PrinterSettings chosen = PrinterObject::instance().defaultSettings("Lab");
    chosen.paperNumber = 8;
    chosen.landscape = true;
    PrinterObject::instance().setSettings(chosen);

    const auto &open = WindowOpeners().ExplanationDocument;
    QVERIFY(open);
    open(&frm, 7);
    open(&frm, 8); // deleted cases print as well
    // Case 99 does not exist, so it shows no preview. That gives two previews from three opens.
    open(&frm, 99);
    PrinterObject::setQueuesForTesting(std::nullopt);

    QCOMPARE(capture.shown().size(), 2);
    for (const CapturedPreview &shown : capture.shown()) {
        QCOMPARE(shown.title, QString("身体拘束に関する説明書"));
        QCOMPARE(shown.printer.paperNumber, 9);
        QVERIFY(!shown.printer.landscape);
        QCOMPARE(shown.printer.printerName, PrinterObject::instance().defaultPrinterName());
        QCOMPARE(shown.pages.size(), 1);
    }
    QVERIFY(findText(*capture.shown().at(1).pages.first(), QStringLiteral("管理№：8")));
    // Any busy cursor must be restored, including for the missing case.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void TstExplanation::databaseFailureReachesTheCaller()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    addCase(c, documentCase());
    PreviewCapture capture;
    TFrmMain frm;
    // Renaming the case table makes the drawing query throw.
    exec(c, QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT" RENAME TO "D_RESTRAINT_OLD")"));
    // The DbError must leave ShowExplanationDocument with nothing shown and no override cursor
    // left behind.
    QVERIFY_THROWS_EXCEPTION(DbError, ShowExplanationDocument(&frm, 7));
    QVERIFY(capture.shown().isEmpty());
    QCOMPARE(QApplication::overrideCursor(), nullptr);

    // The document was closed: the next one draws and shows.
    exec(c, QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINT_OLD" RENAME TO "D_RESTRAINT")"));
    ShowExplanationDocument(&frm, 7);
    QCOMPARE(capture.shown().size(), 1);
}

void TstExplanation::printedPdf()
{
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    setFacility(c, QStringLiteral("さくら病院"));
    addCase(c, documentCase());
    // An empty queue list, with onShow printing to a PDF file instead of displaying the preview.
    PrinterObject::setQueuesForTesting(QStringList{});
    const QString pdf = m_dir.filePath("explanation.pdf");
    PreviewCapture capture;
    // Printing happens inside the callback, while the preview is being shown.
    capture.onShow = [&](TCustomplPrev *prev) {
        PrinterObject::instance().setPdfOutputFile(pdf);
        prev->Print();
    };
    TFrmMain frm;
    ShowExplanationDocument(&frm, 7);
    PrinterObject::setQueuesForTesting(std::nullopt);

    const QList<PdfWord> words = pdfWords(pdf);
    // A tolerance of 0.5 mm, converted to points like every other position here.
    const double tolerance = mmToPt(0.5);
    const auto title = findPhrase(words, QStringLiteral("緊急やむを得ない身体拘束に関する説明書"));
    QVERIFY2(title, qPrintable(pdf));
    // 105 mm is the 1050 centre of the page check. Staff at 120 mm and 224 mm, and facility at 115
    // mm, are the 1200, 2240 and 1150 of fullSheet.
    QVERIFY(std::abs((title->xMin + title->xMax) / 2 - mmToPt(105)) <= tolerance);
    const auto staff = findPhrase(words, QStringLiteral("説明者"));
    QVERIFY(staff);
    QVERIFY(std::abs(staff->xMin - mmToPt(120)) <= tolerance);
    QVERIFY(std::abs(staff->yMin - mmToPt(224)) <= tolerance);
    const auto facility = findPhrase(words, QStringLiteral("さくら病院"));
    QVERIFY(facility);
    QVERIFY(std::abs(facility->xMax - mmToPt(115)) <= tolerance);
    // Criterion A in the printed face: whole, inside its frame.
    const auto criterion = findPhrase(
        words,
        QStringLiteral(
            "入所者（利用者）本人又は他の入所者（利用者）等の生命又は身体が危険にさらされる可能性が著しく高い"));
    QVERIFY(criterion);
    // 24..192 mm corresponds to the 240..1920 bound in criterionLinesArePrintedWhole.
    QVERIFY(criterion->xMin >= mmToPt(24) - tolerance && criterion->xMax <= mmToPt(192) + tolerance);
}

QTEST_MAIN(TstExplanation)
#include "tst_explanation.moc"
