/*
 * Drives the progress-record entry window TFrmInpKeika and its list TFrmSelKeika against a test
 * database in which initTestCase writes patient 100 with two cases. Each test adds D_SURVEY rows
 * with addSurvey and opens an Entry or a list. It queues Yes or No answers in dialogs() before the
 * press that asks, then compares the question texts in order and reads columns back with
 * surveyValue and surveyCount. The openers for exclusion days and the report are replaced by
 * lambdas that record their arguments and may add marks, so the windows' re-reading can be
 * checked. Modal windows opened from the list are handled through whenModal.
 */
#include "app/ShellOpeners.h"
#include "cases/FrmInpKeikaU.h"
#include "cases/FrmSelKeikaU.h"
#include "components/controls/DBGridEx.h"
#include "components/controls/plDateEdit.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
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

const QString kSurvey = QStringLiteral("D_SURVEY");
// Exact texts of the window's questions and messages. dialogs().texts() is compared against them
// in order, so a change of wording or order fails a test.
const QString kConfirm = QStringLiteral("登録します。よろしいですか？");
const QString kSameMinute = QStringLiteral("既に同一日時が登録済みですがよろしいですか？");
const QString kNoRecorder = QStringLiteral("記録者が未入力ですがよろしいですか？");
const QString kBeforeStart = QStringLiteral("日付が拘束開始日未満ですがよろしいですか？");
const QString kAfterEnd = QStringLiteral("日付が拘束終了日(または終了予定日)を超過していますがよろしいですか？");
const QString kNothingToCopy = QStringLiteral("コピー可能な経過記録が存在しません。");
const QString kCopyQuestion = QStringLiteral("直近の経過記録をコピーしますか？");
const QString kUnsaved = QStringLiteral("内容が変更されています。\r\n登録せずに終了してよろしいですか？");

// One progress record as the tests write it; ticks name the ticked items ("10_10").
struct Survey {
    Survey() = default;
    // Positional so that test rows can be brace lists: {1, "202401150930", 1} is record 1 at that
    // minute with delkbn 1. The recorder defaults to a non-empty name.
    Survey(int rno, const QString &dtm, int delkbn = 0, const QString &rectanto = QStringLiteral("記録者"),
           const QString &mbtext = QString(), const QString &rectext = QString(), const QStringList &ticks = {},
           const QString &item10text = QString(), const QString &etctext1 = QString())
        : rno(rno), dtm(dtm), delkbn(delkbn), rectanto(rectanto), mbtext(mbtext), rectext(rectext), ticks(ticks),
          item10text(item10text), etctext1(etctext1)
    { }
    int rno = 0;
    QString dtm; // "yyyymmddhhmm"
    // The tests use 1 for a deleted record and 0 for a live one.
    int delkbn = 0;
    QString rectanto;
    QString mbtext;
    QString rectext;
    QStringList ticks;
    QString item10text;
    QString etctext1;
};

// addRecord writes the basic row. The UPDATE then fills the remaining text columns, and each tick
// sets its column to 1 by pasting the name into the SQL; "20_110" sets "ITEM20_110". Unticked item
// columns keep whatever addRecord left.
void addSurvey(DbConnection &c, int kno, const Survey &s)
{
    addRecord(c, kSurvey, kno, s.rno, s.dtm, s.delkbn, s.rectext);
    DbQuery q(c);
    q.add(QStringLiteral(R"(UPDATE "OVO2"."D_SURVEY" SET "RECTANTO" = :RECTANTO, "MBTEXT" = :MBTEXT,)"));
    q.add(QStringLiteral(R"( "ITEM10TEXT" = :ITEM10TEXT, "ETCTEXT1" = :ETCTEXT1 WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    q.setText(QStringLiteral("RECTANTO"), s.rectanto);
    q.setText(QStringLiteral("MBTEXT"), s.mbtext);
    q.setText(QStringLiteral("ITEM10TEXT"), s.item10text);
    q.setText(QStringLiteral("ETCTEXT1"), s.etctext1);
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), s.rno);
    q.execSQL();
    for (const QString &tick : s.ticks)
        exec(c,
             QStringLiteral(R"(UPDATE "OVO2"."D_SURVEY" SET "ITEM%1" = 1 WHERE "KNO" = %2 AND "RNO" = %3)")
                 .arg(tick)
                 .arg(kno)
                 .arg(s.rno));
}

