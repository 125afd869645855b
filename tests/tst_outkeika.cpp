// The progress-record report: its selection window and kept options, which cases it takes,
// and the pages of both layouts.
#include "app/ShellOpeners.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/WakuLabel.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "reports/FrmOutKeikaU.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/RecordReportTest.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGlyphRun>
#include <QPushButton>
#include <QRawFont>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Inserts one row into the item master, with the group number in ITEMNO, the item number in
// ITEMRNO and DSPKBN fixed at 0. For example, addItem(c, 10, 20, "行動2") adds item 20 of group 10,
// which the record columns then reach as ITEM10_20.
void addItem(DbConnection &c, int group, int item, const QString &name)
{
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(INSERT INTO "OVO2"."M_ITEM" ("ITEMNO","ITEMRNO","ITEMNM","DSPKBN") VALUES (:G, :N, :NM, 0))"));
    q.setInteger(QStringLiteral("G"), group);
    q.setInteger(QStringLiteral("N"), item);
    q.setText(QStringLiteral("NM"), name);
    q.execSQL();
}

// Sets columns of a progress record, e.g. {"ITEM10_10", "1"}; texts are bound as texts.
void setRecord(DbConnection &c, int kno, int rno, const QList<QPair<QString, QString>> &values)
{
    // Each pair runs its own UPDATE against the row picked by KNO and RNO. The column name is
    // spliced into the SQL text because a name cannot be bound, while the value is always bound as
    // text.
    for (const auto &[column, value] : values) {
        DbQuery q(c);
        // A column counts as an item when it starts with ITEM and does not end with TEXT. So
        // "ITEM10_10" goes through CAST(:V AS integer), turning "1" into 1 on the server, while
        // "ITEM10TEXT", "MBTEXT" or "ETCTEXT1" keep the bound text as it is.
        const bool item = column.startsWith(QStringLiteral("ITEM")) && !column.endsWith(QStringLiteral("TEXT"));
        q.add(QStringLiteral(R"(UPDATE "OVO2"."D_SURVEY" SET "%1" = )").arg(column)
              + (item ? QStringLiteral("CAST(:V AS integer)") : QStringLiteral(":V"))
              + QStringLiteral(R"( WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
        q.setText(QStringLiteral("V"), value);
        q.setInteger(QStringLiteral("KNO"), kno);
        q.setInteger(QStringLiteral("RNO"), rno);
        q.execSQL();
    }
}

// Returns what findText returns, which is null when the text is not on the page. caseSelection
// uses it only as a yes/no test per page.
const PageItem *textIn(const PageImage &page, const QString &text)
{
    return findText(page, text);
}

// The texts on a page that start with prefix.
QStringList textsStarting(const PageImage &page, const QString &prefix)
{
    // Keeps the matches in the order pageTexts gives them; an empty prefix would match every text.
    QStringList out;
    for (const QString &t : pageTexts(page))
        if (t.startsWith(prefix))
            out << t;
    return out;
}

// True only for a horizontal line at exactly y that runs from x 120 to x 2020. The comparisons are
// exact, so a rule that is shorter, or off by a fraction, does not count.
bool hasFullLineAt(const PageImage &page, double y)
{
    for (const QLineF &line : pageLines(page))
        if (line.y1() == y && line.y2() == y && line.x1() == 120 && line.x2() == 2020)
            return true;
    return false;
}

} // namespace

// Each slot checks TFrmOutKeika from one side: the values shown on opening, the check boxes kept
// between openings, which cases reach the preview, the heading and record block of both layouts,
// page breaks, and the CSV file.
class TstOutKeika : public RecordReportTest {
    Q_OBJECT
public:
    TstOutKeika() : RecordReportTest(FillWindowOpeners) { }

private slots:
    void initTestCase();

    void openedPresets_data();
    void openedPresets();
    void optionsAreKeptBetweenOpenings();
    void caseSelection_data();
    void caseSelection();
    void caseHeading_data();
    void caseHeading();
    void recordBlock_data();
    void recordBlock();
    void tooLongItemLineShrinksToFivePoints();
    void longTextContinuesOnTheNextPage();
    void textUnderAHeadingJustAboveTheLimitMovesOn();
    void csvFile_data();
    void csvFile();
    void csvCancelledWritesNothing();

private:
    // Prints in the normal or the space-saving layout, answering Yes; the messages shown.
    [[nodiscard]] QStringList print(TFrmOutKeika &frm, bool eco = false);
};

// Seeds the rows shared by every slot. keepRowsAsBase runs last, so all rows added above are among
// the ones it keeps; rows added inside a slot come after it.
void TstOutKeika::initTestCase()
{
    WindowTestBase::initTestCase();
    DbConnection &c = fixture();
    // The two patients differ in sex and birth date, which caseHeading reads back as "女性"/"男性",
    // their ages and the era-style birth text.
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子"), .sex = 1, .birth = "19500415"});
    addPatient(c, {.id = 200, .name = QStringLiteral("佐藤 一郎"), .sex = 0, .birth = "19890110"});
    // 1 ended, with planned hours and end; 2 open without planned end or hours; 3 deleted.
    addCase(c,
            {.kno = 1,
             .id = 100,
             .strdate = "20240301",
             .strtime = 9,
             .enddate = "20240331",
             .endtime = 17,
             .enddtm = "202403201530"});
    // Case 2 has no end fields, which gives the open-ended window in openedPresets and the
    // start-only heading in caseHeading.
    addCase(c, {.kno = 2, .id = 200, .strdate = "20240305"});
    addCase(c, {.kno = 3, .id = 200, .strdate = "20240301", .delkbn = 1});
    // 4 of a patient without a row in the patient master.
    addCase(c, {.kno = 4, .id = 300, .strdate = "20240310"});
    // For n = 1..3 this adds items 10, 20 and 30 to each of groups 10, 20 and 30; for example n =
    // 2 gives "行動2" as item 20 of group 10. Groups 40 and 50 get item 10 only. No item 40 of group
    // 10 is added, and recordBlock relies on that.
    for (int n = 1; n <= 3; ++n) {
        addItem(c, 10, n * 10, QStringLiteral("行動%1").arg(n));
        addItem(c, 20, n * 10, QStringLiteral("行為%1").arg(n));
        addItem(c, 30, n * 10, QStringLiteral("拘束%1").arg(n));
    }
    addItem(c, 40, 10, QStringLiteral("センサー1"));
    addItem(c, 50, 10, QStringLiteral("日中"));
    database().keepRowsAsBase();
}

// Sets cbECO before every print, so the layout never depends on a value restored from the kept
// options.
QStringList TstOutKeika::print(TFrmOutKeika &frm, bool eco)
{
    child<QCheckBox>(&frm, "cbECO")->setChecked(eco);
    return RecordReportTest::print(frm);
}

void TstOutKeika::openedPresets_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");

    // This is the date the FixedClock returns. The menu opening (kno 0) and the deleted case 3
    // both fall back to it for both ends and to the all-patients label.
    const QDate today(2024, 2, 29); // where openedPresets sets the clock
    QTest::newRow("print menu") << 0 << ""
                                << "全患者対象" << today << today;
    // For case 1, "to" comes from the date part of enddtm (2024-03-20), not from enddate
    // (2024-03-31). Case 2, which has no end, gets 2100-12-31.
    QTest::newRow("ended case") << 1 << "100"
                                << "山田 花子" << QDate(2024, 3, 1) << QDate(2024, 3, 20);
    QTest::newRow("open end") << 2 << "200"
                              << "佐藤 一郎" << QDate(2024, 3, 5) << QDate(2100, 12, 31);
    QTest::newRow("deleted case") << 3 << ""
                                  << "全患者対象" << today << today;
}

