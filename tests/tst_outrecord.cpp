// The review-record report: its selection window, which cases and records it takes, and the
// pages it draws.
#include "app/ShellOpeners.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/WakuLabel.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/KovoApplication.h"
#include "reports/FrmOutRecordU.h"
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
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace RecordFixture;

namespace {

// DTM as "yyyymmddhhnn".
void addRecord(DbConnection &c, int kno, int rno, const QString &dtm, const QString &kento = QStringLiteral("観察"),
               const QString &member = QStringLiteral("参加者"), const QString &tanto = QStringLiteral("記録者"),
               int delkbn = 0)
{
    // Inserts one row into the record table. DTM is read with the pattern YYYYMMDDHH24MI, so
    // "202403072359" becomes 23:59 on 2024-03-07. The three text columns get non-empty defaults,
    // so a record draws text unless the caller passes empty strings. A delkbn of 1 gives a deleted
    // record, which the tests expect never to be printed. INSID is always 'test' and INSDTM is the
    // server's current time.
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(INSERT INTO "OVO2"."D_RESTRAINTREC" ("KNO","RNO","DTM","KENTO","MEMBER","RECTANTO","DELKBN","INSID","INSDTM"))"));
    q.add(QStringLiteral(
        " VALUES (:KNO, :RNO, TO_TIMESTAMP(:DTM,'YYYYMMDDHH24MI'), :KENTO, :MEMBER, :TANTO, :DEL, 'test', CURRENT_TIMESTAMP(0))"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setText(QStringLiteral("DTM"), dtm);
    q.setText(QStringLiteral("KENTO"), kento);
    q.setText(QStringLiteral("MEMBER"), member);
    q.setText(QStringLiteral("TANTO"), tanto);
    q.setInteger(QStringLiteral("DEL"), delkbn);
    q.execSQL();
}

// The case number that heads each page ("" on a continuation page) with the page number.
QStringList pageHeads(const CapturedPreview &shown)
{
    QStringList out;
    for (const auto &page : shown.pages) {
        QString head;
        QString number;
        for (const QString &text : pageTexts(*page)) {
            // The prefix "管理№：" is four characters long, so mid(4) keeps only the case number.
            // Example: "管理№：12" gives "12". If several texts match, the last one wins; a page with
            // neither text yields "/".
            if (text.startsWith(QStringLiteral("管理№：")))
                head = text.mid(4);
            if (text.endsWith(QStringLiteral(" 頁")))
                number = text;
        }
        // Example: the first page of case 1 gives "1/1 頁", and its continuation page gives "/2 頁".
        out << head + u'/' + number;
    }
    return out;
}

// The texts of the date column (x 130..320) between y1 and y2, top to bottom.
QStringList dateColumn(const PageImage &page, double y1, double y2)
{
    QList<const PageItem *> items;
    // The left edge must fall in [130, 320) and the top in [y1, y2). Items are matched by the
    // rectangle of each text, so a date and its time line count as separate entries.
    for (const PageItem &item : page.items())
        if (item.kind == PageItem::Text && item.rect.left() >= 130 && item.rect.left() < 320 && item.rect.top() >= y1
            && item.rect.top() < y2)
            items << &item;
    // The sort is stable, so texts with the same top keep their drawing order. The result pairs
    // each text with its top, e.g. "2024/3/3@700", so one comparison checks both content and
    // placement.
    std::stable_sort(items.begin(), items.end(),
                     [](const PageItem *a, const PageItem *b) { return a->rect.top() < b->rect.top(); });
    QStringList out;
    for (const PageItem *item : items)
        out << QStringLiteral("%1@%2").arg(item->text).arg(item->rect.top());
    return out;
}

// The y of every full-width horizontal line of a page.
QList<double> rowLines(const PageImage &page)
{
    QList<double> out;
    // The comparison is exact, so only horizontal lines running exactly from x 120 to x 1980
    // count. Column lines and shorter rules are left out; what remains are the tops and feet of
    // the record rows.
    for (const QLineF &line : pageLines(page))
        if (line.y1() == line.y2() && line.x1() == 120 && line.x2() == 1980)
            out << line.y1();
    return out;
}

} // namespace

// Each slot builds its rows with fixture(), opens the report with window<>, answers its question
// through print() and inspects what dialogs() and previews() captured.
class TstOutRecord : public RecordReportTest {
    Q_OBJECT
public:
    TstOutRecord() : RecordReportTest(FillWindowOpeners) { }

private slots:
    void initTestCase();

    void openedPresets_data();
    void openedPresets();
    void unknownPatientNumber();
    void answeringNoLoadsNothing();
    void caseSelection_data();
    void caseSelection();
    void recordsOfASelectedCase_data();
    void recordsOfASelectedCase();
    void dateColumnMarks();
    void rowsGrowAndKeepTheirMinimum();
    void longRecordContinuesOnTheNextPage();
    void pageBreakBetweenRows();
};

void TstOutRecord::initTestCase()
{
    // Font substitution must come before any page is drawn, because the asserted text positions
    // and line wraps depend on text measurement.
    WindowTestBase::initTestCase();
    // Measured in the faces the program prints with.
    KovoApplication::installFontSubstitutions();
    DbConnection &c = fixture();
    // Patient 100 has an inactive first row and a current second row. openedPresets expects the
    // second row's name for cases 1 and 3.
    addPatient(c, {.id = 100, .act = 0, .name = QStringLiteral("旧姓 花子")});
    addPatient(c, {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子")});
    addPatient(c, {.id = 200, .name = QStringLiteral("佐藤 一郎")});
    // Patient 300's only row is inactive and deleted. unknownPatientNumber relies on this to get
    // its warning, and case 5 relies on it to print a heading with no name.
    addPatient(c, {.id = 300, .act = 0, .del = 1, .name = QStringLiteral("削除 患者")});
    // 1 ended on 2024/3/20, 2 open with a planned end, 3 open without one, 4 deleted,
    // 5 ended, of a patient without a current row; an ended case ends at 15:30.
    addCase(c, {.kno = 1, .id = 100, .strdate = "20240301", .enddtm = "202403201530"});
    addCase(c, {.kno = 2, .id = 200, .strdate = "20240305", .enddate = "20240410"});
    addCase(c, {.kno = 3, .id = 100, .strdate = "20240310"});
    addCase(c, {.kno = 4, .id = 200, .strdate = "20240301", .delkbn = 1});
    addCase(c, {.kno = 5, .id = 300, .strdate = "20240301", .enddtm = "202403151530"});
    // Several tests reuse the same case and record numbers (case 1, record 1 among them), and each
    // expects to see only its own records. So they depend on starting from the patients and cases
    // set up here.
    database().keepRowsAsBase();
}

void TstOutRecord::openedPresets_data()
{
    // Expected presets per opener. The print-menu path (kno 0) and a deleted case both give an
    // empty number, the all-patients label and today for both dates. An ended case runs from its
    // start to the date of its end timestamp, so 15:30 is dropped. A planned end is used as is. An
    // open case without one runs to 2100-12-31.
    QTest::addColumn<int>("kno");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");

    // This is a leap day, so an off-by-one in the preset date would show up as an invalid or
    // shifted date.
    const QDate today(2024, 2, 29); // where openedPresets sets the clock
    QTest::newRow("print menu") << 0 << ""
                                << "全患者対象" << today << today;
    QTest::newRow("ended case") << 1 << "100"
                                << "山田 花子" << QDate(2024, 3, 1) << QDate(2024, 3, 20);
    QTest::newRow("planned end") << 2 << "200"
                                 << "佐藤 一郎" << QDate(2024, 3, 5) << QDate(2024, 4, 10);
    QTest::newRow("open end") << 3 << "100"
                              << "山田 花子" << QDate(2024, 3, 10) << QDate(2100, 12, 31);
    QTest::newRow("deleted case presets nothing") << 4 << ""
                                                  << "全患者対象" << today << today;
}

void TstOutRecord::openedPresets()
{
    QFETCH(int, kno);
    // The clock stays fixed for the whole slot, so the today rows of the data table match whatever
    // the window reads while opening.
    const FixedClock clock(QDate(2024, 2, 29));
    QVERIFY(WindowOpeners().ReviewReport && WindowOpeners().ReviewRecordReport);
    // The print menu opens it without a case, the record list with its case.
    const Presets shown = presetsOnOpening([kno] {
        // kno 0 goes through the print-menu opener without a case; any other value goes through
        // the record-list opener with that case.
        if (kno == 0)
            WindowOpeners().ReviewReport(nullptr);
        else
            WindowOpeners().ReviewRecordReport(nullptr, kno);
    });
    QVERIFY(shown.opened);
    QTEST(shown.id, "id");
    QTEST(shown.name, "name");
    QTEST(shown.from, "from");
    QTEST(shown.to, "to");
    // Opening must leave the focus on the From date, whichever opener was used.
    QVERIFY(shown.focusOnFrom);
    QCOMPARE(shown.caption, AppTitle);
}

void TstOutRecord::unknownPatientNumber()
{
    // A record of case 1 exists, so the empty result that follows comes from the patient filter
    // alone: patient 300's case 5 has no record here.
    addRecord(fixture(), 1, 1, "202403051000");
    auto frm = window<TFrmOutRecord>(0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    auto *id = child<TNumberEdit>(frm.get(), "nedtID");
    // A patient whose only row is deleted is unknown here.
    id->setAsInteger(300);
    // Emitting exited starts the same lookup that leaving the field does.
    emit id->exited();
    QCOMPARE(dialogs().texts(), QStringList{"存在しない患者番号です。"});
    QCOMPARE(dialogs().shown().first().caption, AppTitle);
    QCOMPARE(dialogs().shown().first().icon, Dialogs::Icon::Warning);
    // An unknown number clears the name label but leaves the typed number in place.
    QCOMPARE(child<TWakuLabel>(frm.get(), "lblKNJNM")->text(), QString());
    QCOMPARE(id->asInteger(), 300);
    // Printing still runs with the unknown number and finds nothing, so the question is followed
    // by the no-data notice and no preview opens.
    QCOMPARE(print(*frm), (QStringList{"実行しますか？", "該当データはありませんでした。"}));
    QVERIFY(previews().isEmpty());

    // The dialog log is cleared so that the next check only sees what a known number shows: no
    // dialog, and the current name of patient 200.
    dialogs().clear();
    id->setAsInteger(200);
    emit id->exited();
    QVERIFY(dialogs().shown().isEmpty());
    QCOMPARE(child<TWakuLabel>(frm.get(), "lblKNJNM")->text(), QString("佐藤 一郎"));
}

void TstOutRecord::answeringNoLoadsNothing()
{
    addRecord(fixture(), 1, 1, "202403051000");
    auto frm = window<TFrmOutRecord>(0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Answering no to the question stops the print. The question is the only dialog, and no
    // preview opens even though a record of the period exists.
    QCOMPARE(print(*frm, false), QStringList{"実行しますか？"});
    QCOMPARE(dialogs().shown().first().icon, Dialogs::Icon::Information);
    QVERIFY(previews().isEmpty());
}

void TstOutRecord::caseSelection_data()
{
    // The case lists are sorted because caseSelection sorts the page heads before comparing, since
    // the server's case order is not fixed.
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<bool>("endedOnly");
    QTest::addColumn<int>("patient");
    QTest::addColumn<QStringList>("cases"); // sorted

    const QDate from(2024, 3, 1), to(2024, 3, 31);
    // Case 1 (3/1), case 2 (3/7 23:59), case 3 (3/20; its 3/5 record is deleted) and case 5 (3/10)
    // qualify. Case 4 is a deleted case.
    QTest::newRow("all in March") << from << to << false << 0 << QStringList{"1", "2", "3", "5"};
    // Case 3's only record in the period is deleted; case 2's record is at 23:59 of the last day.
    QTest::newRow("first week") << from << QDate(2024, 3, 7) << false << 0 << QStringList{"1", "2"};
    // No record falls on 3/8, so nothing is selected, even though case 2's last March record is
    // only a minute before that day.
    QTest::newRow("day after the last minute") << QDate(2024, 3, 8) << QDate(2024, 3, 8) << false << 0 << QStringList{};
    // Only cases 1 and 5 have an end timestamp, so only they remain when the ended box is checked.
    QTest::newRow("ended only") << from << to << true << 0 << QStringList{"1", "5"};
    // Patient 100 owns cases 1 and 3; number 0 is used elsewhere in the table for no patient
    // condition.
    QTest::newRow("one patient") << from << to << false << 100 << QStringList{"1", "3"};
    // Only case 2 has a record in April, at 09:00 on 4/2.
    QTest::newRow("April") << QDate(2024, 4, 1) << QDate(2024, 4, 30) << false << 0 << QStringList{"2"};
}

void TstOutRecord::caseSelection()
{
    DbConnection &c = fixture();
    // One record set serves every data row. Case 3 has a deleted record inside the first week and
    // a live one on 3/20; case 4 is a deleted case with a live record.
    addRecord(c, 1, 1, "202403011000");
    addRecord(c, 2, 1, "202403072359");
    addRecord(c, 2, 2, "202404020900");
    addRecord(c, 3, 1, "202403050800", "消した記録", "", "", 1);
    addRecord(c, 3, 2, "202403200800");
    addRecord(c, 4, 1, "202403051000"); // deleted case
    addRecord(c, 5, 1, "202403100000");

    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, cases);
    auto frm = window<TFrmOutRecord>(0, from, to);
    QFETCH(bool, endedOnly);
    QFETCH(int, patient);
    // Both filters are set after the window opens. Patient 0 puts no patient condition on the
    // selection, as the "all in March" row shows.
    child<QCheckBox>(frm.get(), "cbEnd")->setChecked(endedOnly);
    child<TNumberEdit>(frm.get(), "nedtID")->setAsInteger(patient);
    const QStringList texts = print(*frm);
    // An empty expected list means the question is followed by the no-data notice and no preview
    // opens.
    if (cases.isEmpty()) {
        QCOMPARE(texts, (QStringList{"実行しますか？", "該当データはありませんでした。"}));
        QVERIFY(previews().isEmpty());
        return;
    }
    QCOMPARE(texts, QStringList{"実行しますか？"});
    QCOMPARE(previews().size(), 1);
    const CapturedPreview &shown = previews().first();
    QCOMPARE(shown.title, QString("経過観察・再検討記録"));
    // The report prints portrait on paper number 9.
    QCOMPARE(shown.printer.paperNumber, 9);
    QVERIFY(!shown.printer.landscape);
    // One page per case here, each numbered 1.
    QStringList heads = pageHeads(shown);
    // Each selected case starts on its own page numbered 1, so after sorting the heads match
    // "kno/1 頁" for each expected case.
    heads.sort();
    QStringList expected;
    for (const QString &kno : cases)
        expected << kno + QStringLiteral("/1 頁");
    QCOMPARE(heads, expected);
}

void TstOutRecord::recordsOfASelectedCase_data()
{
    // With cbOnlyrec off, every live record of a selected case is printed, including the 4/2
    // record outside the 3/1–3/7 window. With it on, only the records inside the window are
    // printed. The deleted 3/8 record never is.
    QTest::addColumn<bool>("onlyPeriod");
    QTest::addColumn<QStringList>("dates");
    QTest::newRow("every record of the case") << false << QStringList{"2024/3/7", "2024/4/2"};
    QTest::newRow("records of the period") << true << QStringList{"2024/3/7"};
}

void TstOutRecord::recordsOfASelectedCase()
{
    DbConnection &c = fixture();
    // The records are inserted out of order. The expected dates are in date order, which here is
    // also record-number order.
    addRecord(c, 2, 2, "202404020900");
    addRecord(c, 2, 1, "202403072359");
    addRecord(c, 2, 3, "202403080900", "消", "", "", 1);
    QFETCH(bool, onlyPeriod);
    // The window covers 3/1 to 3/7, so case 2 is selected only through its 23:59 record on the
    // last day.
    auto frm = window<TFrmOutRecord>(0, QDate(2024, 3, 1), QDate(2024, 3, 7));
    child<QCheckBox>(frm.get(), "cbOnlyrec")->setChecked(onlyPeriod);
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    QCOMPARE(previews().size(), 1);
    const PageImage &page = *previews().first().pages.first();
    QStringList dates;
    // Only texts starting with "2024/" are dates, so time lines and other cells are ignored.
    for (const QString &text : pageTexts(page))
        if (text.startsWith(QStringLiteral("2024/")))
            dates << text;
    QTEST(dates, "dates");
    // The heading carries the current name of patient 200 followed by " 様".
    QVERIFY(findText(page, QStringLiteral("佐藤 一郎 様")));
}

void TstOutRecord::dateColumnMarks()
{
    DbConnection &c = fixture();
    addRecord(c, 1, 1, "202403020000");
    addRecord(c, 1, 2, "202403031015");
    addJogai(c, 1, "20240303", 2);
    addSantei(c, 100, "20240303", 1);
    addRecord(c, 1, 3, "202403040800");
    addJogai(c, 1, "20240304", 1);
    addSantei(c, 100, "20240304", 0);
    addRecord(c, 5, 1, "202403050930");
    auto frm = window<TFrmOutRecord>(0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Only ended cases 1 and 5 remain, one page each. Their order comes from the server, so each
    // page is identified by its heading.
    child<QCheckBox>(frm.get(), "cbEnd")->setChecked(true);
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    QCOMPARE(previews().size(), 1);
    const CapturedPreview &shown = previews().first();
    QCOMPARE(shown.pages.size(), 2);
    const PageImage &first = *shown.pages.at(0);
    const PageImage &second = *shown.pages.at(1);
    // The heading of the case: its number, title, patient and column heads.
    const PageImage &ofCase1 = findText(first, QStringLiteral("管理№：1")) ? first : second;
    // The full report title, the patient line and all four column heads must appear on the first
    // page of a case.
    QVERIFY(findText(ofCase1, QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録")));
    QVERIFY(findText(ofCase1, QStringLiteral("山田 花子 様")));
    for (const char *head : {"日時", "日々の心身の状態等の観察・再検討結果", "カンファレンス参加者", "記録者"})
        QVERIFY(findText(ofCase1, QString::fromUtf8(head)));
    // The participants' head fits its cell between the lines at 1340 and 1740.
    const PageItem *participants = findText(ofCase1, QStringLiteral("カンファレンス参加者"));
    QVERIFY(participants->rect.left() >= 1340 && participants->rect.right() <= 1740);
    // Rows start at 500 and keep a minimum height of 200: 500, 700, 900. Within a row the lines
    // are 40 apart, e.g. the 3/3 row has its date at 700, time at 740, and marks at 820 and 860.
    QCOMPARE(dateColumn(ofCase1, 500, 1200),
             (QStringList{"2024/3/2@500", "2024/3/3@700", "10:15@740", "(ｱｲｳ該当)@820", "(除外算定)@860",
                          "2024/3/4@900", "08:00@940", "(拘束なし)@980"}));
    // A patient without a current row: the heading keeps only " 様".
    const PageImage &ofCase5 = &ofCase1 == &first ? second : first;
    QVERIFY(findText(ofCase5, QStringLiteral(" 様")));
    // The 09:30 record of case 5 gets both its date and its time line.
    QCOMPARE(dateColumn(ofCase5, 500, 1200), (QStringList{"2024/3/5@500", "09:30@540"}));
}

void TstOutRecord::rowsGrowAndKeepTheirMinimum()
{
    DbConnection &c = fixture();
    // Record 1 is blank in all three columns, so its row keeps the 200 minimum: 500 to 700.
    addRecord(c, 1, 1, "202403021000", "", "", "");
    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << QStringLiteral("観察%1").arg(i);
    // Lines are split at CRLF. Eight observation lines need 8 × 40 = 320 and beat the two
    // participant lines, so this row runs from 700 to 1020.
    addRecord(c, 1, 2, "202403031000", eight.join(QStringLiteral("\r\n")), QStringLiteral("一\r\n二"), "");
    // The tallest of the three columns sets the row.
    addRecord(c, 1, 3, "202403041000", "", "", QString(40, QChar(u'記')));
    auto frm = window<TFrmOutRecord>(1, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const PageImage &page = *previews().first().pages.first();
    // The recorder text is wrapped into lines made only of 記, and counting them gives the number
    // of lines the wrap produced.
    const int recorderRows = int(pageTexts(page).filter(QRegularExpression(QStringLiteral("^記+$"))).size());
    // The wrap must need more than five lines of 40, otherwise the row would stay at 200 and the
    // check below would not test growth.
    QVERIFY(recorderRows * 40 > 200);
    // Four row lines: the top at 500 and the feet of the three rows. The last foot is 1020 plus 40
    // per wrapped recorder line.
    QCOMPARE(rowLines(page), (QList<double>{500, 700, 1020, 1020.0 + 40 * recorderRows}));
    // The eighth observation line sits 7 × 40 below the row top of 700, i.e. at 980.
    QCOMPARE(findText(page, QStringLiteral("観察8"))->rect.top(), 700.0 + 7 * 40);
    // Participants start at the row top of 700, so the second participant line is at 740.
    QCOMPARE(findText(page, QStringLiteral("二"))->rect.top(), 740.0);
}

void TstOutRecord::longRecordContinuesOnTheNextPage()
{
    DbConnection &c = fixture();
    QStringList lines;
    for (int i = 1; i <= 70; ++i)
        lines << QStringLiteral("行%1").arg(i);
    // 70 lines at 40 each cannot fit on the first page, so this record is broken across pages.
    addRecord(c, 1, 1, "202403051000", lines.join(QStringLiteral("\r\n")));
    // Record 2 is empty in its text columns apart from the defaults, and fits in the 200 minimum.
    addRecord(c, 1, 2, "202403060000");
    // Case 2 is added only to check that the next case starts on a page of its own.
    addRecord(c, 2, 1, "202403070900");
    auto frm = window<TFrmOutRecord>(0, QDate(2024, 3, 1), QDate(2024, 3, 31));
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const CapturedPreview &shown = previews().first();
    QStringList heads = pageHeads(shown);
    // Cases come in the server's order; each starts on a page of its own numbered 1.
    if (heads.first().startsWith(u'2'))
        heads.move(0, 2);
    // Example: if case 2 comes first, its head "2/1 頁" is moved to the end, so the same list is
    // compared for either server order.
    QCOMPARE(heads, (QStringList{"1/1 頁", "/2 頁", "2/1 頁"}));
    // Each page is looked up by its head, since the page order depends on the order of the cases.
    const auto page = [&](const QString &head) { return shown.pages.at(pageHeads(shown).indexOf(head)); };
    const PageImage &first = *page("1/1 頁");
    const PageImage &next = *page("/2 頁");
    // Rows of 40 start from 500 up to 2700 (56 lines); the rest goes on at 200.
    QCOMPARE(findText(first, QStringLiteral("行56"))->rect.top(), 2700.0);
    QVERIFY(!findText(first, QStringLiteral("行57")));
    QCOMPARE(findText(next, QStringLiteral("行57"))->rect.top(), 200.0);
    // The broken row has no closing line on the first page, only its top at 500.
    QCOMPARE(rowLines(first), QList<double>{500});
    // The continuation has no top line at 200. Its foot at 760 becomes the top of record 2, which
    // ends at 960.
    QCOMPARE(rowLines(next), (QList<double>{760, 960}));
    // The broken record's date is not repeated on the continuation page; only record 2's date
    // appears, at 760.
    QCOMPARE(dateColumn(next, 0, 3000), QStringList{"2024/3/6@760"});
    // A continuation page carries no column heads.
    QVERIFY(!findText(next, QStringLiteral("日時")));
    // The column lines of the broken row reach the foot of the flowed text on both pages.
    QVERIFY(pageLines(first).contains(QLineF(1340, 500, 1340, 2740)));
    QVERIFY(pageLines(next).contains(QLineF(1340, 200, 1340, 760)));
}

void TstOutRecord::pageBreakBetweenRows()
{
    DbConnection &c = fixture();
    // The day is padded to two digits, giving "202403011000" to "202403131000"; 13 blank records,
    // each 200 high.
    for (int i = 1; i <= 13; ++i)
        addRecord(c, 1, i, QStringLiteral("202403%1").arg(i, 2, 10, QChar(u'0')) + QStringLiteral("1000"), "", "", "");
    // Only the case number is passed here, with no period.
    auto frm = window<TFrmOutRecord>(1);
    QCOMPARE(print(*frm), QStringList{"実行しますか？"});
    const CapturedPreview &shown = previews().first();
    QCOMPARE(pageHeads(shown), (QStringList{"1/1 頁", "/2 頁"}));
    // Twelve rows fit on the first page: the top at 500 and feet from 700 to 2900.
    QList<double> firstLines{500};
    for (int i = 1; i <= 12; ++i)
        firstLines << 500 + 200 * i;
    QCOMPARE(rowLines(*shown.pages.at(0)), firstLines);
    // The thirteenth row starts the second page at 200 and ends at 400.
    QCOMPARE(rowLines(*shown.pages.at(1)), (QList<double>{200, 400}));
    QCOMPARE(dateColumn(*shown.pages.at(1), 0, 3000), (QStringList{"2024/3/13@200", "10:00@240"}));
}

QTEST_MAIN(TstOutRecord)
#include "tst_outrecord.moc"
