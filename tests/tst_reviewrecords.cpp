/*
 * Drives the review-record list window (TFrmSelRecord) and the entry window (TFrmInpRecord)
 * against a test database. initTestCase stores one patient with three cases, exclusion days, a fee
 * day and five records, and keeps them through keepRowsAsBase. init logs in and clears the
 * exclusion-day and report openers, which tests replace with their own lambdas. List and Entry
 * open a window and reach its controls by object name. Dialogs::Script queues answers to message
 * boxes and records each one shown, and whenModal handles windows opened modally. Tests compare
 * labels, grid cells, questions asked and the rows stored in D_RESTRAINTREC.
 */
#include "app/ShellOpeners.h"
#include "cases/FrmInpRecordU.h"
#include "cases/FrmSelRecordU.h"
#include "components/controls/DBGridEx.h"
#include "components/controls/plDateEdit.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace RecordFixture;

namespace {

const QString kTable = QStringLiteral("D_RESTRAINTREC");
const QString kTitle = QStringLiteral("緊急やむを得ない身体拘束に関する経過観察・再検討記録");
// The message texts below must match exactly, except kDbError, which is only the start of a
// message that ends with the database's own error text.
const QString kAskSave = QStringLiteral("登録します。よろしいですか？");
const QString kAskClose = QStringLiteral("内容が変更されています。\r\n登録せずに終了してよろしいですか？");
const QString kAskDelete = QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？");
const QString kBefore = QStringLiteral("日付が拘束開始日未満ですがよろしいですか？");
const QString kAfter = QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？");
const QString kDbError = QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ");
const QString kCaseGone = QStringLiteral("削除済みのため記録できません。");

// One review record as stored: DTM as "yyyymmddhh24mi", the texts, DELKBN and INSID;
// empty when there is no such record.
QStringList stored(int kno, int rno)
{
    DbQuery q(session().db());
    q.add(QStringLiteral(
        R"(SELECT TO_CHAR("DTM",'YYYYMMDDHH24MI') AS D, * FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.open();
    if (q.isEmpty())
        return {};
    QStringList values;
    // The order fixes the indexes the tests use: 0 DTM, 1 KENTO, 2 MEMBER, 3 RECTANTO, 4 DELKBN, 5
    // INSID.
    for (const char *f : {"D", "KENTO", "MEMBER", "RECTANTO", "DELKBN", "INSID"})
        values << q.field(QString::fromLatin1(f)).asString();
    return values;
}

// Seconds since the record was last written, by the server's clock.
int writtenAgo(int kno, int rno)
{
    DbQuery q(session().db());
    // The age is computed on the server, so a FixedClock set in a test does not affect it.
    q.add(QStringLiteral(
        R"(SELECT CAST(EXTRACT(EPOCH FROM (CURRENT_TIMESTAMP(0) - "INSDTM")) AS integer) AS S FROM "OVO2"."D_RESTRAINTREC" WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.open();
    return q.field(QStringLiteral("S")).asInteger();
}

// An open list window of a case.
struct List {
    TFrmSelRecord frm;
    explicit List(int kno)
    {
        // The case number is set first and the window is then shown.
        frm.set_KNO(kno);
        frm.show();
    }
    TDBGridEx *grid() { return child<TDBGridEx>(&frm, "dbgMei"); }
    RecordSetModel *model() { return grid()->recordSetModel(); }
    void click(const char *button) { child<QPushButton>(&frm, button)->click(); }
    QString text(const char *label) { return child<QLabel>(&frm, label)->text(); }
    // The record numbers in the order the grid shows them, which is how the tests check sorting
    // and filtering.
    QList<int> records()
    {
        QList<int> rnos;
        for (int r = 0; r < model()->rowCount(); ++r)
            rnos << model()->field(r, QStringLiteral("RNO")).asInteger();
        return rnos;
    }
    // The record number of the model's current row, which is what a window opened from the list
    // works on.
    int current() { return model()->currentField(QStringLiteral("RNO")).asInteger(); }
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < model()->columnCount(); ++c)
            cells << model()->data(model()->index(r, c)).toString();
        return cells;
    }
    // Locating a record that the model does not hold fails the test.
    void select(int rno) { QVERIFY(model()->locate(QStringLiteral("RNO"), rno)); }
    // The painted background of a record's row, read in its empty 除外 column.
    QColor background(int r)
    {
        // Column 5 is 除外; the colour is read at the cell's centre from a grab of the viewport.
        const QRect rect = grid()->visualRect(model()->index(r, 5));
        return grid()->viewport()->grab().toImage().pixelColor(rect.center());
    }
};

// An open entry window of a record (0: a new one).
struct Entry {
    TFrmInpRecord frm;
    // An rno of 0 opens the window for a new record.
    Entry(int kno, int rno)
    {
        frm.set_KNO(kno);
        frm.set_RNO(rno);
        frm.show();
    }
    QDateEdit *date() { return child<QDateEdit>(&frm, "dtpDATE"); }
    TplDateEdit *time() { return child<TplDateEdit>(&frm, "dtpTIME"); }
    QLineEdit *recorder() { return child<QLineEdit>(&frm, "edtRECTANTO"); }
    QPlainTextEdit *member() { return child<QPlainTextEdit>(&frm, "memMEMBER"); }
    QPlainTextEdit *kento() { return child<QPlainTextEdit>(&frm, "memKENTO"); }
    QLabel *label(const char *name) { return child<QLabel>(&frm, name); }
    void setTime(const QString &hour, const QString &minute)
    {
        // The edit is emptied first, so the new hour and minute replace the old ones; empty
        // strings leave the time empty, which saves as midnight.
        time()->setEditEmpty();
        time()->hourEdit()->setText(hour);
        time()->minuteEdit()->setText(minute);
    }
    void save() { child<QPushButton>(&frm, "bbtnUpdate")->click(); }
    // Presses 登録 with Yes queued for its confirmation.
    void saveAnsweringYes(Dialogs::Script &script)
    {
        // The answer must be queued before the click, because the confirmation is asked during the
        // click.
        script.answer(true);
        save();
    }
    void closeButton() { child<QPushButton>(&frm, "bbtnClose")->click(); }
};

} // namespace

class TstReviewRecords : public WindowTestBase {
    Q_OBJECT
public:
    // FillWindowOpeners is passed so that WindowOpeners holds the application's openers for this
    // test class.
    TstReviewRecords() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowOpensTheList();
    void listShowsRecordsAndMarks();
    void listColumnWidths();
    void deletedRecordsOnRequest();
    void emptyListButtons();
    void titleClickSorts();
    void deleting_data();
    void deleting();
    void listOpensEntryAndFindsTheSavedRecord_data();
    void listOpensEntryAndFindsTheSavedRecord();
    void exclusionDaysRereadMarks();

    void newRecordState();
    void savingNewRecords_data();
    void savingNewRecords();
    void dateQuestionsBeforeSaving_data();
    void dateQuestionsBeforeSaving();
    void existingRecordStates_data();
    void existingRecordStates();
    void updatingKeepsNumberAndDeletion();
    void dayMarksFollowTheDate_data();
    void dayMarksFollowTheDate();
    void textLengthsAtTheColumnWidths_data();
    void textLengthsAtTheColumnWidths();
    void failedInsertStaysNew();
    void invalidTimeStopsSilently();
    void closingAsksAboutChanges_data();
    void closingAsksAboutChanges();
};

void TstReviewRecords::initTestCase()
{
    WindowTestBase::initTestCase();
    // The base data is written through the fixture connection.
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    // 1: planned 2024-01-10 9時 to 2024-01-31 17時; 2: open-ended, no records; 3: ended.
    addCase(c, {.kno = 1, .id = 100, .strdate = "20240110", .strtime = 9, .enddate = "20240131", .endtime = 17});
    addCase(c, {.kno = 2, .id = 100, .strdate = "20240201"});
    addCase(c, {.kno = 3, .id = 100, .strdate = "20240301", .enddate = "20240331", .enddtm = "202403201030"});
    // By the tests that follow, reason 1 shows as 拘束無 / 拘束なし and reason 2 as ｱｲｳ / アイウ該当; the fee
    // day on the 12th gives the 除外算定 mark.
    addJogai(c, 1, "20240111", 1);
    addJogai(c, 1, "20240112", 2);
    addSantei(c, 100, "20240112", 1);
    // Case 1: records 1 to 4, 3 deleted; case 3: one record.
    addRecord(c, kTable, 1, 1, "202401100930", 0, QStringLiteral("開始時の観察"));
    addRecord(c, kTable, 1, 2, "202401110000", 0, QStringLiteral("拘束なしの日"));
    addRecord(c, kTable, 1, 3, "202401111200", 1, QStringLiteral("削除した記録"));
    addRecord(c, kTable, 1, 4, "202401121545", 0, QStringLiteral("算定日"));
    addRecord(c, kTable, 3, 1, "202403051000", 0);
    // The base data is kept through keepRowsAsBase.
    database().keepRowsAsBase();
}

void TstReviewRecords::init()
{
    WindowTestBase::init();
    // The window's own rank checks go by the session's rank, which tests set; the server lets
    // the administrator's login do what any rank may.
    logInAs(QStringLiteral("kiroku"), TUserRank::Administrator);
    session().LoginUserRank = TUserRank::General;
    session().LoginUserName = QStringLiteral("記録 太郎");
    // Cleared so that no real window opens; tests that press 除外 or 印刷 install lambdas, and cleanup
    // clears them again.
    WindowOpeners().ExclusionDays = nullptr;
    WindowOpeners().ReviewRecordReport = nullptr;
}

void TstReviewRecords::cleanup()
{
    WindowOpeners().ExclusionDays = nullptr;
    WindowOpeners().ReviewRecordReport = nullptr;
    WindowTestBase::cleanup();
}

void TstReviewRecords::mainWindowOpensTheList()
{
    QString shownStart, shownEnd;
    // The handler reads the list window's labels and then closes every modal window, so the
    // opener's call returns.
    whenModal([&](QWidget *w) {
        if (w == FrmSelRecord) {
            shownStart = child<QLabel>(w, "lblSTRDTM")->text();
            shownEnd = child<QLabel>(w, "lblENDDTM")->text();
        }
        w->close();
    });
    QWidget owner;
    WindowOpeners().ReviewRecords(&owner, 3);
    QCOMPARE(shownStart, QStringLiteral("2024年3月1日"));
    // An ended case shows the end itself, not the planned end of 2024-03-31.
    QCOMPARE(shownEnd, QStringLiteral("2024年3月20日 10時"));
    // The global form pointer is cleared again once the list window closes.
    QVERIFY(!FrmSelRecord);
}

void TstReviewRecords::listShowsRecordsAndMarks()
{
    List l(1);
    QCOMPARE(child<QLabel>(&l.frm, "slblTitle")->text(), kTitle);
    QCOMPARE(l.frm.windowTitle(), AppTitle);
    QVERIFY(l.frm.windowState() & Qt::WindowMaximized);
    QCOMPARE(l.text("lblID"), QStringLiteral("100"));
    QCOMPARE(l.text("lblKNJNM"), QStringLiteral("山田 花子"));
    QCOMPARE(l.text("lblSTRDTM"), QStringLiteral("2024年1月10日 9時"));
    QCOMPARE(l.text("lblENDDTM"), QStringLiteral("2024年1月31日 17時"));
    QVERIFY(!child<QCheckBox>(&l.frm, "cbDel")->isChecked());

    QStringList titles;
    for (int c = 0; c < l.model()->columnCount(); ++c)
        titles << l.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"№", "日時", "記録", "参加者", "記録者", "除外", "拘束無", "除外ｱｲｳ", "除外算定"}));
    QCOMPARE(l.grid()->cellAlignment(0) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(l.grid()->cellAlignment(1) & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    for (int c = 5; c <= 8; ++c)
        QCOMPARE(l.grid()->cellAlignment(c) & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

    // Newest first by date and time; record 3 is deleted and hidden by default.
    QCOMPARE(l.records(), (QList<int>{4, 2, 1}));
    // Records 2 and 4 fall on exclusion days, so their 除外 cell reads 除外, and the day's own marks
    // fill the last three columns.
    QCOMPARE(l.row(0), (QStringList{"4", "2024-01-12 15:45", "算定日", "", "記録者", "除外", "", "〇", "〇"}));
    QCOMPARE(l.row(1), (QStringList{"2", "2024-01-11 00:00", "拘束なしの日", "", "記録者", "除外", "〇", "", ""}));
    QCOMPARE(l.row(2), (QStringList{"1", "2024-01-10 09:30", "開始時の観察", "", "記録者", "", "", "", ""}));
    // The first row is current, with the cursor in column 0.
    QCOMPARE(l.current(), 4);
    QCOMPARE(l.grid()->currentIndex().column(), 0);
}

void TstReviewRecords::listColumnWidths()
{
    List l(1);
    auto *panel = child<QWidget>(&l.frm, "pnlMain");
    // Fixed widths per column, with −1 for 記録, which takes what is left: width − 990, or 100 when
    // that is under 80. So 1070 gives 80, 1069 gives 100 and 1400 gives 410.
    const QList<int> fixed{60, 140, -1, 240, 200, 40, 90, 90, 90};
    for (int width : {1400, 1070, 1069, 900}) {
        // The window is taken out of the maximised state so that the fixed panel width takes
        // effect.
        l.frm.showNormal();
        panel->setFixedWidth(width);
        // Processing events lets the layout resize the grid before the widths are read.
        QCoreApplication::processEvents();
        QCOMPARE(panel->width(), width);
        for (int c = 0; c < fixed.size(); ++c) {
            const int rest = width - 990;
            const int expected = fixed[c] >= 0 ? fixed[c] : (rest < 80 ? 100 : rest);
            QCOMPARE(l.grid()->columnWidth(c), expected);
        }
    }
}

void TstReviewRecords::deletedRecordsOnRequest()
{
    List l(1);
    auto *cbDel = child<QCheckBox>(&l.frm, "cbDel");
    // Checking the box shows deleted records in date order among the live ones.
    cbDel->click();
    QCOMPARE(l.records(), (QList<int>{4, 3, 2, 1}));
    QCOMPARE(l.row(1).at(2), QStringLiteral("削除した記録"));
    l.select(2); // the selected row paints its text blue, not its background
    // The deleted record's row is grey and a live record's row is white.
    QCOMPARE(l.background(1), QColor(212, 212, 212));
    QCOMPARE(l.background(3), QColor(Qt::white));
    cbDel->click();
    QCOMPARE(l.records(), (QList<int>{4, 2, 1}));
}

void TstReviewRecords::emptyListButtons()
{
    int reports = 0;
    WindowOpeners().ReviewRecordReport = [&](QWidget *, int) { ++reports; };
    QList<int> exclusions;
    WindowOpeners().ExclusionDays = [&](QWidget *, int kno, const QDate &) { exclusions << kno; };
    // Administrator rank, so no rank check stops the buttons and any silence comes from the empty
    // list.
    session().LoginUserRank = TUserRank::Administrator;
    Dialogs::Script script;
    List l(2);
    QCOMPARE(l.records(), QList<int>());
    QCOMPARE(l.text("lblSTRDTM"), QStringLiteral("2024年2月1日"));
    QCOMPARE(l.text("lblENDDTM"), QString());
    l.click("bbtnUpdate");
    l.click("bbtnDelete");
    l.click("bbtnPrint");
    emit l.grid()->titleClick(0);
    // A double-click on the empty viewport, where no row lies.
    QTest::mouseDClick(l.grid()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // On an empty list, 修正, 削除, 印刷, sorting and double-clicking show no message and open nothing.
    QCOMPARE(script.shown().size(), 0);
    QCOMPARE(reports, 0);
    QVERIFY(!FrmInpRecord);

    // Registering and the exclusion days still work.
    l.click("bbtnJogai");
    // 除外 still calls the opener with this case's number.
    QCOMPARE(exclusions, QList<int>{2});
    bool opened = false;
    whenModal([&](QWidget *w) {
        // 登録 opens the entry window for case 2 as a new record, and an unchanged window closes
        // without a question.
        opened = w == FrmInpRecord && FrmInpRecord->_KNO() == 2 && FrmInpRecord->_RNO() == 0;
        child<QPushButton>(w, "bbtnClose")->click();
    });
    l.click("bbtnInput");
    QVERIFY(opened);
    QVERIFY(!FrmInpRecord);
}

void TstReviewRecords::titleClickSorts()
{
    List l(1);
    emit l.grid()->titleClick(1); // 日時 ascending
    QCOMPARE(l.records(), (QList<int>{1, 2, 4}));
    emit l.grid()->titleClick(1);
    QCOMPARE(l.records(), (QList<int>{4, 2, 1}));
    // 記録, a new column starts ascending, in Japanese order: 開始 (かいし), 拘束 (こうそく),
    // 算定 (さんてい)
    emit l.grid()->titleClick(2);
    QCOMPARE(l.records(), (QList<int>{1, 2, 4}));
}

void TstReviewRecords::deleting_data()
{
    QTest::addColumn<int>("rank");
    QTest::addColumn<bool>("showDeleted");
    QTest::addColumn<int>("rno");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("delkbn");

    QTest::newRow("rank 0 on a live record")
        << 0 << false << 2 << QStringList{RankUpdaterRefusal} << QList<int>{4, 2, 1} << 2 << "0";
    QTest::newRow("deleted record, any rank")
        << 2 << true << 3 << QStringList{"既に削除されています。"} << QList<int>{4, 3, 2, 1} << 3 << "1";
    QTest::newRow("deleted rows hidden: the row goes")
        << 1 << false << 2 << QStringList{kAskDelete} << QList<int>{4, 1} << 4 << "1";
    QTest::newRow("deleted rows shown: the row stays selected")
        << 1 << true << 2 << QStringList{kAskDelete} << QList<int>{4, 3, 2, 1} << 2 << "1";
}

void TstReviewRecords::deleting()
{
    QFETCH(int, rank);
    QFETCH(bool, showDeleted);
    QFETCH(int, rno);
    QFETCH(QStringList, shown);
    QFETCH(QList<int>, rows);
    QFETCH(int, current);
    QFETCH(QString, delkbn);

    // The rows hold TUserRank values as plain ints: 0, 1 and 2.
    session().LoginUserRank = static_cast<TUserRank>(rank);
    List l(1);
    if (showDeleted)
        child<QCheckBox>(&l.frm, "cbDel")->click();
    l.select(rno);
    Dialogs::Script script;
    // Only the delete question needs a Yes queued; the other rows show a message and change
    // nothing.
    if (shown == QStringList{kAskDelete})
        script.answer(true);
    l.click("bbtnDelete");
    QCOMPARE(script.texts(), shown);
    QCOMPARE(script.shown().first().caption, AppTitle);
    QCOMPARE(l.records(), rows);
    QCOMPARE(l.current(), current);
    // value() gives an empty string if the row is missing, so a lost record fails here rather than
    // crashing.
    QCOMPARE(stored(1, rno).value(4), delkbn);
    // Deleting sets DELKBN but leaves INSID as the base data wrote it.
    QCOMPARE(stored(1, rno).value(5), QStringLiteral("setup")); // the writer stays
}

void TstReviewRecords::listOpensEntryAndFindsTheSavedRecord_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("rnoGiven");
    QTest::addColumn<int>("rnoSaved");
    // 登録 opens a new record, which gets number 5; 修正 and the double-click open the selected record
    // 1.
    QTest::newRow("登録") << "bbtnInput" << 0 << 5;
    QTest::newRow("修正") << "bbtnUpdate" << 1 << 1;
    QTest::newRow("double click") << "double" << 1 << 1;
}

void TstReviewRecords::listOpensEntryAndFindsTheSavedRecord()
{
    QFETCH(QString, how);
    QFETCH(int, rnoGiven);
    QFETCH(int, rnoSaved);

    List l(1);
    l.select(1);
    Dialogs::Script script;
    int given = -1;
    // The entry window appears modally: the handler records which record it was given, sets the
    // 20th and presses 登録.
    whenModal([&](QWidget *w) {
        given = FrmInpRecord->_RNO();
        child<QDateEdit>(w, "dtpDATE")->setDate(QDate(2024, 1, 20));
        child<QPushButton>(w, "bbtnUpdate")->click();
    });
    script.answer(true);
    if (how == "double") {
        // The double-click targets record 1 (row 2, column 1), with viewport coordinates mapped
        // into the window; the single click first selects the row.
        const QRect cell = l.grid()->visualRect(l.model()->index(2, 1));
        const QPoint at = l.grid()->viewport()->mapTo(&l.frm, cell.center());
        QTest::mouseClick(l.frm.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(l.frm.windowHandle(), Qt::LeftButton, {}, at);
    } else {
        // For the two button rows, how holds the button's object name.
        l.click(how.toLatin1());
    }
    QCOMPARE(given, rnoGiven);
    QCOMPARE(script.texts(), QStringList{kAskSave});
    // After saving, the list reads its rows again and makes the saved record current.
    QCOMPARE(l.current(), rnoSaved);
    QCOMPARE(l.model()->currentField(QStringLiteral("DTMC")).asString().left(10), QStringLiteral("2024-01-20"));
    QVERIFY(!FrmInpRecord);
}

void TstReviewRecords::exclusionDaysRereadMarks()
{
    QList<QDate> days;
    // The opener stands in for editing exclusion days: reason 1 becomes 2 and a reason-1 day is
    // added on the 10th, so the window must read its marks again to show them.
    WindowOpeners().ExclusionDays = [&](QWidget *, int kno, const QDate &day) {
        QCOMPARE(kno, 1);
        days << day;
        exec(fixture(),
             QStringLiteral(R"(UPDATE "OVO2"."D_RESTRAINTJOGAI" SET "JRIYU" = 2 WHERE "KNO" = 1 AND "JRIYU" = 1)"));
        addJogai(fixture(), 1, "20240110", 1);
    };
    {
        List l(1);
        l.select(2);
        l.click("bbtnJogai");
        // From the list the opener gets a null date.
        QCOMPARE(days, QList<QDate>{QDate()});
        QCOMPARE(l.current(), 2);
        // After the opener returns, record 2 on the 11th shows ｱｲｳ and record 1 on the 10th shows
        // 拘束無, and record 2 stays current.
        QCOMPARE(l.row(1).mid(5), (QStringList{"除外", "", "〇", ""}));
        QCOMPARE(l.row(2).mid(5), (QStringList{"除外", "〇", "", ""}));
    }
    // The exclusion on the 10th is removed, so the entry window for record 1 opens with no mark.
    exec(
        db(),
        QStringLiteral(
            R"(DELETE FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = 1 AND "DTE" = TO_TIMESTAMP('20240110','YYYYMMDD'))"));
    {
        Entry e(1, 1);
        QVERIFY(!e.label("lblJOGAI")->isVisible());
        child<QPushButton>(&e.frm, "bbtnJogai")->click();
        // From the entry window the opener gets the record's date, and the label shows the mark it
        // added.
        QCOMPARE(days.last(), QDate(2024, 1, 10));
        QVERIFY(e.label("lblJOGAI")->isVisible());
        QCOMPARE(e.label("lblJOGAI")->text(), QStringLiteral("拘束なし"));
    }
    // Case 1's exclusion days are put back as initTestCase stored them.
    exec(fixture(), QStringLiteral(R"(DELETE FROM "OVO2"."D_RESTRAINTJOGAI" WHERE "KNO" = 1)"));
    addJogai(fixture(), 1, "20240111", 1);
    addJogai(fixture(), 1, "20240112", 2);
}

void TstReviewRecords::newRecordState()
{
    // A new record proposes now on this PC's clock, to the minute.
    const FixedClock clock(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59)));
    const QDateTime before = Clock::current().now();
    Entry e(1, 0);
    QCOMPARE(child<QLabel>(&e.frm, "slblTitle")->text(), kTitle);
    QCOMPARE(e.frm.size(), QSize(660, 650));
    // The entry window writes the start without a space before 時, unlike the list window.
    QCOMPARE(e.label("lblSTRDTM")->text(), QStringLiteral("2024年1月10日9時"));
    QCOMPARE(e.label("lblENDDTM")->text(), QStringLiteral("2024年1月31日 17時"));
    QVERIFY(!e.label("lblUPD")->isVisible());
    QVERIFY(child<QPushButton>(&e.frm, "bbtnUpdate")->isEnabled());
    QCOMPARE(e.date()->date(), before.date());
    const QTime shown = e.time()->dateTime()->time();
    // The shown time must be within a minute of the clock's time, cut to the minute.
    QVERIFY(qAbs(shown.secsTo(QTime(before.time().hour(), before.time().minute()))) <= 60);
    QCOMPARE(e.date()->date(), QDate(2024, 2, 29));
    QCOMPARE(shown, QTime(23, 59));
    QVERIFY(e.recorder()->text().isEmpty() && e.member()->toPlainText().isEmpty()
            && e.kento()->toPlainText().isEmpty());
    // Button1 copies the login name, set in init, into the recorder field.
    child<QPushButton>(&e.frm, "Button1")->click();
    QCOMPARE(e.recorder()->text(), QStringLiteral("記録 太郎"));
}

void TstReviewRecords::savingNewRecords_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("hour");
    QTest::addColumn<QString>("minute");
    QTest::addColumn<int>("rno");
    QTest::addColumn<QString>("dtm");

    // Case 1 holds 1 to 4 (3 deleted): the next is 5. Case 2 has none yet.
    QTest::newRow("after a deleted last-but-one") << 1 << QDate(2024, 1, 15) << "8"
                                                  << "5" << 5 << "202401150805";
    QTest::newRow("empty time: midnight") << 1 << QDate(2024, 1, 15) << ""
                                          << "" << 5 << "202401150000";
    // An open case accepts any later date without asking.
    QTest::newRow("first record of a case") << 2 << QDate(2100, 12, 31) << "23"
                                            << "59" << 1 << "210012312359";
}