void TstOutKeika::openedPresets()
{
    QFETCH(int, kno);
    // Pins the current date for the whole slot, so the fallback window of the "print menu" and
    // "deleted case" rows does not depend on the real day.
    const FixedClock clock(QDate(2024, 2, 29));
    // kno 0 goes through the menu opener, which takes no case number. Any other kno goes through
    // the opener that is given that case.
    const Presets shown = presetsOnOpening([kno] {
        if (kno == 0)
            WindowOpeners().ProgressReport(nullptr);
        else
            WindowOpeners().ProgressRecordReport(nullptr, kno);
    });
    QVERIFY(shown.opened);
    QTEST(shown.id, "id");
    QTEST(shown.name, "name");
    QTEST(shown.from, "from");
    QTEST(shown.to, "to");
    QCOMPARE(shown.caption, AppTitle);
}

void TstOutKeika::optionsAreKeptBetweenOpenings()
{
    // Each opening adds one string of 0s and 1s in the order cbEnd, cbOnlyrec, cbECO. For example,
    // "101" means cbEnd and cbECO are ticked.
    QStringList seen;
    const auto boxes = [&seen](QWidget *w) {
        QString ticks;
        for (const char *name : {"cbEnd", "cbOnlyrec", "cbECO"})
            ticks += child<QCheckBox>(w, name)->isChecked() ? u'1' : u'0';
        seen << ticks;
    };
    // No settings file yet: nothing ticked. Ticked on closing: ticked again from the other opener.
    whenModal([&](QWidget *w) {
        boxes(w);
        child<QCheckBox>(w, "cbEnd")->setChecked(true);
        child<QCheckBox>(w, "cbECO")->setChecked(true);
        w->close();
    });
    WindowOpeners().ProgressReport(nullptr);
    whenModal([&](QWidget *w) {
        boxes(w);
        child<QCheckBox>(w, "cbEnd")->setChecked(false);
        child<QCheckBox>(w, "cbOnlyrec")->setChecked(true);
        w->close();
    });
    // The second opening uses the case opener but still shows what the menu opening left: "101".
    // That opening unticks cbEnd and ticks cbOnlyrec, so the third shows "011".
    WindowOpeners().ProgressRecordReport(nullptr, 1);
    whenModal([&](QWidget *w) {
        boxes(w);
        w->close();
    });
    WindowOpeners().ProgressReport(nullptr);
    // A value other than 1 leaves its box unticked.
    WriteIniInteger(QStringLiteral("OUTKEIKA"), QStringLiteral("ONLY"), 2);
    whenModal([&](QWidget *w) {
        boxes(w);
        w->close();
    });
    WindowOpeners().ProgressReport(nullptr);
    QCOMPARE(seen, (QStringList{"000", "101", "011", "001"}));
}