QString surveyValue(DbConnection &c, int kno, int rno, const QString &expression)
{
    DbQuery q(c);
    q.add(QStringLiteral("SELECT ") + expression
          + QStringLiteral(R"( AS V FROM "OVO2"."D_SURVEY" WHERE "KNO" = :KNO AND "RNO" = :RNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.open();
    return q.isEmpty() ? QStringLiteral("<none>") : q.field(QStringLiteral("V")).asString();
}

// Counts every record of the case, deleted ones included.
int surveyCount(DbConnection &c, int kno)
{
    DbQuery q(c);
    q.add(QStringLiteral(R"(SELECT COUNT(*) AS N FROM "OVO2"."D_SURVEY" WHERE "KNO" = :KNO)"));
    q.setInteger(QStringLiteral("KNO"), kno);
    q.open();
    return q.field(QStringLiteral("N")).asInteger();
}

// An entry window of its own, shown without a modal loop.
struct Entry {
    std::unique_ptr<TFrmInpKeika> w;
    // The case and the record number (0 for a new record) are set before show. The window is shown
    // rather than run modally, so the test presses its buttons directly and reads the result
    // afterwards.
    Entry(int kno, int rno)
    {
        w = std::make_unique<TFrmInpKeika>();
        w->set_KNO(kno);
        w->set_RNO(rno);
        w->show();
    }
    // c finds a child of the window by name; box prefixes "cbITEM", so box("10_10") is
    // cbITEM10_10.
    template <class T> T *c(const char *name) const { return child<T>(w.get(), QString::fromLatin1(name)); }
    QCheckBox *box(const QString &item) const { return child<QCheckBox>(w.get(), QStringLiteral("cbITEM") + item); }
    void setDate(const QDate &d) const { c<QDateEdit>("dtpDATE")->setDate(d); }
    // An empty string clears the edit. Otherwise the time goes on the fixed base date 1899-12-30,
    // for example "09:30" becomes 1899-12-30 09:30 UTC, while the day itself comes from dtpDATE.
    void setTime(const QString &hhmm) const
    {
        auto *t = c<TplDateEdit>("dtpTIME");
        if (hhmm.isEmpty())
            t->setEditEmpty();
        else
            t->setDateTime(QDateTime(QDate(1899, 12, 30), QTime::fromString(hhmm, QStringLiteral("hh:mm")), Qt::UTC));
    }
    void save() const { c<QPushButton>("bbtnUpdate")->click(); }
    void close() const { c<QPushButton>("bbtnClose")->click(); }
    // True only once the window has accepted; a window still open after a refused save gives
    // false.
    bool saved() const { return w->result() == QDialog::Accepted; }
};

// Every box's name after "cbITEM", group by group in item order.
QStringList allItems()
{
    QStringList items;
    // Group sizes: {20, 11} gives 20_10 up to 20_110, and all five groups make 40 names. Columns
    // beyond these, such as ITEM10_70, have no box.
    for (const auto &[group, count] : {std::pair{10, 6}, {20, 11}, {30, 10}, {40, 8}, {50, 5}})
        for (int n = 1; n <= count; ++n)
            items << QStringLiteral("%1_%2").arg(group).arg(n * 10);
    return items;
}

} // namespace

class TstProgress : public WindowTestBase {
    Q_OBJECT
public:
    // Setup content carries the setup tool's item master, which the caption test relies on.
    TstProgress() : WindowTestBase(TestDatabase::Content::Setup, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newRecordIsInserted();
    void recordNumbers_data();
    void recordNumbers();
    void questionsBeforeSaving_data();
    void questionsBeforeSaving();
    void noStopsSaving_data();
    void noStopsSaving();
    void invalidTimeStopsSilently();
    void recorderWidthBinds_data();
    void recorderWidthBinds();
    void failedInsertStaysNew();
    void existingRecordIsChanged();
    void deletedRecordIsLocked();
    void copyLatest_data();
    void copyLatest();
    void copiedRecordSavesAsNew();
    void itemCaptions_data();
    void itemCaptions();
    void closeQuestion_data();
    void closeQuestion();
    void exclusionDaysRefreshMarks();

    void mainWindowOpensTheList();
    void listShowsRecordsAndOpensEntry();
    void listDeletes();
    void listPrintAndExclusionDays();

private:
    // Presses 登録 of the entry with Yes queued for each of the questions it is to ask.
    void saveAnsweringYes(const Entry &e, qsizetype questions = 1);
};

// The program's database with the items of the setup tool: patient 100 with case 1 (open
// from 2024-01-10, no planned end) and case 2 (2024-02-01 to the planned end 2024-03-01).
void TstProgress::initTestCase()
{
    WindowTestBase::initTestCase();
    // The tests that use these two set their own.
    WindowOpeners().ExclusionDays = nullptr;
    // Tests that need these openers assign lambdas, capturing their own variables.
    WindowOpeners().ProgressRecordReport = nullptr;
    DbConnection &c = fixture();
    addPatient(c, {.id = 100, .name = QStringLiteral("山田 花子")});
    addCase(c, {.kno = 1, .id = 100, .strdate = "20240110", .strtime = 9});
    addCase(c, {.kno = 2, .id = 100, .strdate = "20240201", .enddate = "20240301", .endtime = 17});
    database().keepRowsAsBase();
}

void TstProgress::init()
{
    WindowTestBase::init();
    // Every test runs as "kiroku" with update rights; the INSID checks expect this id.
    logInAs(QStringLiteral("kiroku"), TUserRank::Updater);
    // Button1 copies this name into the recorder, and RECTANTO is then compared against it.
    session().LoginUserName = QStringLiteral("記録 太郎");
}

void TstProgress::cleanup()
{
    WindowTestBase::cleanup();
    // The session ends after the base cleanup, so the next init logs in afresh.
    testSession().end();
}

void TstProgress::saveAnsweringYes(const Entry &e, qsizetype questions)
{
    // Answers must be queued before the press, because the questions are asked inside the button's
    // handler. There is one Yes for each question the test expects.
    for (qsizetype i = 0; i < questions; ++i)
        dialogs().answer(true);
    e.save();
}

void TstProgress::newRecordIsInserted()
{
    DbConnection &c = db();
    Entry e(1, 0);
    // A new record shows the copy button and hides the edit-state label.
    QVERIFY(e.c<QPushButton>("bbtnCopy")->isVisible());
    QVERIFY(!e.c<QLabel>("lblUPD")->isVisible());
    QCOMPARE(e.c<QLabel>("lblKNJNM")->text(), QStringLiteral("山田 花子"));
    // Case 1 was added with strtime 9, so the label includes the hour.
    QCOMPARE(e.c<QLabel>("lblSTRDTM")->text(), QStringLiteral("2024年1月10日9時"));

    e.setDate(QDate(2024, 1, 15));
    e.setTime(QStringLiteral("09:30"));
    // The entry opens with an empty recorder (see copyLatest), so this press is what fills it.
    // Without it the empty-recorder question would precede the confirmation.
    e.c<QPushButton>("Button1")->click();
    e.c<QPlainTextEdit>("memMBTEXT")->setPlainText(QStringLiteral("落ち着かない\r\n様子"));
    e.c<QPlainTextEdit>("memRECTEXT")->setPlainText(QStringLiteral("経過の記録"));
    // Ticks every box of groups 10 and 40 and clears all the others.
    for (const QString &item : allItems())
        e.box(item)->setChecked(item.startsWith(QLatin1String("10_")) || item.startsWith(QLatin1String("40_")));
    e.c<QLineEdit>("edtITEM10TEXT")->setText(QStringLiteral("補足10"));
    e.c<QLineEdit>("edtITEM30TEXT")->setText(QStringLiteral("補足30"));
    e.c<QLineEdit>("edtITEM40TEXT")->setText(QStringLiteral("補足40"));
    e.c<QLineEdit>("edtITEM50TEXT")->setText(QStringLiteral("補足50"));
    e.c<QLineEdit>("edtETCTEXT1")->setText(QStringLiteral("備考1"));
    e.c<QLineEdit>("edtETCTEXT2")->setText(QStringLiteral("備考2"));
    saveAnsweringYes(e);

    // Only the confirmation is asked: case 1 has no records yet, and 2024-01-15 falls after its
    // start.
    QCOMPARE(dialogs().texts(), QStringList{kConfirm});
    QVERIFY(e.saved());
    // The first number for a case without records is 1.
    QCOMPARE(e.w->_RNO(), 1);
    const auto value = [&](const QString &expression) { return surveyValue(c, 1, 1, expression); };
    QCOMPARE(value(QStringLiteral(R"(TO_CHAR("DTM",'YYYY-MM-DD HH24:MI:SS'))")), QStringLiteral("2024-01-15 09:30:00"));
    QCOMPARE(value(QStringLiteral(R"("RECTANTO")")), QStringLiteral("記録 太郎"));
    // The \r\n typed in the memo is stored as \n.
    QCOMPARE(value(QStringLiteral(R"("MBTEXT")")), QStringLiteral("落ち着かない\n様子"));
    QCOMPARE(value(QStringLiteral(R"("RECTEXT")")), QStringLiteral("経過の記録"));
    QCOMPARE(value(QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));
    QCOMPARE(value(QStringLiteral(R"("INSID")")), QStringLiteral("kiroku"));
    QCOMPARE(value(QStringLiteral(
                 R"(CONCAT_WS('|',"ITEM10TEXT","ITEM30TEXT","ITEM40TEXT","ITEM50TEXT","ETCTEXT1","ETCTEXT2"))")),
             QStringLiteral("補足10|補足30|補足40|補足50|備考1|備考2"));
    for (const QString &item : allItems()) {
        const bool ticked = item.startsWith(QLatin1String("10_")) || item.startsWith(QLatin1String("40_"));
        QCOMPARE(value(u'"' + QStringLiteral("ITEM") + item + u'"'),
                 ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Columns without a control stay NULL.
    QCOMPARE(value(QStringLiteral(
                 R"(COALESCE("ITEM10_70","ITEM10_80","ITEM10_90","ITEM10_100","ITEM40_90","ITEM40_100",-1))")),
             QStringLiteral("-1"));
    QCOMPARE(value(QStringLiteral(R"(COALESCE("ITEM20TEXT",'null'))")), QStringLiteral("null"));
}

void TstProgress::recordNumbers_data()
{
    QTest::addColumn<QVector<int>>("deletedFlags"); // of records 1, 2, ...
    QTest::addColumn<int>("expected");
    QTest::newRow("first record") << QVector<int>{} << 1;
    // Records 1 and 2 are live and record 3 is deleted, and the next number is 4, so deleted
    // records keep their numbers. The record numbered 7 belongs to case 2 and does not count.
    QTest::newRow("after a deleted last record") << QVector<int>{0, 0, 1} << 4;
}

void TstProgress::recordNumbers()
{
    QFETCH(QVector<int>, deletedFlags);
    QFETCH(int, expected);
    DbConnection &c = db();
    for (int i = 0; i < deletedFlags.size(); ++i)
        addSurvey(c, 1, {i + 1, QStringLiteral("2024011%1").arg(i + 1) + QStringLiteral("0800"), deletedFlags[i]});
    // Another case's records do not count.
    addSurvey(c, 2, {7, QStringLiteral("202402020800")});

    Entry e(1, 0);
    e.c<QLineEdit>("edtRECTANTO")->setText(QStringLiteral("記録者"));
    saveAnsweringYes(e);
    QCOMPARE(dialogs().texts(), QStringList{kConfirm});
    QVERIFY(e.saved());
    QCOMPARE(e.w->_RNO(), expected);
    QCOMPARE(surveyValue(c, 1, expected, QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));
}

void TstProgress::questionsBeforeSaving_data()
{
    QTest::addColumn<QVector<Survey>>("existing"); // records of case 1
    QTest::addColumn<int>("kno");
    QTest::addColumn<int>("rno");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<QStringList>("questions");

    const QDate day(2024, 1, 15);
    const Survey live{1, QStringLiteral("202401150930")};
    const Survey deleted{1, QStringLiteral("202401150930"), 1};
    const Survey midnight{1, QStringLiteral("202401150000")};
    const QString a = QStringLiteral("a");
    // The same-minute question comes before the confirmation, and the expected list keeps that
    // order.
    QTest::newRow("another record at that minute")
        << QVector<Survey>{live} << 1 << 0 << day << "09:30" << a << QStringList{kSameMinute, kConfirm};
    QTest::newRow("a minute later") << QVector<Survey>{live} << 1 << 0 << day << "09:31" << a << QStringList{kConfirm};
    // Deleted records at the same minute do not trigger the question.
    QTest::newRow("deleted record at that minute")
        << QVector<Survey>{deleted} << 1 << 0 << day << "09:30" << a << QStringList{kConfirm};
    // Editing record 1 at its own minute is not a clash with itself.
    QTest::newRow("the record itself") << QVector<Survey>{live} << 1 << 1 << day << "09:30" << a
                                       << QStringList{kConfirm};
    // An empty time is saved as 00:00, so it clashes with a record at midnight of that day.
    QTest::newRow("two empty times on one day")
        << QVector<Survey>{midnight} << 1 << 0 << day << "" << a << QStringList{kSameMinute, kConfirm};
    QTest::newRow("empty recorder") << QVector<Survey>{} << 1 << 0 << day << "10:00"
                                    << "" << QStringList{kNoRecorder, kConfirm};
    // A single blank counts as a recorder; no trimming happens before the check.
    QTest::newRow("a blank is a recorder") << QVector<Survey>{} << 1 << 0 << day << "10:00"
                                           << " " << QStringList{kConfirm};
    // The start day itself passes; only an earlier day asks kBeforeStart.
    QTest::newRow("start day") << QVector<Survey>{} << 1 << 0 << QDate(2024, 1, 10) << "10:00" << a
                               << QStringList{kConfirm};
    QTest::newRow("day before start") << QVector<Survey>{} << 1 << 0 << QDate(2024, 1, 9) << "10:00" << a
                                      << QStringList{kBeforeStart, kConfirm};
    // Case 2 has a planned end of 2024-03-01. That day passes; 2024-03-02 asks kAfterEnd, and the
    // recorder question follows it.
    QTest::newRow("planned end day") << QVector<Survey>{} << 2 << 0 << QDate(2024, 3, 1) << "10:00" << a
                                     << QStringList{kConfirm};
    QTest::newRow("after planned end") << QVector<Survey>{} << 2 << 0 << QDate(2024, 3, 2) << "10:00"
                                       << "" << QStringList{kAfterEnd, kNoRecorder, kConfirm};
    // Case 1 has no end date, so no day lies beyond it.
    QTest::newRow("open case far ahead") << QVector<Survey>{} << 1 << 0 << QDate(2100, 12, 31) << "10:00" << a
                                         << QStringList{kConfirm};
}

void TstProgress::questionsBeforeSaving()
{
    QFETCH(QVector<Survey>, existing);
    QFETCH(int, kno);
    QFETCH(int, rno);
    QFETCH(QDate, date);
    QFETCH(QString, time);
    QFETCH(QString, recorder);
    QFETCH(QStringList, questions);
    DbConnection &c = db();
    for (const Survey &s : existing)
        addSurvey(c, 1, s);

    Entry e(kno, rno);
    e.setDate(date);
    e.setTime(time);
    e.c<QLineEdit>("edtRECTANTO")->setText(recorder);
    saveAnsweringYes(e, questions.size());
    QCOMPARE(dialogs().texts(), questions);
    QVERIFY(e.saved());
    // Editing keeps rno; a new record takes the next number after records 1..n. One existing
    // record gives 2.
    const int saved = rno ? rno : int(existing.size()) + 1;
    const QString expectedDtm =
        date.toString(QStringLiteral("yyyy-MM-dd ")) + (time.isEmpty() ? QStringLiteral("00:00") : time);
    QCOMPARE(surveyValue(c, kno, saved, QStringLiteral(R"(TO_CHAR("DTM",'YYYY-MM-DD HH24:MI'))")), expectedDtm);
}

void TstProgress::noStopsSaving_data()
{
    QTest::addColumn<QString>("recorder");
    // One Yes is queued for each earlier question, then a No.
    QTest::addColumn<int>("noAt"); // the question answered No, counted from 0
    QTest::addColumn<QStringList>("questions");
    QTest::newRow("same minute") << "a" << 0 << QStringList{kSameMinute};
    // Yes to the same-minute question and No to the recorder question: the focus then moves to the
    // recorder field, checked at the end.
    QTest::newRow("empty recorder") << "" << 1 << QStringList{kSameMinute, kNoRecorder};
    QTest::newRow("confirmation") << "a" << 1 << QStringList{kSameMinute, kConfirm};
}

void TstProgress::noStopsSaving()
{
    QFETCH(QString, recorder);
    QFETCH(int, noAt);
    QFETCH(QStringList, questions);
    DbConnection &c = db();
    addSurvey(c, 1, {1, QStringLiteral("202401150930")});

    Entry e(1, 0);
    // The window is made active and the focus placed elsewhere, so a move to edtRECTANTO can be
    // seen. QTRY waits because focus changes arrive as events.
    e.w->activateWindow();
    e.setDate(QDate(2024, 1, 15));
    e.setTime(QStringLiteral("09:30"));
    e.c<QLineEdit>("edtRECTANTO")->setText(recorder);
    e.c<QPlainTextEdit>("memRECTEXT")->setFocus();
    for (int i = 0; i < noAt; ++i)
        dialogs().answer(true);
    dialogs().answer(false);
    e.save();
    QCOMPARE(dialogs().texts(), questions);
    QVERIFY(e.w->isVisible());
    // Only the record added above exists; the refused save inserted nothing.
    QCOMPARE(surveyCount(c, 1), 1);
    if (recorder.isEmpty())
        QTRY_VERIFY(e.c<QLineEdit>("edtRECTANTO")->hasFocus());
}

// The same-minute check reads the time entry: the entry reports the fault itself, and the
// register action ends without a further question or message.
void TstProgress::invalidTimeStopsSilently()
{
    Entry e(1, 0);
    auto *time = e.c<TplDateEdit>("dtpTIME");
    // Clears the edit and types only an hour, leaving the minute blank.
    time->setEditEmpty();
    time->hourEdit()->setText(QStringLiteral("9"));
    e.c<QLineEdit>("edtRECTANTO")->setText(QStringLiteral("a"));
    e.save(); // no exception leaves the button's handler
    // Only the edit's own message appears: neither kSameMinute nor kConfirm follows.
    QCOMPARE(dialogs().shown().size(), 1);
    QCOMPARE(dialogs().shown().first().caption, QStringLiteral("日付時刻入力"));
    QCOMPARE(dialogs().shown().first().text, QStringLiteral("空白の入力欄があります．　　"));
    QVERIFY(e.w->isVisible());
    QCOMPARE(surveyCount(db(), 1), 0);
    // Closing with the date unchanged reads the entry too: it complains again, and the
    // window stays without the unsaved-changes question.
    dialogs().clear();
    e.close();
    QCOMPARE(dialogs().texts(), QStringList{QStringLiteral("空白の入力欄があります．　　")});
    QVERIFY(e.w->isVisible());
}

void TstProgress::recorderWidthBinds_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("saved");
    // The column takes 64 of this character and the database rejects 65. The window does not stop
    // the entry itself; a database error follows the confirmation.
    QTest::newRow("64 characters") << 64 << true;
    QTest::newRow("65 characters") << 65 << false;
}

void TstProgress::recorderWidthBinds()
{
    QFETCH(int, length);
    QFETCH(bool, saved);
    const QString recorder(length, QChar(u'記'));
    Entry e(1, 0);
    e.c<QLineEdit>("edtRECTANTO")->setText(recorder);
    saveAnsweringYes(e);
    QCOMPARE(e.saved(), saved);
    // The failed insert leaves no record 1.
    QCOMPARE(surveyValue(db(), 1, 1, QStringLiteral(R"("RECTANTO")")), saved ? recorder : QStringLiteral("<none>"));
    QCOMPARE(dialogs().shown().first().text, kConfirm);
    QCOMPARE(dialogs().shown().size(), saved ? 1 : 2);
    if (!saved) {
        QVERIFY(dialogs().shown().last().text.startsWith(
            QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")));
        QVERIFY(e.w->isVisible());
        // The number stays 0 and the typed text remains, so another press would still insert a new
        // record.
        QCOMPARE(e.w->_RNO(), 0);
        QCOMPARE(e.c<QLineEdit>("edtRECTANTO")->text(), recorder);
    }
}

// A number taken meanwhile by another user makes the insert fail; the next press reads a
// fresh number and inserts, never touching the other record.
void TstProgress::failedInsertStaysNew()
{
    DbConnection &c = fixture();
    // The trigger raises only for recorder 'clash', so the first insert fails with "duplicate key"
    // while later ones pass. It is created through fixture().
    exec(c,
         QStringLiteral(R"(CREATE FUNCTION "OVO2".take_one() RETURNS trigger LANGUAGE plpgsql AS $$)"
                        R"( BEGIN IF NEW."RECTANTO" = 'clash' THEN RAISE EXCEPTION 'duplicate key'; END IF;)"
                        R"( RETURN NEW; END $$)"));
    exec(
        c,
        QStringLiteral(
            R"(CREATE TRIGGER clash BEFORE INSERT ON "OVO2"."D_SURVEY" FOR EACH ROW EXECUTE FUNCTION "OVO2".take_one())"));
    Entry e(1, 0);
    e.c<QLineEdit>("edtRECTANTO")->setText(QStringLiteral("clash"));
    saveAnsweringYes(e);
    QVERIFY(!e.saved());
    QCOMPARE(e.w->_RNO(), 0);
    QCOMPARE(dialogs().shown().size(), 2);
    QCOMPARE(dialogs().shown().at(0).text, kConfirm);
    QVERIFY2(
        dialogs().shown().at(1).text.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")),
        qPrintable(dialogs().shown().at(1).text));
    QVERIFY(dialogs().shown().at(1).text.contains(QStringLiteral("duplicate key")));
    // Another user takes number 1 in the meantime; the next save must read a fresh number instead
    // of reusing one.
    addSurvey(c, 1, {1, QStringLiteral("202401110800"), 0, QStringLiteral("other")});

    dialogs().clear();
    e.c<QLineEdit>("edtRECTANTO")->setText(QStringLiteral("mine"));
    saveAnsweringYes(e);
    QCOMPARE(dialogs().texts(), QStringList{kConfirm});
    QVERIFY(e.saved());
    // Number 2, because record 1 now exists; record 1 keeps "other".
    QCOMPARE(e.w->_RNO(), 2);
    QCOMPARE(surveyValue(c, 1, 1, QStringLiteral(R"("RECTANTO")")), QStringLiteral("other"));
    QCOMPARE(surveyValue(c, 1, 2, QStringLiteral(R"("RECTANTO")")), QStringLiteral("mine"));
}

void TstProgress::existingRecordIsChanged()
{
    DbConnection &c = db();
    addSurvey(c, 1,
              {1,
               QStringLiteral("202401120745"),
               0,
               QStringLiteral("前の記録者"),
               QStringLiteral("状況"),
               QStringLiteral("経過"),
               {QStringLiteral("20_110"), QStringLiteral("50_50")},
               QStringLiteral("補足"),
               QStringLiteral("備考")});
    // This has no WHERE, so it sets these columns on every record. ITEM20TEXT has no control, and
    // the save below must leave 'keep' alone.
    exec(c, QStringLiteral(R"(UPDATE "OVO2"."D_SURVEY" SET "ITEM30_10" = 0, "ITEM20TEXT" = 'keep')"));
    // A mark on the record's day, which lblJOGAI is expected to show on opening.
    addJogai(c, 1, QStringLiteral("20240112"), 1);

    Entry e(1, 1);
    QCOMPARE(e.c<QLabel>("lblUPD")->text(), QStringLiteral("修　正"));
    QVERIFY(e.c<QLabel>("lblUPD")->isVisible());
    QVERIFY(!e.c<QPushButton>("bbtnCopy")->isVisible());
    QCOMPARE(e.c<QDateEdit>("dtpDATE")->date(), QDate(2024, 1, 12));
    // The time edit returns its value through a pointer, hence ->time().
    QCOMPARE(e.c<TplDateEdit>("dtpTIME")->dateTime()->time(), QTime(7, 45));
    QCOMPARE(e.c<QLineEdit>("edtRECTANTO")->text(), QStringLiteral("前の記録者"));
    QCOMPARE(e.c<QPlainTextEdit>("memMBTEXT")->toPlainText(), QStringLiteral("状況"));
    QCOMPARE(e.c<QPlainTextEdit>("memRECTEXT")->toPlainText(), QStringLiteral("経過"));
    QCOMPARE(e.c<QLineEdit>("edtITEM10TEXT")->text(), QStringLiteral("補足"));
    QCOMPARE(e.c<QLineEdit>("edtETCTEXT1")->text(), QStringLiteral("備考"));
    QStringList ticked;
    for (const QString &item : allItems())
        if (e.box(item)->isChecked())
            ticked << item;
    // Exactly the ticks written by addSurvey; ITEM30_10 holds 0 and is not ticked.
    QCOMPARE(ticked, (QStringList{QStringLiteral("20_110"), QStringLiteral("50_50")}));
    QVERIFY(e.c<QLabel>("lblJOGAI")->isVisible());
    QCOMPARE(e.c<QLabel>("lblJOGAI")->text(), QStringLiteral("拘束なし"));

    e.box(QStringLiteral("20_110"))->setChecked(false);
    e.box(QStringLiteral("10_10"))->setChecked(true);
    e.c<QLineEdit>("edtETCTEXT2")->setText(QStringLiteral("追記"));
    saveAnsweringYes(e);
    QCOMPARE(dialogs().texts(), QStringList{kConfirm});
    QVERIFY(e.saved());
    QCOMPARE(e.w->_RNO(), 1);
    QCOMPARE(surveyCount(c, 1), 1);
    // After the save, 10_10 is ticked and 20_110 is cleared. 50_50 and the cleared 30_10 are kept,
    // ETCTEXT2 is added, and the record stays live, with the uncontrolled ITEM20TEXT and the
    // original minute untouched.
    QCOMPARE(
        surveyValue(
            c, 1, 1,
            QStringLiteral(
                R"(CONCAT_WS('|',"ITEM10_10","ITEM20_110","ITEM50_50","ITEM30_10","ETCTEXT2","DELKBN","INSID","ITEM20TEXT",TO_CHAR("DTM",'YYYYMMDDHH24MI')))")),
        QStringLiteral("1|0|1|0|追記|0|kiroku|keep|202401120745"));
}

void TstProgress::deletedRecordIsLocked()
{
    // Record 1 is deleted: 登録 is disabled while exclusion days stay reachable.
    addSurvey(fixture(), 1, {1, QStringLiteral("202401120745"), 1});
    Entry e(1, 1);
    QCOMPARE(e.c<QLabel>("lblUPD")->text(), QStringLiteral("削除済"));
    QVERIFY(!e.c<QPushButton>("bbtnUpdate")->isEnabled());
    QVERIFY(e.c<QPushButton>("bbtnJogai")->isEnabled());
    e.c<QLineEdit>("edtRECTANTO")->setText(QStringLiteral("changed"));
    e.close();
    // Closing asks nothing for a deleted record, even after an edit.
    QVERIFY(dialogs().shown().isEmpty());
    QVERIFY(!e.w->isVisible());
}

void TstProgress::copyLatest_data()
{
    QTest::addColumn<QVector<Survey>>("existing");
    QTest::addColumn<QList<bool>>("answers"); // to the question, when it is asked
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("copiedRecorder"); // empty: nothing copied

    const Survey first{1, QStringLiteral("202401110800"), 0, QStringLiteral("一番目")};
    const Survey second{2,
                        QStringLiteral("202401121015"),
                        0,
                        QStringLiteral("二番目"),
                        QStringLiteral("状況2"),
                        QStringLiteral("経過2"),
                        {QStringLiteral("10_60"), QStringLiteral("40_80")},
                        QStringLiteral("補足2"),
                        QStringLiteral("備考2")};
    // Record 3 is deleted, so record 2 is the latest live record and is the one copied.
    const Survey third{3, QStringLiteral("202401130900"), 1, QStringLiteral("三番目")};
    const Survey deletedOnly{1, QStringLiteral("202401110800"), 1};
    // No record and only deleted records both give kNothingToCopy without the copy question.
    QTest::newRow("no record") << QVector<Survey>{} << QList<bool>{} << QStringList{kNothingToCopy} << QString();
    QTest::newRow("all deleted") << QVector<Survey>{deletedOnly} << QList<bool>{} << QStringList{kNothingToCopy}
                                 << QString();
    QTest::newRow("latest live record") << QVector<Survey>{first, second, third} << QList<bool>{true}
                                        << QStringList{kCopyQuestion} << QStringLiteral("二番目");
    QTest::newRow("answered No") << QVector<Survey>{first, second, third} << QList<bool>{false}
                                 << QStringList{kCopyQuestion} << QString();
}

void TstProgress::copyLatest()
{
    QFETCH(QVector<Survey>, existing);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, shown);
    QFETCH(QString, copiedRecorder);
    DbConnection &c = db();
    for (const Survey &s : existing)
        addSurvey(c, 1, s);
    // The marks are on 2024-01-12, the day of record 2, so copying its date must bring them up.
    addJogai(c, 1, QStringLiteral("20240112"), 2);
    addSantei(c, 100, QStringLiteral("20240112"), 1);

    Entry e(1, 0);
    // The date a new record opens with; an unchanged date shows that nothing was copied.
    const QDate today = e.c<QDateEdit>("dtpDATE")->date();
    for (bool yes : answers)
        dialogs().answer(yes);
    e.c<QPushButton>("bbtnCopy")->click();
    QCOMPARE(dialogs().texts(), shown);
    if (copiedRecorder.isEmpty()) {
        QCOMPARE(e.c<QLineEdit>("edtRECTANTO")->text(), QString());
        QCOMPARE(e.c<QDateEdit>("dtpDATE")->date(), today);
        return;
    }
    QCOMPARE(e.c<QLineEdit>("edtRECTANTO")->text(), copiedRecorder);
    // Date and time come from record 2, 2024-01-12 10:15.
    QCOMPARE(e.c<QDateEdit>("dtpDATE")->date(), QDate(2024, 1, 12));
    QCOMPARE(e.c<TplDateEdit>("dtpTIME")->dateTime()->time(), QTime(10, 15));
    QCOMPARE(e.c<QPlainTextEdit>("memMBTEXT")->toPlainText(), QStringLiteral("状況2"));
    QCOMPARE(e.c<QPlainTextEdit>("memRECTEXT")->toPlainText(), QStringLiteral("経過2"));
    QCOMPARE(e.c<QLineEdit>("edtITEM10TEXT")->text(), QStringLiteral("補足2"));
    QCOMPARE(e.c<QLineEdit>("edtETCTEXT1")->text(), QStringLiteral("備考2"));
    QVERIFY(e.box(QStringLiteral("10_60"))->isChecked());
    QVERIFY(e.box(QStringLiteral("40_80"))->isChecked());
    QVERIFY(!e.box(QStringLiteral("10_10"))->isChecked());
    // The marks follow the copied day; the window stays a new record.
    QVERIFY(e.c<QLabel>("lblJOGAI")->isVisible());
    QCOMPARE(e.c<QLabel>("lblJOGAI")->text(), QStringLiteral("アイウ該当"));
    QVERIFY(e.c<QLabel>("lblJRIYU2")->isVisible());
    QVERIFY(!e.c<QLabel>("lblUPD")->isVisible());
    QCOMPARE(e.w->_RNO(), 0);
}

void TstProgress::copiedRecordSavesAsNew()
{
    DbConnection &c = db();
    addSurvey(
        c, 1,
        {1, QStringLiteral("202401121015"), 0, QStringLiteral("元"), QString(), QString(), {QStringLiteral("30_100")}});
    Entry e(1, 0);
    dialogs().answer(true);
    e.c<QPushButton>("bbtnCopy")->click();
    QCOMPARE(dialogs().texts(), QStringList{kCopyQuestion});
    dialogs().clear();
    // The copied minute equals record 1's, so kSameMinute is asked before kConfirm.
    saveAnsweringYes(e, 2);
    QCOMPARE(dialogs().texts(), (QStringList{kSameMinute, kConfirm}));
    QVERIFY(e.saved());
    // The copy is stored as number 2, and record 1 keeps its content.
    QCOMPARE(e.w->_RNO(), 2);
    QCOMPARE(surveyValue(c, 1, 2,
                         QStringLiteral(R"(CONCAT_WS('|',"RECTANTO","ITEM30_100",TO_CHAR("DTM",'YYYYMMDDHH24MI')))")),
             QStringLiteral("元|1|202401121015"));
    QCOMPARE(surveyValue(c, 1, 1, QStringLiteral(R"("RECTANTO")")), QStringLiteral("元"));
}

void TstProgress::itemCaptions_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("captions"); // lblITEM10, cbITEM10_60, cbITEM30_50, lblITEM40, cbITEM50_50

    const QString heading10 = QStringLiteral("患者の行動・症状");
    const QString item10_60 = QStringLiteral("不穏症状");
    QTest::newRow("the setup tool's items")
        << QString()
        << QStringList{heading10, item10_60, QStringLiteral("車椅子+テーブル"), QStringLiteral("センサー使用有無"),
                       QStringLiteral("危険行動時")};
    // Rows of the master marked with a star show where the walk reached.
    QTest::newRow("an item without a box ends the walk")
        << QStringLiteral(R"(UPDATE "OVO2"."M_ITEM" SET "ITEMNM" = "ITEMNM" || '*';)"
                          R"( INSERT INTO "OVO2"."M_ITEM" VALUES (10, 70, '余分', 0))")
        << QStringList{heading10 + u'*', item10_60 + u'*', QStringLiteral("車椅子＋テーブル"),
                       QStringLiteral("使用センサー"), QStringLiteral("危険行動時")};
    // DSPKBN 1 is set on the rows 0 and 50 of items 30 and 40. Those keep the form's captions, yet
    // 50_50 after them shows its starred master name, so hidden rows do not end the walk.
    QTest::newRow("hidden rows keep the form's caption")
        << QStringLiteral(
               R"(UPDATE "OVO2"."M_ITEM" SET "ITEMNM" = "ITEMNM" || '*';)"
               R"( UPDATE "OVO2"."M_ITEM" SET "DSPKBN" = 1 WHERE "ITEMNO" IN (30, 40) AND "ITEMRNO" IN (0, 50))")
        << QStringList{heading10 + u'*', item10_60 + u'*', QStringLiteral("車椅子＋テーブル"),
                       QStringLiteral("使用センサー"), QStringLiteral("危険行動時*")};
}

void TstProgress::itemCaptions()
{
    QFETCH(QString, change);
    QFETCH(QStringList, captions);
    // The change is split at ';' into separate statements, each run through fixture().
    for (const QString &sql : change.split(u';', Qt::SkipEmptyParts))
        exec(fixture(), sql);
    Entry e(1, 0);
    const QStringList shown{e.c<QLabel>("lblITEM10")->text(), e.box(QStringLiteral("10_60"))->text(),
                            e.box(QStringLiteral("30_50"))->text(), e.c<QLabel>("lblITEM40")->text(),
                            e.box(QStringLiteral("50_50"))->text()};
    QCOMPARE(shown, captions);
}

void TstProgress::closeQuestion_data()
{
    QTest::addColumn<int>("rno");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asks");
    QTest::newRow("nothing changed") << 1 << "" << false;
    QTest::newRow("a tick") << 1 << "tick" << true;
    // Ticking and unticking again asks nothing, so the check compares against the loaded state
    // rather than counting edits.
    QTest::newRow("a tick and back") << 1 << "tick back" << false;
    QTest::newRow("the time") << 1 << "time" << true;
    QTest::newRow("the date") << 1 << "date" << true;
    QTest::newRow("a note") << 1 << "note" << true;
    QTest::newRow("new record untouched") << 0 << "" << false;
    // A new record that nothing touched closes quietly, but a copy counts as a change.
    QTest::newRow("new record after a copy") << 0 << "copy" << true;
}

void TstProgress::closeQuestion()
{
    QFETCH(int, rno);
    QFETCH(QString, change);
    QFETCH(bool, asks);
    // Record 1 exists for every row; rows with rno 0 open a new record beside it.
    addSurvey(fixture(), 1, {1, QStringLiteral("202401120745")});
    Entry e(1, rno);
    if (change.startsWith(QLatin1String("tick")))
        e.box(QStringLiteral("30_10"))->setChecked(true);
    if (change == QLatin1String("tick back"))
        e.box(QStringLiteral("30_10"))->setChecked(false);
    if (change == QLatin1String("time"))
        e.setTime(QStringLiteral("07:46"));
    if (change == QLatin1String("date"))
        e.setDate(QDate(2024, 1, 13));
    if (change == QLatin1String("note"))
        e.c<QLineEdit>("edtETCTEXT2")->setText(QStringLiteral("x"));
    if (change == QLatin1String("copy")) {
        dialogs().answer(true);
        e.c<QPushButton>("bbtnCopy")->click();
        QCOMPARE(dialogs().texts(), QStringList{kCopyQuestion});
        dialogs().clear();
    }
    if (asks)
        dialogs().answer(false);
    e.close();
    QCOMPARE(dialogs().texts(), asks ? QStringList{kUnsaved} : QStringList{});
    QCOMPARE(e.w->isVisible(), asks); // No keeps the window open
}

void TstProgress::exclusionDaysRefreshMarks()
{
    DbConnection &c = db();
    int openedFor = 0;
    QDate openedOn;
    // Stands in for the exclusion-days window: it records the case and the day and adds a mark on
    // that day, as a user would.
    WindowOpeners().ExclusionDays = [&](QWidget *, int KNO, const QDate &DTE) {
        openedFor = KNO;
        openedOn = DTE;
        addJogai(c, KNO, DTE.toString(QStringLiteral("yyyyMMdd")), 1);
    };
    Entry e(1, 0);
    e.setDate(QDate(2024, 1, 20));
    // 2024-01-20 has no mark yet.
    QVERIFY(!e.c<QLabel>("lblJOGAI")->isVisible());
    e.c<QPushButton>("bbtnJogai")->click();
    QCOMPARE(openedFor, 1);
    QCOMPARE(openedOn, QDate(2024, 1, 20));
    // After the opener returns, the entry reads the marks again.
    QVERIFY(e.c<QLabel>("lblJOGAI")->isVisible());
    QCOMPARE(e.c<QLabel>("lblJOGAI")->text(), QStringLiteral("拘束なし"));
    // A date typed by hand shows that day's marks.
    addSantei(c, 100, QStringLiteral("20240121"), 1);
    e.setDate(QDate(2024, 1, 21));
    QVERIFY(!e.c<QLabel>("lblJOGAI")->isVisible());
    QVERIFY(e.c<QLabel>("lblJRIYU2")->isVisible());
}

void TstProgress::mainWindowOpensTheList()
{
    QString shownCase;
    // Runs when a modal window appears: it reads the list's case label and closes the window, so
    // the opener returns.
    whenModal([&](QWidget *w) {
        if (w == FrmSelKeika)
            shownCase = child<QLabel>(w, QStringLiteral("lblSTRDTM"))->text();
        w->close();
    });
    QWidget owner;
    WindowOpeners().ProgressRecords(&owner, 2);
    // Case 2 was added without strtime, and the label holds only its date.
    QCOMPARE(shownCase, QStringLiteral("2024年2月1日"));
    // The pointer is cleared once the list has closed.
    QVERIFY(!FrmSelKeika);
}

void TstProgress::listShowsRecordsAndOpensEntry()
{
    DbConnection &c = db();
    addSurvey(
        c, 1,
        {1, QStringLiteral("202401110800"), 0, QStringLiteral("一"), QStringLiteral("状況"), QStringLiteral("経過")});
    addSurvey(c, 1, {2, QStringLiteral("202401120900"), 1});
    addJogai(c, 1, QStringLiteral("20240111"), 1);

    TFrmSelKeika list;
    list.set_KNO(1);
    list.show();
    auto *grid = child<TDBGridEx>(&list, QStringLiteral("dbgMei"));
    RecordSetModel *model = grid->recordSetModel();
    QStringList titles;
    for (int i = 0; i < model->columnCount(); ++i)
        titles << model->headerData(i, Qt::Horizontal).toString();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("№"), QStringLiteral("日時"), QStringLiteral("記録者"),
                          QStringLiteral("心身の状況"), QStringLiteral("経過記録"), QStringLiteral("拘束無"),
                          QStringLiteral("除外ｱｲｳ"), QStringLiteral("除外算定")}));
    // The deleted record 2 stays hidden until cbDel is ticked. Then row 0 holds record 2, so the
    // list shows it before record 1.
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("2024-01-11 08:00"));
    // Column 5 shows 〇 for the mark on 2024-01-11.
    QCOMPARE(model->data(model->index(0, 5)).toString(), QStringLiteral("〇"));
    child<QCheckBox>(&list, QStringLiteral("cbDel"))->click();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->field(0, QStringLiteral("RNO")).asInteger(), 2);

    // A new record from the list: the list is read again and shows it selected.
    whenModal([](QWidget *w) {
        QCOMPARE(FrmInpKeika, w);
        child<QLineEdit>(w, QStringLiteral("edtRECTANTO"))->setText(QStringLiteral("新"));
        child<QPushButton>(w, QStringLiteral("bbtnUpdate"))->click();
    });
    dialogs().answer(true);
    child<QPushButton>(&list, QStringLiteral("bbtnInput"))->click();
    QCOMPARE(dialogs().texts(), QStringList{kConfirm});
    QVERIFY(!FrmInpKeika);
    // With deleted rows still shown there are three rows. The new record is number 3, because 1
    // and 2 exist even though 2 is deleted.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->currentField(QStringLiteral("RNO")).asInteger(), 3);
    QCOMPARE(model->currentField(QStringLiteral("RECTANTO")).asString(), QStringLiteral("新"));

    // Changing the selected record opens it with its number.
    model->locate(QStringLiteral("RNO"), 1);
    int opened = -1;
    whenModal([&opened](QWidget *w) {
        opened = static_cast<TFrmInpKeika *>(w)->_RNO();
        static_cast<QDialog *>(w)->reject();
    });
    child<QPushButton>(&list, QStringLiteral("bbtnUpdate"))->click();
    QCOMPARE(opened, 1);
}