void TstReviewRecords::savingNewRecords()
{
    QFETCH(int, kno);
    QFETCH(QDate, day);
    QFETCH(QString, hour);
    QFETCH(QString, minute);
    QFETCH(int, rno);
    QFETCH(QString, dtm);

    Dialogs::Script script;
    Entry e(kno, 0);
    e.date()->setDate(day);
    e.setTime(hour, minute);
    e.recorder()->setText(QStringLiteral("看護師 A"));
    e.member()->setPlainText(QStringLiteral("医師\n看護師"));
    e.kento()->setPlainText(QStringLiteral("拘束を継続"));
    e.saveAnsweringYes(script);
    QCOMPARE(script.texts(), QStringList{kAskSave});
    QCOMPARE(e.frm.result(), int(QDialog::Accepted));
    QCOMPARE(e.frm._RNO(), rno);
    // INSID is the login user kiroku and DELKBN is 0.
    QCOMPARE(stored(kno, rno), (QStringList{dtm, "拘束を継続", "医師\n看護師", "看護師 A", "0", "kiroku"}));
    // The record must have been written within the last five seconds.
    QVERIFY(writtenAgo(kno, rno) <= 5);

    // An empty time shows as midnight in the list.
    if (hour.isEmpty()) {
        // A new list is opened to read the stored time the way the list shows it.
        List l(kno);
        QCOMPARE(l.row(0).at(1), QStringLiteral("2024-01-15 00:00"));
    }
}