void TstOutKeika::caseSelection_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("endedOnly");
    QTest::addColumn<int>("patient");
    QTest::addColumn<QStringList>("names"); // sorted

    const QDate from(2024, 3, 1), to(2024, 3, 31);
    QTest::newRow("all") << from << to << false << 0 << QStringList{"佐藤 一郎", "山田 花子"};
    QTest::newRow("ended only") << from << to << true << 0 << QStringList{"山田 花子"};
    QTest::newRow("one patient") << from << to << false << 200 << QStringList{"佐藤 一郎"};
    // Case 2's record in this week is deleted; the last minute of the end day counts.
    QTest::newRow("first week") << from << QDate(2024, 3, 7) << false << 0 << QStringList{"山田 花子"};
    QTest::newRow("nothing") << QDate(2024, 4, 1) << QDate(2024, 4, 30) << false << 0 << QStringList{};
}

void TstOutKeika::caseSelection()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(bool, endedOnly);
    QFETCH(int, patient);
    QFETCH(QStringList, names);
    DbConnection &c = fixture();
    // The last addRecord argument marks a record deleted when it is 1. Case 3 is deleted itself,
    // so in the "all" row the name "佐藤 一郎" appears once, from case 2. Case 4 has no record and is
    // never printed.
    addRecord(c, "D_SURVEY", 1, 1, "202403072359", 0);
    addRecord(c, "D_SURVEY", 2, 1, "202403061000", 1);
    addRecord(c, "D_SURVEY", 2, 2, "202403151000", 0);
    addRecord(c, "D_SURVEY", 3, 1, "202403101000", 0);
    // Opened without a case, so the selection comes only from the date window, cbEnd and the
    // patient number, where 0 means every patient.
    auto frm = window<TFrmOutKeika>(0, from, to);
    child<QCheckBox>(frm.get(), "cbEnd")->setChecked(endedOnly);
    child<TNumberEdit>(frm.get(), "nedtID")->setAsInteger(patient);
    const QStringList shown = print(*frm);
    // An empty expectation is the no-data path: the confirmation, then the notice, and no preview
    // at all.
    if (names.isEmpty()) {
        QCOMPARE(shown, (QStringList{"実行しますか？", "該当データはありませんでした。"}));
        QVERIFY(previews().isEmpty());
        return;
    }
    QCOMPARE(shown, QStringList{"実行しますか？"});
    QCOMPARE(previews().size(), 1);
    const CapturedPreview &doc = previews().first();
    QCOMPARE(doc.title, QString("身体拘束経過記録"));
    QStringList printed;
    for (const auto &page : doc.pages) {
        // Each page has to carry exactly one "1 頁". This means page numbers start again at 1 for
        // each case, and each case here fits on one page.
        QCOMPARE(textsStarting(*page, "1 頁"), QStringList{"1 頁"}); // every case from page 1
        for (const QString &name : {QStringLiteral("佐藤 一郎"), QStringLiteral("山田 花子")})
            if (textIn(*page, name))
                printed << name;
    }
    // Sorted because the check covers which cases are printed, not the order in which they come.
    printed.sort();
    QCOMPARE(printed, names);
}

