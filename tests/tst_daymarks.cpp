/*
 * Tests the per-day marks on restraint records and the helpers around record entry: listing a
 * case's records in the review and progress tables with their exclusion and fee-day marks, the
 * one-day lookups, label text and visibility, report flags, the case header, checks on an entered
 * date and time, numbering, and deleting. initTestCase fills one fixture with patients, cases,
 * exclusion days, fee days and records in both tables, then keeps those rows as the base.
 * Questions and messages go through Dialogs::Script, which supplies the scripted answers and
 * records each dialog, so tests can compare texts, captions and buttons.
 */
#include "cases/DayMarks.h"
#include "cases/RecordCommon.h"
#include "components/controls/plDateEdit.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"

#include "tests/support/WindowTestBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace RecordFixture;

namespace {

// TRecordTable::Review reads kRecTable and Progress reads kSurveyTable, as nextRecordNo and
// deleting show by writing to one table and reading through the enum.
const QString kRecTable = QStringLiteral("D_RESTRAINTREC");
const QString kSurveyTable = QStringLiteral("D_SURVEY");

// One listed row: RNO, DTMC and the four marks, joined by "|".
QStringList listRows(DbConnection &c, TRecordTable table, int kno, bool withDeleted)
{
    // ReadRecordList does the query; this helper only flattens each row so a test can compare
    // whole rows as strings, with an empty cell wherever a mark is absent.
    const RecordSet list = ReadRecordList(c, table, kno, withDeleted);
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        for (const char *f : {"RNO", "DTMC", "JOGAIMK", "NODAYMK", "JRIYU1MK", "JRIYU2MK"})
            cells << list.field(row, QString::fromLatin1(f)).asString();
        rows << cells.join(u'|');
    }
    return rows;
}