void TstReviewRecords::dateQuestionsBeforeSaving_data()
{
    QTest::addColumn<int>("kno");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QList<bool>>("answers"); // to the questions, in order
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("saved");

    QTest::newRow("start day") << 1 << QDate(2024, 1, 10) << QList<bool>{true} << QStringList{kAskSave} << true;
    QTest::newRow("planned end day") << 1 << QDate(2024, 1, 31) << QList<bool>{true} << QStringList{kAskSave} << true;
    // A day before the start is asked about first; No stops before the confirmation is asked.
    QTest::newRow("day before the start, No")
        << 1 << QDate(2024, 1, 9) << QList<bool>{false} << QStringList{kBefore} << false;
    QTest::newRow("day before the start, Yes")
        << 1 << QDate(2024, 1, 9) << QList<bool>{true, true} << QStringList{kBefore, kAskSave} << true;
    // A day after the planned end asks kAfter, and Yes leads on to the confirmation.
    QTest::newRow("day after the planned end, Yes")
        << 1 << QDate(2024, 2, 1) << QList<bool>{true, true} << QStringList{kAfter, kAskSave} << true;
    QTest::newRow("end day of an ended case")
        << 3 << QDate(2024, 3, 20) << QList<bool>{true} << QStringList{kAskSave} << true;
    // For an ended case, the actual end (20 March) limits the date, not the planned end.
    QTest::newRow("after the end of an ended case, No")
        << 3 << QDate(2024, 3, 21) << QList<bool>{false} << QStringList{kAfter} << false;
    QTest::newRow("open case, far ahead")
        << 2 << QDate(2100, 12, 31) << QList<bool>{true} << QStringList{kAskSave} << true;
    QTest::newRow("No to the confirmation")
        << 1 << QDate(2024, 1, 15) << QList<bool>{false} << QStringList{kAskSave} << false;
    // With no case 9 both questions are asked, and the save then stops with a notice that has a
    // single button.
    QTest::newRow("no such case: every date is after its end, and nothing is stored")
        << 9 << QDate(2024, 1, 15) << QList<bool>{true, true} << QStringList{kAfter, kAskSave, kCaseGone} << false;
}