void TstOutKeika::caseHeading_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<bool>("eco");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("ended, normal")
        << 1 << false
        << QStringList{
               "100", "山田 花子", "女性", "73", "(昭25.4.15生)", "2024/3/1 9時 ～ 2024/3/31 17時", "2024/3/20 15:30"};
    QTest::newRow("ended, space-saving")
        << 1 << true
        << QStringList{
               "100", "山田 花子", "女性", "73", "(昭25.4.15生)", "2024/3/1 9時 ～ 2024/3/31 17時", "2024/3/20 15:30"};
    QTest::newRow("open without planned end, normal")
        << 2 << false << QStringList{"200", "佐藤 一郎", "男性", "35", "(平1.1.10生)", "2024/3/5"};
    QTest::newRow("open without planned end, space-saving")
        << 2 << true << QStringList{"200", "佐藤 一郎", "男性", "35", "(平1.1.10生)", "2024/3/5 ～ "};
    QTest::newRow("patient missing, normal") << 4 << false << QStringList{"300", "2024/3/10"};
    QTest::newRow("patient missing, space-saving") << 4 << true << QStringList{"300", "2024/3/10 ～ "};
}

void TstOutKeika::caseHeading()
{
    QFETCH(int, kno);
    QFETCH(bool, eco);
    QFETCH(QStringList, texts);
    addRecord(fixture(), "D_SURVEY", kno, 1, "202403151000", 0);
    std::unique_ptr<TFrmOutKeika> frm;
    {
        // Opened with the case of a missing patient, the window says so and keeps the number.
        Dialogs::Script script;
        frm = window<TFrmOutKeika>(kno, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(script.texts(), kno == 4 ? QStringList{"存在しない患者番号です。"} : QStringList{});
    }
    QCOMPARE(print(*frm, eco), QStringList{"実行しますか？"});
    QCOMPARE(previews().size(), 1);
    const PageImage &page = *previews().first().pages.first();
    // The texts of the value cells, left to right, top row first.
    const int row2 = eco ? 200 : 210, bottom = eco ? 250 : 270;
    QStringList values;
    // The fixed label texts are dropped, so only the value cells remain. The eco layout of open
    // cases adds " ～ " after the start date where the normal layout shows the date alone.
    for (const PageItem *item : textsBetween(page, 150, bottom))
        if (!QStringList{"患者番号", "氏名", "性別", "年齢", "拘束開始及び解除の予定", "解除"}.contains(item->text))
            values << item->text;
    QCOMPARE(values, texts);
    QVERIFY(findText(page, "身体拘束経過記録"));
    QVERIFY(hasFullLineAt(page, row2));
    // The first record block starts under the heading.
    const double header = findText(page, "記録日時")->rect.top();
    // The first "記録日時" header must start within 310..370 in the normal layout, or within 280..330
    // in the space-saving one.
    QVERIFY(header >= (eco ? 280 : 310) && header < (eco ? 330 : 370));
}

void TstOutKeika::recordBlock_data()
{
    QTest::addColumn<bool>("eco");
    QTest::addColumn<bool>("remarks");
    QTest::addColumn<QStringList>("texts"); // from the record's header on

    // These are the texts of one record block in drawing order. The empty strings are blank note
    // lines, which neither expected list keeps. "記録者" appears as both label and value.
    const QStringList full{"記録日時",
                           "2024年3月15日 10:00",
                           "記録者",
                           "記録者",
                           "身体拘束",
                           "ｱｲｳ該当",
                           "心身の状況",
                           "経過記録",
                           "良好",
                           "患者の行動・症状",
                           "行動1/行動3/",
                           "転倒の恐れ",
                           "身体拘束の具体的な行為",
                           "行為2",
                           "実施される身体拘束",
                           "",
                           "",
                           "使用センサー",
                           "",
                           "",
                           "拘束時間帯",
                           "日中",
                           "",
                           "備考",
                           "",
                           ""};
    // The space-saving layout leaves out empty note lines and, with both remarks blank, the
    // remarks box.
    QStringList normal = full;
    // With empties removed, the normal layout still shows the remarks label, followed by
    // ETCTEXT1's two spaces drawn as they are.
    normal.removeAll(QString());
    normal << "  ";
    QTest::newRow("normal, blank remarks") << false << false << normal;
    QStringList eco = full;
    eco.removeAll(QString());
    // With blank remarks, the space-saving layout drops the remarks box and its label too. With
    // "メモ" in ETCTEXT1, the label and the text come back at the end.
    eco.removeAll(QStringLiteral("備考"));
    QTest::newRow("space-saving, no remarks") << true << false << eco;
    QStringList ecoRemarks = eco;
    ecoRemarks << "備考"
               << "メモ";
    QTest::newRow("space-saving, first remark") << true << true << ecoRemarks;
}

void TstOutKeika::recordBlock()
{
    QFETCH(bool, eco);
    QFETCH(bool, remarks);
    QFETCH(QStringList, texts);
    DbConnection &c = fixture();
    // Record 2 exists only so that a second "記録日時" header follows. Its top measures the height of
    // the first block.
    addRecord(c, "D_SURVEY", 1, 1, "202403151000", 0, QStringLiteral("良好"));
    addRecord(c, "D_SURVEY", 1, 2, "202403161000", 0);
    // Item 4 of group 10 has no master row: its name is empty, its "/" stays.
    setRecord(c, 1, 1,
              {{"ITEM10_10", "1"},
               {"ITEM10_30", "2"},
               {"ITEM10_40", "1"},
               {"ITEM10_20", "0"},
               {"ITEM20_20", "1"},
               {"ITEM50_10", "1"},
               {"ITEM10TEXT", "転倒の恐れ"},
               {"ETCTEXT1", remarks ? "メモ" : "  "}});
    addJogai(c, 1, "20240315", 2);
    auto frm = window<TFrmOutKeika>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm, eco), QStringList{"実行しますか？"});
    const PageImage &page = *previews().first().pages.first();
    // Starts at the same band top used in caseHeading, so the first text taken is the first
    // block's header.
    const QList<const PageItem *> block = textsBetween(page, eco ? 280 : 310, 3000);
    QStringList drawn;
    // Stops at the second header, so only the first block is compared.
    for (const PageItem *item : block) {
        if (item->text == QStringLiteral("記録日時") && !drawn.isEmpty())
            break;
        drawn << item->text;
    }
    QCOMPARE(drawn, texts);

    QList<double> headers;
    const PageItem *last = nullptr;
    // In the space-saving layout without remarks, the time-band box closes the block; otherwise
    // the remarks box does.
    const QString lastBox = eco && !remarks ? QStringLiteral("拘束時間帯") : QStringLiteral("備考");
    for (const PageItem *item : block) {
        if (item->text == QStringLiteral("記録日時"))
            headers << item->rect.top();
        if (item->text == lastBox && headers.size() == 1)
            last = item;
    }
    QCOMPARE(headers.size(), 2);
    QVERIFY(last);
    // Normal: 140 below the remarks box's top; space-saving: 20 below the last one-row box.
    QCOMPARE(headers.at(1) - last->rect.top(), eco ? 70.0 : 140.0);
}