// The expression is pasted into the SQL text, so callers pass quoted column names or whole
// expressions, while KNO and RNO go in as bound parameters.
QString recordValue(DbConnection &c, int kno, int rno, const QString &expression)
{
    DbQuery q(c);
    q.add(QStringLiteral("SELECT ") + expression
          + QStringLiteral(R"( AS V FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.open();
    return q.field(QStringLiteral("V")).asString();
}

} // namespace

class TstDayMarks : public WindowTestBase {
    Q_OBJECT
public:
    TstDayMarks() : WindowTestBase(TestDatabase::Content::Tables) { }

private slots:
    void initTestCase();

    void listMarks_data();
    void listMarks();
    void entryLookups_data();
    void entryLookups();
    void markLabels_data();
    void markLabels();
    void reportFlags_data();
    void reportFlags();

    void caseHeader_data();
    void caseHeader();
    void recordDateQuestions_data();
    void recordDateQuestions();
    void recordDtmText_data();
    void recordDtmText();
    void nextRecordNo();
    void deleting_data();
    void deleting();
    void deleteFailureIsReported();
};

void TstDayMarks::initTestCase()
{
    WindowTestBase::initTestCase();
    DbConnection &c = fixture();
    // Patient 100 has a row with act 0 and a current row; the header tests expect the current
    // row's name. Patient 200's only row is deleted, so its cases show no name.
    addPatient(c, {.id = 100, .act = 0, .name = QStringLiteral("旧名")});
    addPatient(c, {.id = 100, .rno = 2, .name = QStringLiteral("山田 花子")});
    addPatient(c, {.id = 200, .del = 1, .name = QStringLiteral("削除 患者")});
    // 1 open, hours given; 2 planned end, no hours; 3 ended; 4 deleted case of patient 100;
    // 5 a patient whose current row is deleted; 6 a patient number beyond 32 bits.
    addCase(c, {.kno = 1, .id = 100, .strdate = "20240110", .strtime = 9});
    addCase(c, {.kno = 2, .id = 100, .strdate = "20240201", .enddate = "20240301", .endtime = 17});
    addCase(
        c, {.kno = 3, .id = 100, .strdate = "20240305", .enddate = "20240331", .endtime = 8, .enddtm = "202403200730"});
    addCase(c, {.kno = 4, .id = 100, .strdate = "20240110", .strtime = 9, .delkbn = 1});
    addCase(c, {.kno = 5, .id = 200, .strdate = "20240110", .strtime = 0, .enddate = "20240110"});
    // Case 6's patient number needs 64 bits, and its start hour 24 and planned end hour 0 are edge
    // values. Its actual end at 23:59 is what the header shows as the end.
    addCase(c,
            {.kno = 6,
             .id = 9000000001LL,
             .strdate = "20240110",
             .strtime = 24,
             .enddate = "20240401",
             .endtime = 0,
             .enddtm = "202404012359"});

    // Case 1's days: the 11th no restraint, the 12th ア/イ/ウ; the patient's fee days: the
    // 11th and 13th of the excluded kind, the 14th of another kind.
    addJogai(c, 1, "20240111", 1);
    addJogai(c, 1, "20240112", 2);
    addJogai(c, 2, "20240113", 1); // another case of the same patient
    // Fee days of kind 1 are the excluded kind the marks and lookups count; the kind-0 day on the
    // 14th shows no mark and IsSanteiDay gives false for it.
    addSantei(c, 100, "20240111", 1);
    addSantei(c, 100, "20240113", 1);
    addSantei(c, 100, "20240114", 0);
    addSantei(c, 200, "20240112", 1); // another patient
    // Deleted case 4 has its own kind-2 exclusion on the 11th, which listMarks still expects to
    // show.
    addJogai(c, 4, "20240111", 2);
    addSantei(c, 9000000001LL, "20240115", 1);

    // Both record tables get identical rows, so each list and numbering test can run against
    // either. Record 4 of case 1 is the only one flagged deleted by the last argument.
    for (const QString &table : {kRecTable, kSurveyTable}) {
        addRecord(c, table, 1, 1, "202401101000", 0);
        addRecord(c, table, 1, 2, "202401110000", 0);
        addRecord(c, table, 1, 3, "202401122359", 0);
        addRecord(c, table, 1, 4, "202401130930", 1);
        addRecord(c, table, 1, 5, "202401141200", 0);
        addRecord(c, table, 4, 1, "202401110800", 0);
        addRecord(c, table, 2, 1, "202401131000", 0);
    }
    database().keepRowsAsBase();
}

void TstDayMarks::listMarks_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("kno");
    QTest::addColumn<bool>("withDeleted");
    QTest::addColumn<QStringList>("rows");

    // The columns are RNO|DTMC|JOGAIMK|NODAYMK|JRIYU1MK|JRIYU2MK. In these rows, JOGAIMK marks any
    // exclusion of the record's own case that day, NODAYMK kind 1, JRIYU1MK kind 2, and JRIYU2MK a
    // kind-1 fee day of the case's patient. Rows run newest DTMC first.
    const QStringList live{
        "5|2024-01-14 12:00||||", // fee day of another kind
        "3|2024-01-12 23:59|除外||〇|", // ア/イ/ウ, late in the day
        "2|2024-01-11 00:00|除外|〇||〇", // no restraint and a fee day
        "1|2024-01-10 10:00||||",
    };
    QStringList all = live;
    // Deleted record 4 falls second by date; its day, the 13th, shows only the fee mark, because
    // the exclusion that day belongs to case 2.
    all.insert(1, "4|2024-01-13 09:30||||〇"); // the other case's exclusion does not count
    for (int table : {int(TRecordTable::Review), int(TRecordTable::Progress)}) {
        const QString name = table == int(TRecordTable::Review) ? "review" : "progress";
        QTest::newRow(qPrintable(name + ": live records, newest first")) << table << 1 << false << live;
        QTest::newRow(qPrintable(name + ": deleted records too")) << table << 1 << true << all;
        // Case 4's record on the 11th gets the kind-2 marks but not the fee mark, although patient
        // 100 has a kind-1 fee day then.
        QTest::newRow(qPrintable(name + ": deleted case keeps its exclusion, loses the fee day"))
            << table << 4 << false << QStringList{"1|2024-01-11 08:00|除外||〇|"};
        QTest::newRow(qPrintable(name + ": exclusion of its own case only"))
            << table << 2 << false << QStringList{"1|2024-01-13 10:00|除外|〇||〇"};
        // Case 3 has no records in the base rows, so the list is empty even with deleted rows
        // included.
        QTest::newRow(qPrintable(name + ": case without records")) << table << 3 << true << QStringList{};
    }
}