void TstReviewRecords::dateQuestionsBeforeSaving()
{
    QFETCH(int, kno);
    QFETCH(QDate, day);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, saved);

    Dialogs::Script script;
    // The answers are given in the order the questions are asked.
    for (bool a : answers)
        script.answer(a);
    Entry e(kno, 0);
    e.date()->setDate(day);
    e.save();
    QCOMPARE(script.texts(), asked);
    for (const auto &s : script.shown()) {
        QCOMPARE(s.caption, AppTitle);
        // Every question offers two buttons; only the kCaseGone notice has one.
        QCOMPARE(s.buttons.size(), s.text == kCaseGone ? 1 : 2);
    }
    QCOMPARE(e.frm.result() == QDialog::Accepted, saved);
    QCOMPARE(e.frm.isVisible(), !saved);
    // An unsaved window keeps RNO 0, and no row exists under that number.
    QCOMPARE(stored(kno, e.frm._RNO()).isEmpty(), !saved);
}

void TstReviewRecords::existingRecordStates_data()
{
    QTest::addColumn<int>("rno");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("canSave");
    QTest::newRow("live record") << 4 << "修　正" << true;
    QTest::newRow("deleted record") << 3 << "削除済" << false;
}

void TstReviewRecords::existingRecordStates()
{
    QFETCH(int, rno);
    QFETCH(QString, mark);
    QFETCH(bool, canSave);

    // Filling MEMBER and RECTANTO in the base rows shows that both fields are loaded into the
    // window.
    exec(fixture(),
         QStringLiteral(
             R"(UPDATE "OVO2"."D_RESTRAINTREC" SET "MEMBER" = '医師', "RECTANTO" = '看護師' WHERE "KNO" = 1)"));
    Entry e(1, rno);
    QVERIFY(e.label("lblUPD")->isVisible());
    QCOMPARE(e.label("lblUPD")->text(), mark);
    QCOMPARE(child<QPushButton>(&e.frm, "bbtnUpdate")->isEnabled(), canSave);
    // Record 4 is on the 12th at 15:45 and record 3 on the 11th at 12:00.
    QCOMPARE(e.date()->date(), rno == 4 ? QDate(2024, 1, 12) : QDate(2024, 1, 11));
    QCOMPARE(e.time()->dateTime()->time(), rno == 4 ? QTime(15, 45) : QTime(12, 0));
    QCOMPARE(e.recorder()->text(), QStringLiteral("看護師"));
    QCOMPARE(e.member()->toPlainText(), QStringLiteral("医師"));
    QCOMPARE(e.kento()->toPlainText(), rno == 4 ? QStringLiteral("算定日") : QStringLiteral("削除した記録"));
    // The marks of the loaded day, whatever the record's state.
    QCOMPARE(e.label("lblJOGAI")->isVisible(), true);
    QCOMPARE(e.label("lblJOGAI")->text(), rno == 4 ? QStringLiteral("アイウ該当") : QStringLiteral("拘束なし"));
    // The fee-day label shows only for the 12th, which is the fee day.
    QCOMPARE(e.label("lblJRIYU2")->isVisible(), rno == 4);
    // A deleted record closes without the question, even after a change.
    Dialogs::Script script;
    e.kento()->setPlainText(QStringLiteral("変更"));
    // The close check runs only for the deleted record; the live one is only loaded.
    if (!canSave) {
        e.closeButton();
        QCOMPARE(script.shown().size(), 0);
        QVERIFY(!e.frm.isVisible());
    }
}