void TstProgress::listDeletes()
{
    DbConnection &c = db();
    addSurvey(c, 1, {1, QStringLiteral("202401110800")});
    addSurvey(c, 1, {2, QStringLiteral("202401120800")});
    TFrmSelKeika list;
    list.set_KNO(1);
    list.show();
    RecordSetModel *model = child<TDBGridEx>(&list, QStringLiteral("dbgMei"))->recordSetModel();
    // Shows deleted rows before selecting record 1 and deleting it.
    child<QCheckBox>(&list, QStringLiteral("cbDel"))->click();
    model->locate(QStringLiteral("RNO"), 1);
    dialogs().answer(true);
    child<QPushButton>(&list, QStringLiteral("bbtnDelete"))->click();
    QCOMPARE(dialogs().texts(),
             QStringList{QStringLiteral("削除されたデータは元に戻せません。\r\n削除してよろしいですか？")});
    // Deleting sets DELKBN to 1 instead of removing the row.
    QCOMPARE(surveyValue(c, 1, 1, QStringLiteral(R"("DELKBN")")), QStringLiteral("1"));
    QCOMPARE(surveyValue(c, 1, 2, QStringLiteral(R"("DELKBN")")), QStringLiteral("0"));
    // Deleted rows stay listed and selected while they are shown.
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->currentField(QStringLiteral("RNO")).asInteger(), 1);
}