void TstDayMarks::listMarks()
{
    QFETCH(int, table);
    QFETCH(int, kno);
    QFETCH(bool, withDeleted);
    QFETCH(QStringList, rows);
    QCOMPARE(listRows(db(), TRecordTable(table), kno, withDeleted), rows);
}

// riyu is the exclusion kind of the given case on that day (0 when none), and santei tells whether
// the patient has a kind-1 fee day then.
void TstDayMarks::entryLookups_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("riyu");
    QTest::addColumn<bool>("santei");

    QTest::newRow("plain day") << 1 << qint64(100) << QDate(2024, 1, 10) << 0 << false;
    QTest::newRow("no restraint, fee day") << 1 << qint64(100) << QDate(2024, 1, 11) << 1 << true;
    QTest::newRow("ア/イ/ウ") << 1 << qint64(100) << QDate(2024, 1, 12) << 2 << false;
    // Case 2's exclusion on the 13th must not show for case 1, while the patient's fee day that
    // day does.
    QTest::newRow("other case's exclusion, fee day") << 1 << qint64(100) << QDate(2024, 1, 13) << 0 << true;
    QTest::newRow("fee day of another kind") << 1 << qint64(100) << QDate(2024, 1, 14) << 0 << false;
    // Patient 200's fee day on the 12th gives false for patient 100.
    QTest::newRow("other patient's fee day") << 1 << qint64(100) << QDate(2024, 1, 12) << 2 << false;
    // The patient number above 32 bits must still match its fee day, so IsSanteiDay has to compare
    // the full 64-bit ID.
    QTest::newRow("patient number beyond 32 bits") << 6 << qint64(9000000001LL) << QDate(2024, 1, 15) << 0 << true;
}

void TstDayMarks::entryLookups()
{
    QFETCH(int, kno);
    QFETCH(qint64, id);
    QFETCH(QDate, day);
    QFETCH(int, riyu);
    QFETCH(bool, santei);
    TDayMarkQueries marks(db());
    QCOMPARE(marks.GetJogaiRiyu(kno, day), riyu);
    QCOMPARE(marks.IsSanteiDay(id, day), santei);
    // The prepared queries serve again for another day.
    QCOMPARE(marks.GetJogaiRiyu(kno, QDate(2024, 1, 10)), 0);
    QCOMPARE(marks.GetJogaiRiyu(kno, day), riyu);
}

// Only kinds 1 and 2 show the exclusion label with a text; kind 0 and the unknown kind 3 hide it,
// and JogaiMarkText gives an empty text for them. The fee label's visibility follows santei alone.
void TstDayMarks::markLabels_data()
{
    QTest::addColumn<int>("riyu");
    QTest::addColumn<bool>("santei");
    QTest::addColumn<bool>("jogaiShown");
    QTest::addColumn<QString>("jogaiText");

    QTest::newRow("nothing") << 0 << false << false << "";
    QTest::newRow("no restraint") << 1 << false << true << "拘束なし";
    QTest::newRow("ア/イ/ウ with a fee day") << 2 << true << true << "アイウ該当";
    QTest::newRow("only a fee day") << 0 << true << false << "";
    QTest::newRow("unknown reason") << 3 << false << false << "";
}

void TstDayMarks::markLabels()
{
    QFETCH(int, riyu);
    QFETCH(bool, santei);
    QFETCH(bool, jogaiShown);
    QFETCH(QString, jogaiText);
    QWidget window;
    // Both labels start with text inside a shown window, so the test sees ShowDayMarks change
    // visibility and text rather than defaults.
    auto *lblJOGAI = new QLabel(QStringLiteral("前の表示"), &window);
    auto *lblJRIYU2 = new QLabel(SanteiDayMarkText, &window);
    window.show();
    ShowDayMarks(lblJOGAI, lblJRIYU2, riyu, santei);
    QCOMPARE(lblJOGAI->isVisible(), jogaiShown);
    // A hidden label's text is not checked, so ShowDayMarks may leave the old text in it.
    if (jogaiShown)
        QCOMPARE(lblJOGAI->text(), jogaiText);
    QCOMPARE(lblJRIYU2->isVisible(), santei);
    QCOMPARE(JogaiMarkText(riyu), jogaiText);
    QCOMPARE(SanteiDayMarkText, QStringLiteral("除外対象入院料算定日"));
}