void TstReviewRecords::updatingKeepsNumberAndDeletion()
{
    Dialogs::Script script;
    Entry e(1, 2);
    e.date()->setDate(QDate(2024, 1, 13));
    e.setTime(QStringLiteral("7"), QStringLiteral("0"));
    e.kento()->setPlainText(QStringLiteral("書き直し"));
    e.saveAnsweringYes(script);
    QCOMPARE(script.texts(), QStringList{kAskSave});
    QCOMPARE(e.frm.result(), int(QDialog::Accepted));
    QCOMPARE(e.frm._RNO(), 2);
    // Updating keeps RNO 2 and DELKBN 0, keeps the recorder and participants it had, and sets
    // INSID to the login user.
    QCOMPARE(stored(1, 2), (QStringList{"202401130700", "書き直し", "", "記録者", "0", "kiroku"}));
    QVERIFY(writtenAgo(1, 2) <= 5);
    // No record 5 may appear from an update.
    QCOMPARE(stored(1, 5), QStringList()); // no new record
    QCOMPARE(stored(1, 1).at(1), QStringLiteral("開始時の観察"));
}

void TstReviewRecords::dayMarksFollowTheDate_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("jogai"); // empty: hidden
    QTest::addColumn<bool>("santei");
    QTest::newRow("plain day") << QDate(2024, 1, 13) << "" << false;
    QTest::newRow("no restraint") << QDate(2024, 1, 11) << "拘束なし" << false;
    QTest::newRow("ア/イ/ウ on a fee day") << QDate(2024, 1, 12) << "アイウ該当" << true;
}