void TstOutKeika::tooLongItemLineShrinksToFivePoints()
{
    DbConnection &c = fixture();
    // The long name goes in as item 20 of group 40. The short text in ITEM30TEXT gives the note
    // size at which unshrunk text is drawn.
    const QString longName(120, QChar(0x3042)); // 120 full-width letters, far over 1490 at 6 pt
    addItem(c, 40, 20, longName);
    addRecord(c, "D_SURVEY", 1, 1, "202403151000", 0);
    setRecord(c, 1, 1, {{"ITEM40_20", "1"}, {"ITEM30TEXT", "短い"}});
    auto frm = window<TFrmOutKeika>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const PageImage &page = *previews().first().pages.first();
    const PageItem *item = findText(page, longName);
    const PageItem *shortNote = findText(page, "短い");
    QVERIFY(item && shortNote);
    const double size = item->glyphs.first().rawFont().pixelSize();
    const double normal = shortNote->glyphs.first().rawFont().pixelSize();
    // Compares pixel sizes as a rounded tenfold ratio: 5 means the long line is drawn at about
    // half the short note's size.
    QCOMPARE(qRound(size * 10 / normal), 5);
    // The long line passes if it is clipped, or if its right edge stays at x 2015 or less.
    QVERIFY(!item->clip.isEmpty() || item->rect.right() <= 2015);
}