// JogaiFlags turns an exclusion kind into the JOGAI, NODAY and JRIYU1 report flags: kind 1 gives
// 1,1,0, kind 2 gives 1,0,1, and kinds 0 and 3 give zeros.
void TstDayMarks::reportFlags_data()
{
    QTest::addColumn<int>("riyu");
    QTest::addColumn<QList<int>>("flags"); // JOGAI, NODAY, JRIYU1
    QTest::newRow("no exclusion day") << 0 << QList<int>{0, 0, 0};
    QTest::newRow("no restraint") << 1 << QList<int>{1, 1, 0};
    QTest::newRow("ア/イ/ウ") << 2 << QList<int>{1, 0, 1};
    QTest::newRow("a reason the reports do not know") << 3 << QList<int>{0, 0, 0};
}

void TstDayMarks::reportFlags()
{
    QFETCH(int, riyu);
    QFETCH(QList<int>, flags);
    const TJogaiFlags f = JogaiFlags(riyu);
    QCOMPARE((QList<int>{f.JOGAI, f.NODAY, f.JRIYU1}), flags);
}

// Each row gives the four label texts expected, whether the case is found, and the start and end
// days returned. An open case ends on 2100-12-31, and a missing case gives 1899-12-30 for both
// days and empty labels. THourStyle changes only the start label: List puts a space before the
// hour, Entry none, while the end label keeps the space in both styles.
void TstDayMarks::caseHeader_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<int>("style");
    QTest::addColumn<QStringList>("labels"); // ID, name, start, end
    QTest::addColumn<bool>("found");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("endDay");

    const int list = int(THourStyle::List);
    const int entry = int(THourStyle::Entry);
    const QDate zero(1899, 12, 30);
    QTest::newRow("open, list") << 1 << list << QStringList{"100", "山田 花子", "2024年1月10日 9時", ""} << true
                                << QDate(2024, 1, 10) << QDate(2100, 12, 31);
    QTest::newRow("open, entry") << 1 << entry << QStringList{"100", "山田 花子", "2024年1月10日9時", ""} << true
                                 << QDate(2024, 1, 10) << QDate(2100, 12, 31);
    QTest::newRow("planned end") << 2 << list << QStringList{"100", "山田 花子", "2024年2月1日", "2024年3月1日 17時"}
                                 << true << QDate(2024, 2, 1) << QDate(2024, 3, 1);
    // Case 3's actual end at 07:30 on 20 March replaces its planned end of 31 March 08:00, both in
    // the label and in endDay, with the minutes dropped.
    QTest::newRow("ended before its planned end")
        << 3 << entry << QStringList{"100", "山田 花子", "2024年3月5日", "2024年3月20日 7時"} << true
        << QDate(2024, 3, 5) << QDate(2024, 3, 20);
    // Case 5's patient row is deleted, so the name is empty; hour 0 still shows as 0時, and a
    // planned end without an hour shows the day alone.
    QTest::newRow("deleted patient row, hour 0, planned end without hour")
        << 5 << list << QStringList{"200", "", "2024年1月10日 0時", "2024年1月10日"} << true << QDate(2024, 1, 10)
        << QDate(2024, 1, 10);
    // Case 6's actual end at 23:59 shows as hour 23, and its start hour 24 prints as given. There
    // is no patient row for 9000000001, so the name is empty.
    QTest::newRow("ended late on the day, number beyond 32 bits, no patient row")
        << 6 << entry << QStringList{"9000000001", "", "2024年1月10日24時", "2024年4月1日 23時"} << true
        << QDate(2024, 1, 10) << QDate(2024, 4, 1);
    QTest::newRow("no such case") << 99 << list << QStringList{"", "", "", ""} << false << zero << zero;
}

void TstDayMarks::caseHeader()
{
    QFETCH(int, kno);
    QFETCH(int, style);
    QFETCH(QStringList, labels);
    QFETCH(bool, found);
    QFETCH(QDate, start);
    QFETCH(QDate, endDay);

    // Every label starts as x, so the missing-case row proves that ShowCaseHeader clears all four.
    QLabel id(QStringLiteral("x")), name(QStringLiteral("x")), strdtm(QStringLiteral("x")), enddtm(QStringLiteral("x"));
    const TRecordCase k = ShowCaseHeader(db(), kno, THourStyle(style), {&id, &name, &strdtm, &enddtm});
    QCOMPARE((QStringList{id.text(), name.text(), strdtm.text(), enddtm.text()}), labels);
    QCOMPARE(k.found, found);
    QCOMPARE(k.STRDATE, start);
    QCOMPARE(k.endDay, endDay);
    // ID must equal the first label read as a 64-bit number, or 0 when the case is not found.
    QCOMPARE(k.ID, found ? labels.at(0).toLongLong() : 0);
}