void TstReviewRecords::dayMarksFollowTheDate()
{
    QFETCH(QDate, day);
    QFETCH(QString, jogai);
    QFETCH(bool, santei);
    Entry e(1, 0);
    // The 12th is set first, so the change to the row's day must update or hide both labels.
    e.date()->setDate(QDate(2024, 1, 12));
    e.date()->setDate(day);
    QCOMPARE(e.label("lblJOGAI")->isVisible(), !jogai.isEmpty());
    if (!jogai.isEmpty())
        QCOMPARE(e.label("lblJOGAI")->text(), jogai);
    QCOMPARE(e.label("lblJRIYU2")->isVisible(), santei);
    // The fee-day label's text stays the same whether or not it is shown.
    QCOMPARE(e.label("lblJRIYU2")->text(), QStringLiteral("除外対象入院料算定日"));
}

void TstReviewRecords::textLengthsAtTheColumnWidths_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    QTest::newRow("review text of 1000") << "memKENTO" << 1000 << true;
    QTest::newRow("review text of 1001") << "memKENTO" << 1001 << false;
    QTest::newRow("participants of 255") << "memMEMBER" << 255 << true;
    QTest::newRow("participants of 256") << "memMEMBER" << 256 << false;
    QTest::newRow("recorder of 255") << "edtRECTANTO" << 255 << true;
    QTest::newRow("recorder of 256") << "edtRECTANTO" << 256 << false;
}