void TstOutKeika::longTextContinuesOnTheNextPage()
{
    // The progress text keeps 255 bytes: 100 one-letter lines run well past the page's foot.
    QStringList lines;
    // The digits 0 to 9 repeat 100 times; joined by 99 newlines they make 199 single-byte
    // characters, within the 255 the text keeps.
    for (int n = 0; n < 100; ++n)
        lines << QString::number(n % 10);
    addRecord(fixture(), "D_SURVEY", 1, 1, "202403151000", 0, lines.join(u'\n'));
    auto frm = window<TFrmOutKeika>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const auto &pages = previews().first().pages;
    // Exactly one page break. The second page carries "2 頁".
    QCOMPARE(pages.size(), 2);
    QVERIFY(findText(*pages.at(1), "2 頁"));
    // The flow goes on at the head of the next page, which gets no line there.
    const QList<const PageItem *> head = textsBetween(*pages.at(1), 150, 190);
    QVERIFY(!head.isEmpty());
    QCOMPARE(head.first()->text.size(), 1);
    QVERIFY(head.first()->text.at(0).isDigit());
    QVERIFY(!hasFullLineAt(*pages.at(1), 150));
    QVERIFY(!findText(*pages.at(1), "記録日時"));
    QVERIFY(findText(*pages.at(1), "患者の行動・症状"));
}