// Against a case running from 1 February to 1 March 2024, both end days pass without a question. A
// day before asks the first question and a day after asks the second, and the user's answer
// becomes the result.
void TstDayMarks::recordDateQuestions_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("result");

    const QString before = QStringLiteral("日付が拘束開始日未満ですがよろしいですか？");
    const QString after = QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？");
    QTest::newRow("start day") << QDate(2024, 2, 1) << QList<bool>{} << QStringList{} << true;
    QTest::newRow("end day") << QDate(2024, 3, 1) << QList<bool>{} << QStringList{} << true;
    QTest::newRow("day before, yes") << QDate(2024, 1, 31) << QList<bool>{true} << QStringList{before} << true;
    QTest::newRow("day before, no") << QDate(2024, 1, 31) << QList<bool>{false} << QStringList{before} << false;
    QTest::newRow("day after, yes") << QDate(2024, 3, 2) << QList<bool>{true} << QStringList{after} << true;
    QTest::newRow("day after, no") << QDate(2024, 3, 2) << QList<bool>{false} << QStringList{after} << false;
}

void TstDayMarks::recordDateQuestions()
{
    QFETCH(QDate, day);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, result);
    // A found case of patient 100 from 1 February to 1 March 2024.
    const TRecordCase k{true, 100, QDate(2024, 2, 1), QDate(2024, 3, 1)};
    Dialogs::Script script;
    for (bool a : answers)
        script.answer(a);
    QCOMPARE(ConfirmRecordDate(nullptr, day, k), result);
    QCOMPARE(script.texts(), asked);
    for (const auto &shown : script.shown()) {
        QCOMPARE(shown.caption, AppTitle);
        // In every row, each question has the application title as caption and two buttons.
        QCOMPARE(shown.buttons.size(), 2);
    }

    // A case that was not found draws the second question for every date.
    Dialogs::Script second;
    second.answer(false);
    QVERIFY(!ConfirmRecordDate(nullptr, day, TRecordCase{false, 0, QDate(1899, 12, 30), QDate(1899, 12, 30)}));
    QCOMPARE(second.texts(),
             QStringList{QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？")});
}

// RecordDtmText joins the day with a two-digit hour and minute, so 9 and 5 give 0905. An empty
// time gives the day alone, and an hour without minutes gives no value after a message.
void TstDayMarks::recordDtmText_data()
{
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty time: the day alone") << ""
                                               << ""
                                               << "20240131";
    QTest::newRow("hours and minutes") << "9"
                                       << "5"
                                       << "202401310905";
    QTest::newRow("last minute") << "23"
                                 << "59"
                                 << "202401312359";
    QTest::newRow("hour without minutes: nothing, the entry says why") << "9"
                                                                       << ""
                                                                       << "<none>";
}

void TstDayMarks::recordDtmText()
{
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(QString, text);
    TplDateEdit time;
    time.setEditStyle(TplDateEdit::desHourMinute);
    // The time starts empty, so the edits hold only what each row sets.
    time.setEditEmpty();
    time.hourEdit()->setText(hour);
    time.minuteEdit()->setText(minute);
    Dialogs::Script script;
    QCOMPARE(RecordDtmText(QDate(2024, 1, 31), &time).value_or(QStringLiteral("<none>")), text);
    // Only the refused row shows the blank-field message; the others show nothing.
    const QStringList shown =
        text == QStringLiteral("<none>") ? QStringList{QStringLiteral("空白の入力欄があります．　　")} : QStringList{};
    QCOMPARE(script.texts(), shown);
}

// NextNumber is one more than the case's highest RNO in that table, deleted records included, or 1
// when there are none. Case 4 has RNO 1, so it gives 2; case 3 has none, so it gives 1.
void TstDayMarks::nextRecordNo()
{
    // Case 1 has 1 to 5 with 4 deleted; deleted records keep their numbers.
    QCOMPARE(RecordStore::NextNumber(db(), TRecordTable::Review, 1), 6);
    QCOMPARE(RecordStore::NextNumber(db(), TRecordTable::Progress, 4), 2);
    QCOMPARE(RecordStore::NextNumber(db(), TRecordTable::Review, 3), 1);
    // A deleted RNO 7 in the progress table lifts only that table's next number, to 8; the review
    // table for case 3 stays at 1.
    addRecord(fixture(), kSurveyTable, 3, 7, "202403061000", 1);
    QCOMPARE(RecordStore::NextNumber(db(), TRecordTable::Progress, 3), 8);
    QCOMPARE(RecordStore::NextNumber(db(), TRecordTable::Review, 3), 1);
}

// An already deleted row is refused with its own message and no question. At rank 0 the delete is
// refused with RankUpdaterRefusal. Otherwise the question is asked, and only Yes sets DELKBN to 1.
void TstDayMarks::deleting_data()
{
    QTest::addColumn<bool>("rowDeleted");
    QTest::addColumn<int>("rank");
    QTest::addColumn<QList<bool>>("answers"); // to the question, when it is asked
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("delkbn");

    const QString ask = QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？");
    QTest::newRow("already deleted, any rank")
        << true << 2 << QList<bool>{} << QStringList{"既に削除されています。"} << 0;
    QTest::newRow("rank 0") << false << 0 << QList<bool>{} << QStringList{RankUpdaterRefusal} << 0;
    QTest::newRow("answer No") << false << 1 << QList<bool>{false} << QStringList{ask} << 0;
    QTest::newRow("updater, Yes") << false << 1 << QList<bool>{true} << QStringList{ask} << 1;
}

void TstDayMarks::deleting()
{
    QFETCH(bool, rowDeleted);
    QFETCH(int, rank);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, shown);
    QFETCH(int, delkbn);

    DbConnection &c = fixture();
    // Case 3 gets two fresh live records each run, and record 2 is the one acted on.
    exec(c, QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = 3)"));
    addRecord(c, kRecTable, 3, 1, "202403061000", 0);
    addRecord(c, kRecTable, 3, 2, "202403071000", 0);
    session().LoginUserRank = static_cast<TUserRank>(rank);
    Dialogs::Script script;
    for (bool yes : answers)
        script.answer(yes);
    // The return value must match whether DELKBN became 1 in these rows.
    QCOMPARE(DeleteRecord(nullptr, TRecordTable::Review, 3, 2, rowDeleted), delkbn == 1);
    QCOMPARE(script.texts(), shown);
    // In every row, at least one message is shown, and the first one carries the application
    // title.
    QCOMPARE(script.shown().first().caption, AppTitle);
    QCOMPARE(recordValue(c, 3, 2, QStringLiteral(R"("DELKBN")")), QString::number(delkbn));
    // Only the chosen record; the writer's stamp stays.
    QCOMPARE(recordValue(c, 3, 1, QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));
    // INSID and the day of INSDTM keep the values written by addRecord, so deleting sets the flag
    // without stamping the insert columns anew.
    QCOMPARE(recordValue(c, 3, 2, QStringLiteral(R"("INSID" || TO_CHAR("INSDTM",'YYYYMMDD'))")),
             QStringLiteral("setup20240101"));
}

// Renaming the table makes the delete fail after the user agrees. The table is renamed back before
// any check, so a failing QVERIFY cannot leave later tests without it.
void TstDayMarks::deleteFailureIsReported()
{
    DbConnection &c = fixture();
    exec(c, QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTREC" RENAME TO "D_RESTRAINTREC_X")"));
    session().LoginUserRank = TUserRank::Administrator;
    Dialogs::Script script;
    script.answer(true);
    const bool ran = DeleteRecord(nullptr, TRecordTable::Review, 1, 1, false);
    exec(c, QStringLiteral(R"(ALTER TABLE "OVO2"."D_RESTRAINTREC_X" RENAME TO "D_RESTRAINTREC")"));
    QVERIFY(ran); // the list is read again after a failed delete too
    // Two messages appear: the question, then the database error, whose server text follows the
    // fixed start.
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text,
             QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？"));
    QVERIFY(script.shown().at(1).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
}

QTEST_MAIN(TstDayMarks)
#include "tst_daymarks.moc"