void TstReviewRecords::textLengthsAtTheColumnWidths()
{
    QFETCH(QString, control);
    QFETCH(int, length);
    QFETCH(bool, saved);

    // Repeating one character makes the length a count of characters: limits of 1000 for KENTO and
    // 255 for MEMBER and RECTANTO, one over fails.
    const QString text(length, QChar(u'記'));
    Dialogs::Script script;
    Entry e(1, 0);
    e.date()->setDate(QDate(2024, 1, 15));
    if (control == "edtRECTANTO")
        e.recorder()->setText(text);
    else
        child<QPlainTextEdit>(&e.frm, control.toLatin1())->setPlainText(text);
    e.saveAnsweringYes(script);
    QCOMPARE(e.frm.result() == QDialog::Accepted, saved);
    if (saved) {
        QCOMPARE(script.texts(), QStringList{kAskSave});
        // Indexes into stored(): 1 KENTO, 2 MEMBER, 3 RECTANTO.
        const int column = control == "memKENTO" ? 1 : (control == "memMEMBER" ? 2 : 3);
        QCOMPARE(stored(1, 5).at(column), text);
    } else {
        // A text that is too long passes the confirmation and then fails in the database; the
        // window stays open as a new record and keeps the text.
        QCOMPARE(script.shown().size(), 2);
        QCOMPARE(script.shown().at(0).text, kAskSave);
        QVERIFY(script.shown().at(1).text.startsWith(kDbError));
        QCOMPARE(script.shown().at(1).caption, AppTitle);
        QVERIFY(e.frm.isVisible());
        QCOMPARE(e.frm._RNO(), 0);
        QCOMPARE(stored(1, 5), QStringList());
        if (control == "edtRECTANTO")
            QCOMPARE(e.recorder()->text(), text);
        else
            QCOMPARE(child<QPlainTextEdit>(&e.frm, control.toLatin1())->toPlainText(), text);
    }
}