void TstOutKeika::textUnderAHeadingJustAboveTheLimitMovesOn()
{
    // Two empty blocks of 1140 put the third at 2590; its one-line state text ends at 2790,
    // so the progress heading passes its check (2790 <= 2820) and its text would start at 2850.
    DbConnection &c = fixture();
    // The first two records have no text, so their blocks are the empty 1140-high ones the comment
    // above counts on.
    addRecord(c, "D_SURVEY", 1, 1, "202403101000", 0);
    addRecord(c, "D_SURVEY", 1, 2, "202403111000", 0);
    addRecord(c, "D_SURVEY", 1, 3, "202403121000", 0, QStringLiteral("経過の本文"));
    setRecord(c, 1, 3, {{"MBTEXT", "状況の本文"}});
    auto frm = window<TFrmOutKeika>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const auto &pages = previews().first().pages;
    QCOMPARE(pages.size(), 2);
    const PageImage &first = *pages.at(0);
    const PageItem *heading = nullptr;
    // The progress heading is still drawn on page 1, between 2700 and 2820, right after the state
    // text.
    for (const PageItem *item : textsBetween(first, 2700, 2820))
        if (item->text == QStringLiteral("経過記録"))
            heading = item;
    QVERIFY(heading);
    QVERIFY(findText(first, "状況の本文"));
    // Nothing on page 1 may start at 2820 or lower, so the progress text has moved to page 2,
    // where it is the first text under the top band.
    for (const PageItem *item : textsBetween(first, 0, 3000))
        QVERIFY2(item->rect.top() < 2820, qPrintable(item->text));
    const QList<const PageItem *> head = textsBetween(*pages.at(1), 150, 190);
    QVERIFY(!head.isEmpty());
    QCOMPARE(head.first()->text, QStringLiteral("経過の本文"));
    QVERIFY(findText(*pages.at(1), "2 頁"));
    QVERIFY(!hasFullLineAt(*pages.at(1), 150));
}