void TstProgress::listPrintAndExclusionDays()
{
    DbConnection &c = db();
    QVector<int> printed;
    // The report opener only records the case numbers it is asked to print.
    WindowOpeners().ProgressRecordReport = [&](QWidget *, int KNO) { printed << KNO; };
    QVector<QDate> excluded;
    WindowOpeners().ExclusionDays = [&](QWidget *, int KNO, const QDate &DTE) {
        excluded << DTE;
        addJogai(c, KNO, QStringLiteral("20240111"), 2);
    };

    TFrmSelKeika list;
    list.set_KNO(1);
    list.show();
    auto *print = child<QPushButton>(&list, QStringLiteral("bbtnPrint"));
    print->click();
    // The list was opened before any record existed.
    QVERIFY(printed.isEmpty()); // nothing while the list is empty

    addSurvey(c, 1, {1, QStringLiteral("202401110800")});
    child<QPushButton>(&list, QStringLiteral("bbtnJogai"))->click();
    // The opener receives an invalid QDate from the list.
    QCOMPARE(excluded, QVector<QDate>{QDate()});
    RecordSetModel *model = child<TDBGridEx>(&list, QStringLiteral("dbgMei"))->recordSetModel();
    QCOMPARE(model->rowCount(), 1);
    // After the opener, the list is read again: the record added after opening appears, with 〇 in
    // column 6 for the mark the opener wrote.
    QCOMPARE(model->data(model->index(0, 6)).toString(), QStringLiteral("〇"));
    print->click();
    // With a row present, printing now asks for case 1.
    QCOMPARE(printed, QVector<int>{1});
}

QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