// After a failed insert the window stays new: the next press reads the number again and
// inserts, even when another record took the number meanwhile.
void TstReviewRecords::failedInsertStaysNew()
{
    Dialogs::Script script;
    Entry e(1, 0);
    e.date()->setDate(QDate(2024, 1, 15));
    e.member()->setPlainText(QString(256, QChar(u'x')));
    e.kento()->setPlainText(QStringLiteral("新しい記録"));
    e.saveAnsweringYes(script);
    QCOMPARE(e.frm._RNO(), 0);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kAskSave);
    QVERIFY(script.shown().at(1).text.startsWith(kDbError));
    // The messages from the failed save are cleared, so the second save is checked alone.
    script.clear();
    addRecord(fixture(), kTable, 1, 5, "202401160800", 0, QStringLiteral("別の人の記録"));
    e.member()->setPlainText(QStringLiteral("医師"));
    e.saveAnsweringYes(script);
    QCOMPARE(script.texts(), QStringList{kAskSave});
    QCOMPARE(e.frm.result(), int(QDialog::Accepted));
    QCOMPARE(e.frm._RNO(), 6);
    QCOMPARE(stored(1, 6).at(1), QStringLiteral("新しい記録"));
    QCOMPARE(stored(1, 5).at(1), QStringLiteral("別の人の記録"));
}

void TstReviewRecords::invalidTimeStopsSilently()
{
    Dialogs::Script script;
    Entry e(1, 0);
    e.date()->setDate(QDate(2024, 1, 15));
    // Hour 25 is refused after the confirmation, by a message captioned 日付時刻入力, and nothing is
    // stored.
    e.setTime(QStringLiteral("25"), QStringLiteral("00"));
    e.saveAnsweringYes(script);
    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, kAskSave);
    QCOMPARE(script.shown().at(1).caption, QStringLiteral("日付時刻入力"));
    QVERIFY(e.frm.isVisible());
    QCOMPARE(stored(1, 5), QStringList());
    // Closing reads the entry too: it complains again and the window stays.
    script.clear();
    e.closeButton();
    QCOMPARE(script.shown().size(), 1);
    QCOMPARE(script.shown().at(0).caption, QStringLiteral("日付時刻入力"));
    QVERIFY(e.frm.isVisible());
}

void TstReviewRecords::closingAsksAboutChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asks");
    QTest::newRow("nothing") << "" << false;
    QTest::newRow("date") << "date" << true;
    QTest::newRow("time") << "time" << true;
    QTest::newRow("time emptied") << "time empty" << true;
    QTest::newRow("recorder") << "recorder" << true;
    QTest::newRow("participants") << "member" << true;
    QTest::newRow("review text") << "kento" << true;
    QTest::newRow("changed and changed back") << "back" << false;
}

void TstReviewRecords::closingAsksAboutChanges()
{
    QFETCH(QString, change);
    QFETCH(bool, asks);

    // A changed window is closed twice: No keeps it open and Yes closes it; an unchanged window
    // closes at once and the loop stops after one pass.
    for (bool answer : {false, true}) {
        Entry e(1, 4);
        if (change == "date")
            e.date()->setDate(QDate(2024, 1, 13));
        else if (change == "time")
            e.setTime(QStringLiteral("15"), QStringLiteral("46"));
        else if (change == "time empty")
            e.time()->setEditEmpty();
        else if (change == "recorder")
            e.recorder()->setText(QStringLiteral("記録者 "));
        else if (change == "member")
            e.member()->setPlainText(QStringLiteral("医師"));
        else if (change == "kento")
            e.kento()->setPlainText(QStringLiteral("算定日。"));
        else if (change == "back") {
            // Values changed and then set back equal the loaded ones, so closing does not ask.
            e.date()->setDate(QDate(2024, 1, 13));
            e.date()->setDate(QDate(2024, 1, 12));
            e.setTime(QStringLiteral("15"), QStringLiteral("45"));
            e.kento()->setPlainText(QStringLiteral("算定日"));
        }
        Dialogs::Script script;
        if (asks)
            script.answer(answer);
        e.closeButton();
        QCOMPARE(script.texts(), asks ? QStringList{kAskClose} : QStringList());
        QCOMPARE(e.frm.isVisible(), asks && !answer);
        // Closing never accepts the dialog, whether or not a question was asked.
        QCOMPARE(e.frm.result(), int(QDialog::Rejected));
        if (!asks)
            break;
    }
}

QTEST_MAIN(TstReviewRecords)
#include "tst_reviewrecords.moc"