void TstOutKeika::csvFile_data()
{
    QTest::addColumn<int>("patient");
    QTest::addColumn<bool>("endedOnly");
    QTest::addColumn<bool>("periodOnly");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("records"); // the data lines, by patient and case

    // The date window is written with zero-padded months and days, unlike the headings on the
    // printed page.
    const QString period = QStringLiteral(R"("記録日付",2024/03/01,"～",2024/03/31)");
    // Case 1's first record: texts cleaned or quoted as they are, items 1 and 3 of group 10,
    // item 2 of group 20, the master's item 5 of group 10 left out after the gap at 4.
    const QString first = QStringLiteral(
        R"(100,"山田 ""花子""",1,1,2024/03/15 10:00,"記録者","落ち着き 穏やか","経過 良好","〇",,"〇","転倒,""恐れ""",,"〇",,,,,"",,"",,"","メモ1","")");
    // Case 1's second record, dated 2024/04/02, lies outside the window. It is written only when
    // cbOnlyrec is not ticked.
    const QString outside =
        QStringLiteral(R"(100,"山田 ""花子""",1,2,2024/04/02 08:05,"記録者","","",,,,"",,,,,,,"",,"",,"","","")");
    // Case 2 has "〇" under "日中" with "日勤" as the time-band note. It drops out under cbEnd because
    // case 2 has no end.
    const QString second =
        QStringLiteral(R"(200,"佐藤 一郎",2,1,2024/03/16 09:00,"記録者","","",,,,"",,,,,,,"",,"","〇","日勤","","")");
    QTest::newRow("every patient, no box")
        << 0 << false << false << QStringList{QStringLiteral(R"("患者番号","全件対象")"), period}
        << QStringList{first, outside, second};
    // With patient 100, cbEnd and cbOnlyrec all set, only the first record is left. Each ticked
    // box adds its own line to the selection block.
    QTest::newRow("one patient, both boxes") << 100 << true << true
                                             << QStringList{QStringLiteral(R"("患者番号",100)"), period,
                                                            QStringLiteral(R"("拘束していないものは印刷しない")"),
                                                            QStringLiteral(R"("指定した期間の記録のみ印刷する")")}
                                             << QStringList{first};
}

void TstOutKeika::csvFile()
{
    QFETCH(int, patient);
    QFETCH(bool, endedOnly);
    QFETCH(bool, periodOnly);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, records);
    DbConnection &c = fixture();
    // Puts quotes into patient 100's name, so the CSV must show them doubled.
    exec(c, QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "NAME" = '山田 "花子"' WHERE "ID" = 100)"));
    // Item 50 of group 10 gets a master row and a tick, yet the heading stops at "行動3", so its
    // value is not written.
    addItem(c, 10, 50, QStringLiteral("行動5"));
    addRecord(c, "D_SURVEY", 1, 1, "202403151000", 0, QStringLiteral("経過\r\n良好"));
    setRecord(c, 1, 1,
              {{"MBTEXT", " 落ち着き,穏やか "},
               {"ITEM10_10", "1"},
               {"ITEM10_30", "2"},
               {"ITEM10_50", "1"},
               {"ITEM20_20", "1"},
               {"ITEM10TEXT", "転倒,\"恐れ\""},
               {"ETCTEXT1", "メモ1"}});
    addRecord(c, "D_SURVEY", 1, 2, "202404020805", 0);
    addRecord(c, "D_SURVEY", 2, 1, "202403160900", 0);
    setRecord(c, 2, 1, {{"ITEM50_10", "1"}, {"ITEM50TEXT", "日勤"}});

    auto frm = window<TFrmOutKeika>(0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    child<TNumberEdit>(frm.get(), "nedtID")->setAsInteger(patient);
    child<QCheckBox>(frm.get(), "cbEnd")->setChecked(endedOnly);
    child<QCheckBox>(frm.get(), "cbOnlyrec")->setChecked(periodOnly);
    QPushButton *button = child<QPushButton>(frm.get(), "bbtnCsv");
    QCOMPARE(button->text(), QStringLiteral("CSV出力"));
    QCOMPARE(button->toolTip(), QStringLiteral("CSV出力します。（F2）"));

    // The file goes in a temporary directory that is removed with dir. The file dialog script
    // answers with its path, and the message script answers yes to the confirmation.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keika.csv"));
    TFileDialog::Script files;
    files.answer(path);
    Dialogs::Script script;
    script.answer(true);
    button->click();
    // The CSV path shows the confirmation and then the completion notice, not the no-data notice,
    // and never opens a preview.
    QCOMPARE(script.texts(), (QStringList{"実行しますか？", "出力しました。"}));
    QCOMPARE(script.shown().last().caption, AppTitle);
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(files.shown().first().kind, TFileDialog::Save);
    // The suggested name ends in ".Csv", while the filter names "*.csv".
    QCOMPARE(files.shown().first().fileName, QStringLiteral("経過記録CSV.Csv"));
    QCOMPARE(files.shown().first().filter, QStringLiteral("経過記録CSV (*.csv)|*.csv"));
    QVERIFY(previews().isEmpty());

    const QString heading = QStringLiteral(
        R"("患者番号","患者氏名","管理番号","連番","記録日時","記録者","心身状況","経過記録",)"
        R"("行動1","行動2","行動3","患者の行動・症状その他、補足","行為1","行為2","行為3",)"
        R"("拘束1","拘束2","拘束3","実施される身体拘束その他、補足","センサー1","使用センサーその他、補足",)"
        R"("日中","拘束時間帯その他、補足","備考1","備考2")");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The selection lines, the heading and the data lines are compared byte for byte as CP932,
    // each ending in CRLF including the last. Any extra byte or a different encoding fails the
    // check.
    QCOMPARE(file.readAll(), Cp932::encode((selection + QStringList{heading} + records).join("\r\n") + "\r\n"));
}

void TstOutKeika::csvCancelledWritesNothing()
{
    addRecord(fixture(), "D_SURVEY", 1, 1, "202403151000", 0);
    auto frm = window<TFrmOutKeika>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // A file script with no answer means the save dialog is cancelled. Only the confirmation is
    // shown, with no completion notice.
    TFileDialog::Script files; // no answer: cancelled
    Dialogs::Script script;
    script.answer(true);
    child<QPushButton>(frm.get(), "bbtnCsv")->click();
    QCOMPARE(files.shown().size(), 1);
    QCOMPARE(script.texts(), QStringList{"実行しますか？"});

    // Nothing in the period: the no-data notice and no dialog.
    frm = window<TFrmOutKeika>(1, QDate(2024, 5, 1), QDate(2024, 5, 31));
    script.clear();
    script.answer(true);
    child<QPushButton>(frm.get(), "bbtnCsv")->click();
    QCOMPARE(script.texts(), (QStringList{"実行しますか？", "該当データはありませんでした。"}));
    QCOMPARE(files.shown().size(), 1);
}

// QTEST_MAIN supplies main for this test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TstOutKeika)
#include "tst_outkeika.moc"
