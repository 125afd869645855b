/*
 * Qt Test cases for the patient maintenance window, its history window and the PatientStore
 * functions under them, run against a test database through WindowTestBase. initTestCase seeds
 * fixed patients and then calls keepRowsAsBase. Before each window test, init() logs in a
 * general-rank user and shows a fresh window, and cleanup() destroys it. Store tests insert
 * versions directly and read M_KANJA back. Window tests type a number, move focus out of the field
 * so the lookup runs, and click buttons while scripted dialogs answer. A patient is a chain of
 * rows with rising RNO, where ACTKBN 1 marks the current version and DELKBN 1 a deletion.
 */
#include "app/ShellOpeners.h"
#include "components/controls/DBGridEx.h"
#include "components/controls/NumberEdit.h"
#include "components/controls/plDateEdit.h"
#include "data/PatientStore.h"
#include "masters/FrmMntKanjaU.h"
#include "masters/FrmReKanjaU.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// One M_KANJA row, reduced to the three numbers that decide where the next version goes.
struct StoredRow {
    int rno;
    int actkbn;
    int delkbn;
};

// Reads all stored rows of one patient ordered by RNO, so last() is the row with the highest
// number.
QList<StoredRow> storedRows(DbConnection &db, int id)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT "RNO", "ACTKBN", "DELKBN" FROM "OVO2"."M_KANJA" WHERE "ID" = :ID ORDER BY "RNO")"));
    q.setInteger(QStringLiteral("ID"), id);
    q.open();
    QList<StoredRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows << StoredRow{q.field(QStringLiteral("RNO")).asInteger(), q.field(QStringLiteral("ACTKBN")).asInteger(),
                          q.field(QStringLiteral("DELKBN")).asInteger()};
    return rows;
}

// A fully filled version for any id. Tests change single fields of it so that each check covers
// one difference.
TKanjaVersion sample(int id)
{
    TKanjaVersion v;
    v.ID = id;
    v.KANA = QStringLiteral("ヤマダ タロウ");
    v.NAME = QStringLiteral("山田 太郎");
    // The window shows SEX 1 with the female button checked, as loadingANumber expects for the
    // sample patients.
    v.SEX = 1;
    v.BIRTH = QDate(1950, 1, 2);
    v.POSTCD = QStringLiteral("100-0001");
    v.ADR1 = QStringLiteral("東京都");
    v.ADR2 = QStringLiteral("千代田区");
    v.TEL = QStringLiteral("03-1111");
    v.KEITAI = QStringLiteral("090-1111");
    v.FAX = QStringLiteral("03-2222");
    v.MAIL = QStringLiteral("a@example.jp");
    v.BIKO = QStringLiteral("備考");
    return v;
}

// A text converted by the input method: the kana composition, then its conversion, then
// the commit.
void convertInName(QWidget *window, const QStringList &compositions, const QString &result)
{
    auto *name = child<QLineEdit>(window, "edtName");
    for (const QString &c : compositions) {
        // Each composition goes out as a preedit event with no attributes, in order, the way an
        // input method reports the growing text before it is committed.
        QInputMethodEvent preedit(c, {});
        QApplication::sendEvent(name, &preedit);
    }
    // An event carrying only a commit string ends the composition and puts the result into the
    // field.
    QInputMethodEvent commit;
    commit.setCommitString(result);
    QApplication::sendEvent(name, &commit);
}

// Wider view of a row for the window tests. It adds the name, the mobile number and the updating
// user, so a test can tell which version holds an edit and who retired it.
struct Version {
    int rno;
    int actkbn;
    int delkbn;
    QString name;
    QString keitai;
    QString upduser;
};

QList<Version> versions(DbConnection &db, int id)
{
    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA" WHERE "ID" = :ID ORDER BY "RNO")"));
    q.setInteger(QStringLiteral("ID"), id);
    q.open();
    QList<Version> rows;
    for (q.first(); !q.eof(); q.next())
        rows << Version{q.field(QStringLiteral("RNO")).asInteger(),    q.field(QStringLiteral("ACTKBN")).asInteger(),
                        q.field(QStringLiteral("DELKBN")).asInteger(), q.field(QStringLiteral("NAME")).asString(),
                        q.field(QStringLiteral("KEITAI")).asString(),  q.field(QStringLiteral("UPDUSERID")).asString()};
    return rows;
}

} // namespace

class TstMntKanja : public WindowTestBase {
    Q_OBJECT
public:
    // Passes TestDatabase::Content::Tables and FillWindowOpeners to the base, so the window
    // openers are the application's own. openedFromTheSettingsMenu depends on this.
    TstMntKanja() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();

    void insertNumbersAfterEveryStoredRow_data();
    void insertNumbersAfterEveryStoredRow();
    void insertStoresTrimmedTextsAndNulls();
    void insertKeepsBirthDayInSkippedMidnight();
    void differences_data();
    void differences();

    void init();
    void cleanup();
    void showingLeavesNumberEmpty();
    void enterGoesFromNumberToName();
    void loadingANumber_data();
    void loadingANumber();
    void ageIsOnThisPcsDate_data();
    void ageIsOnThisPcsDate();
    void numberBeyondTheColumnIsRefused();
    void failedLookupShowsTheDatabaseHeading();
    void saveRefusals_data();
    void saveRefusals();
    void savingNewAndChangedPatients();
    void savingWithoutChangeWritesNothing();
    void answeringNoWritesNothing();
    void failedSaveRollsBackAndKeepsTheEntry();
    void lockHeldElsewhereRefusesTheSaveAndKeepsTheEntry();
    void deleting();
    void deleteRefusals_data();
    void deleteRefusals();
    void changedOnAnotherPcMeanwhile_data();
    void changedOnAnotherPcMeanwhile();
    void kanaFollowsTheConversionsInTheName();
    void historyListsEveryRow();
    void historyDetails_data();
    void historyDetails();
    void openedFromTheSettingsMenu();

private:
    void enterNumber(const QString &text);
    // Clicks the window's button and answers Yes to the question it asks (更新/削除します).
    void clickAnsweringYes(const char *button);

    // Recreated in init() and destroyed in cleanup(), so each test starts from a newly shown
    // window with an empty number.
    std::unique_ptr<TFrmMntKanja> m_window;
};

void TstMntKanja::initTestCase()
{
    WindowTestBase::initTestCase();
    DbConnection &db = fixture();
    InsertKanjaVersion(db, sample(301), QStringLiteral("nurse1")); // for differences()
    // Patients of loadingANumber(): 401 current, 402 deleted, 404 born on a skipped midnight.
    InsertKanjaVersion(db, sample(401), QStringLiteral("nurse1"));
    TKanjaVersion gap = sample(404);
    gap.BIRTH = QDate(1949, 4, 3);
    InsertKanjaVersion(db, gap, QStringLiteral("nurse1"));
    // Patient 402 has only a row with ACTKBN 0 and DELKBN 1, so it has no current version and the
    // window treats it as new.
    exec(
        db,
        QStringLiteral(
            R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","SEX","DELKBN") VALUES (402, 1, 0, '旧', 0, 1))"));
    // The three versions of historyDetails() and historyListsEveryRow().
    exec(
        db,
        QStringLiteral(
            R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","KANA","SEX","BIRTH","TEL","DELKBN","INSDTM","INSUSERID","UPDDTM","UPDUSERID") VALUES)"
            R"( (901, 1, 0, '一', 'イチ', 1, TO_TIMESTAMP('1949-04-03','YYYY-MM-DD'), '03-9', 0, '2024-05-06 07:08:09', 'nurse1', '2024-06-01 10:00:00', 'clerk7'),)"
            R"( (901, 2, 0, '二', 'ニ', 0, NULL, NULL, 1, '2024-06-01 10:00:00', 'clerk7', '2024-07-01 11:00:00', 'clerk9'),)"
            R"( (901, 3, 1, '三', 'サン', 0, TO_TIMESTAMP('2000-01-01','YYYY-MM-DD'), NULL, 0, '2024-07-01 11:00:00', 'clerk9', NULL, NULL))"));
    // Comes after all the seeding, so every row inserted above is included in what keepRowsAsBase
    // keeps.
    database().keepRowsAsBase();
}

void TstMntKanja::init()
{
    WindowTestBase::init();
    // Logs in as clerk7, so rows that the window retires or deletes carry that id in UPDUSERID.
    // savingNewAndChangedPatients and deleting check this.
    logInAs(QStringLiteral("clerk7"), TUserRank::General);
    m_window = std::make_unique<TFrmMntKanja>();
    m_window->show();
    // Waits for activation, so focus checks such as the one in showingLeavesNumberEmpty see the
    // window's own first focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TstMntKanja::cleanup()
{
    // The window is destroyed before the base class cleans up.
    m_window.reset();
    WindowTestBase::cleanup();
}

void TstMntKanja::clickAnsweringYes(const char *button)
{
    // The answer is set before the click because the question is asked during click(), and no test
    // code runs in between.
    dialogs().answer(true);
    child<QPushButton>(m_window.get(), button)->click();
}

void TstMntKanja::enterNumber(const QString &text)
{
    // Focus goes into the number field, the text is set, and focus then moves to the name. The
    // lookup runs on leaving the field, so without the second setFocus nothing would be loaded.
    auto *number = child<TNumberEdit>(m_window.get(), "nedtID");
    number->setFocus();
    number->setText(text);
    child<QLineEdit>(m_window.get(), "edtName")->setFocus();
}

void TstMntKanja::insertNumbersAfterEveryStoredRow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("before"); // rows stored first: "RNO:ACTKBN:DELKBN" each
    QTest::addColumn<int>("expectedRno");

    // The new RNO is one above the highest RNO stored for that id, whatever the flags. Rows 1 and
    // 2 give 3, and rows 1 and 7 give 8. Row 999 with RNO 50 is added in every case to show that
    // other ids do not count, and the last row isolates that case.
    QTest::newRow("new patient") << 101 << "" << 1;
    QTest::newRow("after two retired rows") << 102 << "1:0:0 2:0:0" << 3;
    QTest::newRow("after a deleted patient") << 103 << "1:0:0 2:0:1" << 3;
    QTest::newRow("gap in the numbers: above the highest") << 104 << "1:0:0 7:0:1" << 8;
    QTest::newRow("other numbers do not count") << 105 << "" << 1;
}

void TstMntKanja::insertNumbersAfterEveryStoredRow()
{
    QFETCH(int, id);
    QFETCH(QString, before);
    QFETCH(int, expectedRno);

    DbConnection &db = fixture();
    exec(db,
         QStringLiteral(
             R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN") VALUES (999, 50, 1, 'x', 0))"));
    // Each "RNO:ACTKBN:DELKBN" item becomes one row. SkipEmptyParts makes an empty string insert
    // nothing.
    for (const QString &row : before.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(u':');
        exec(db,
             QStringLiteral(
                 R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","DELKBN") VALUES (%1, %2, %3, 'x', %4))")
                 .arg(id)
                 .arg(parts[0], parts[1], parts[2]));
    }
    InsertKanjaVersion(db, sample(id), QStringLiteral("nurse1"));

    const QList<StoredRow> rows = storedRows(db, id);
    // The new version is the last row. It is current (ACTKBN 1) and not deleted, even when the row
    // before it is deleted.
    QCOMPARE(rows.last().rno, expectedRno);
    QCOMPARE(rows.last().actkbn, 1);
    QCOMPARE(rows.last().delkbn, 0);
    exec(db, QStringLiteral(R"(DELETE FROM "OVO2"."M_KANJA" WHERE "ID" = 999)"));
}

void TstMntKanja::insertStoresTrimmedTextsAndNulls()
{
    DbConnection &db = fixture();
    TKanjaVersion v = sample(201);
    // Texts lose leading and trailing spaces and tabs, and become NULL when nothing is left. An
    // ideographic space is not removed, as the NAME and BIKO checks show.
    v.KANA = QStringLiteral("  ");
    v.NAME = QStringLiteral(" \t山田　花子 "); // the ideographic space inside and at the end stays
    v.POSTCD = QString();
    v.ADR1 = QStringLiteral("  東京都 ");
    v.ADR2 = QStringLiteral("\t");
    v.TEL = QString();
    v.KEITAI = QStringLiteral(" 090 ");
    v.FAX = QStringLiteral(" ");
    v.MAIL = QString();
    v.BIKO = QStringLiteral("　"); // an ideographic space is text
    InsertKanjaVersion(db, v, QStringLiteral("nurse1"));

    DbQuery q(db);
    // BIRTH is formatted with its time to show it was stored at midnight. RECENT checks that the
    // insert stamp is within 60 seconds of the database clock instead of comparing exact times.
    q.add(QStringLiteral(R"(SELECT *, TO_CHAR("BIRTH", 'YYYY-MM-DD HH24:MI') AS BIRTHTEXT,)"));
    q.add(QStringLiteral(R"(  ABS(EXTRACT(EPOCH FROM ("INSDTM" - NOW()))) < 60 AS RECENT)"));
    q.add(QStringLiteral(R"(  FROM "OVO2"."M_KANJA" WHERE "ID" = 201)"));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QVERIFY(q.field(QStringLiteral("KANA")).isNull());
    QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("山田　花子"));
    QCOMPARE(q.field(QStringLiteral("SEX")).asInteger(), 1);
    QCOMPARE(q.field(QStringLiteral("BIRTHTEXT")).asString(), QStringLiteral("1950-01-02 00:00"));
    QVERIFY(q.field(QStringLiteral("POSTCD")).isNull());
    QCOMPARE(q.field(QStringLiteral("ADR1")).asString(), QStringLiteral("東京都"));
    QVERIFY(q.field(QStringLiteral("ADR2")).isNull());
    QVERIFY(q.field(QStringLiteral("TEL")).isNull());
    QCOMPARE(q.field(QStringLiteral("KEITAI")).asString(), QStringLiteral("090"));
    QVERIFY(q.field(QStringLiteral("FAX")).isNull());
    QVERIFY(q.field(QStringLiteral("MAIL")).isNull());
    QCOMPARE(q.field(QStringLiteral("BIKO")).asString(), QStringLiteral("　"));
    QCOMPARE(q.field(QStringLiteral("INSUSERID")).asString(), QStringLiteral("nurse1"));
    QVERIFY(q.field(QStringLiteral("RECENT")).value().toBool());
    // A first insert leaves the update pair NULL. Only retiring a row fills them in.
    QVERIFY(q.field(QStringLiteral("UPDDTM")).isNull());
    QVERIFY(q.field(QStringLiteral("UPDUSERID")).isNull());
}

void TstMntKanja::insertKeepsBirthDayInSkippedMidnight()
{
    // Tokyo's clocks jumped from 00:00 to 01:00 on 1949-04-03.
    DbConnection &db = fixture();
    // The date is read back three ways: as the raw column, through ReadCurrent, and through
    // VersionDiffers against the inserted version. VersionDiffers must see no change, so such a
    // patient saved unchanged is not taken as changed.
    TKanjaVersion v = sample(202);
    v.BIRTH = QDate(1949, 4, 3);
    InsertKanjaVersion(db, v, QStringLiteral("nurse1"));

    DbQuery q(db);
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA" WHERE "ID" = 202)"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("BIRTH")).asDate(), QDate(1949, 4, 3));
    const std::optional<PatientStore::TKanjaCurrent> current = PatientStore::ReadCurrent(db, 202);
    QVERIFY(current);
    QCOMPARE(current->version.BIRTH, QDate(1949, 4, 3));
    QVERIFY(!PatientStore::VersionDiffers(current->version, v));
}

void TstMntKanja::differences_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("differs");

    // Each row changes one field of the stored sample(301) and says whether VersionDiffers must
    // notice. Blanks around a text do not count. Letter case does, and so does emptying a field.
    QTest::newRow("same") << ""
                          << "" << false;
    QTest::newRow("blanks around a text") << "ADR1"
                                          << "  東京都 " << false;
    QTest::newRow("kana") << "KANA"
                          << "ヤマダ タロオ" << true;
    QTest::newRow("name") << "NAME"
                          << "山田 次郎" << true;
    QTest::newRow("case counts") << "MAIL"
                                 << "A@example.jp" << true;
    QTest::newRow("mobile only") << "KEITAI"
                                 << "090-1112" << true;
    QTest::newRow("emptied fax") << "FAX"
                                 << "" << true;
    QTest::newRow("remark") << "BIKO"
                            << "備考２" << true;
    QTest::newRow("sex") << "SEX"
                         << "0" << true;
    QTest::newRow("birth") << "BIRTH"
                           << "1950-01-03" << true;
}

void TstMntKanja::differences()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, differs);

    // Only the named column is changed. "same" matches no branch, so the unchanged sample is
    // compared.
    TKanjaVersion v = sample(301);
    if (column == "KANA")
        v.KANA = value;
    if (column == "NAME")
        v.NAME = value;
    if (column == "ADR1")
        v.ADR1 = value;
    if (column == "MAIL")
        v.MAIL = value;
    if (column == "KEITAI")
        v.KEITAI = value;
    if (column == "FAX")
        v.FAX = value;
    if (column == "BIKO")
        v.BIKO = value;
    if (column == "SEX")
        v.SEX = value.toInt();
    if (column == "BIRTH")
        v.BIRTH = QDate::fromString(value, Qt::ISODate);

    const std::optional<PatientStore::TKanjaCurrent> current = PatientStore::ReadCurrent(fixture(), 301);
    QVERIFY(current);
    // Patient 301 is inserted once, in initTestCase, so its current version is RNO 1.
    QCOMPARE(current->RNO, 1);
    QCOMPARE(PatientStore::VersionDiffers(current->version, v), differs);
}

void TstMntKanja::showingLeavesNumberEmpty()
{
    QWidget *w = m_window.get();
    QCOMPARE(w->windowTitle(), AppTitle);
    QCOMPARE(textOf(w, "slblTitle"), QStringLiteral("患者メンテナンス"));
    // An empty number, a hidden status shape, a disabled delete button, male checked and no birth
    // date: the state the other window tests start from.
    QCOMPARE(textOf(w, "nedtID"), QString());
    QVERIFY(!child<QWidget>(w, "shpSts")->isVisible());
    QVERIFY(!child<QPushButton>(w, "bbtnDelete")->isEnabled());
    QVERIFY(child<QRadioButton>(w, "rbMale")->isChecked());
    QVERIFY(child<TplDateEdit>(w, "pdeBirth")->isEmpty());
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "nedtID"));
    QVERIFY(dialogs().shown().isEmpty());
}

// Enter and Tab go from the number straight to the name: the search button beside the
// number is not in the chain (a Space that converts the name cannot press it).
void TstMntKanja::enterGoesFromNumberToName()
{
    QWidget *w = m_window.get();
    auto *number = child<TNumberEdit>(w, "nedtID");
    // Both keys are tried from the same starting state. 403 has no stored row, so the status
    // afterwards reads as new.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
        number->setFocus();
        number->setText(QStringLiteral("403"));
        QTest::keyClick(number, key);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "edtName"));
    }
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("新　規"));
    QVERIFY(dialogs().shown().isEmpty());
}

void TstMntKanja::loadingANumber_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<bool>("canDelete");

    // Deleted and unknown numbers both show as new, with blank fields and delete disabled. The
    // birth label shows the Western date followed by the era date in brackets.
    QTest::newRow("current patient") << 401 << "更　新"
                                     << "山田 太郎"
                                     << "1950/1/2 (昭和25年1月2日)" << true;
    QTest::newRow("deleted patient") << 402 << "新　規"
                                     << ""
                                     << "" << false;
    QTest::newRow("unknown number") << 403 << "新　規"
                                    << ""
                                    << "" << false;
    QTest::newRow("skipped midnight") << 404 << "更　新"
                                      << "山田 太郎"
                                      << "1949/4/3 (昭和24年4月3日)" << true;
}

void TstMntKanja::loadingANumber()
{
    QFETCH(int, id);
    QFETCH(QString, status);
    QFETCH(QString, name);
    QFETCH(QString, birth);
    QFETCH(bool, canDelete);

    QWidget *w = m_window.get();
    // Something typed before is replaced.
    setEdit(w, "edtName", QStringLiteral("前の入力"));
    setEdit(w, "edtKeitai", QStringLiteral("999"));
    child<QRadioButton>(w, "rbFemale")->setChecked(false);
    enterNumber(QString::number(id));

    QVERIFY(child<QWidget>(w, "shpSts")->isVisible());
    QCOMPARE(textOf(w, "lblSts"), status);
    QCOMPARE(textOf(w, "edtName"), name);
    QCOMPARE(textOf(w, "lblBIRTH"), birth);
    QCOMPARE(child<QPushButton>(w, "bbtnDelete")->isEnabled(), canDelete);
    if (canDelete) {
        QCOMPARE(textOf(w, "edtKana"), QStringLiteral("ヤマダ タロウ"));
        QVERIFY(child<QRadioButton>(w, "rbFemale")->isChecked());
        QCOMPARE(textOf(w, "edtPost"), QStringLiteral("100-0001"));
        QCOMPARE(textOf(w, "edtAdr1"), QStringLiteral("東京都"));
        QCOMPARE(textOf(w, "edtAdr2"), QStringLiteral("千代田区"));
        QCOMPARE(textOf(w, "edtTEL"), QStringLiteral("03-1111"));
        QCOMPARE(textOf(w, "edtKeitai"), QStringLiteral("090-1111"));
        QCOMPARE(textOf(w, "edtFAX"), QStringLiteral("03-2222"));
        QCOMPARE(textOf(w, "edtEMail"), QStringLiteral("a@example.jp"));
        QCOMPARE(textOf(w, "edtBiko"), QStringLiteral("備考"));
        // The age depends on today's date, so only its presence is checked here.
        // ageIsOnThisPcsDate checks actual values.
        QVERIFY(!textOf(w, "lblAGE").isEmpty());
    } else {
        for (const char *e : {"edtKana", "edtPost", "edtAdr1", "edtAdr2", "edtTEL", "edtKeitai", "edtFAX", "edtEMail",
                              "edtBiko", "lblAGE"})
            QCOMPARE(textOf(w, e), QString());
        QVERIFY(child<QRadioButton>(w, "rbMale")->isChecked());
        QVERIFY(child<TplDateEdit>(w, "pdeBirth")->isEmpty());
    }
    QVERIFY(dialogs().shown().isEmpty());

    // Emptying the number again hides the status and disables delete, whatever had been loaded.
    enterNumber(QString());
    QVERIFY(!child<QWidget>(w, "shpSts")->isVisible());
    QVERIFY(!child<QPushButton>(w, "bbtnDelete")->isEnabled());
}

void TstMntKanja::ageIsOnThisPcsDate_data()
{
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("age");
    QTest::addColumn<QString>("shownBirth");

    // The age is whole years, compared by month and day. A Feb 29 birth is 22 on Feb 28 of a
    // common year and 23 on Mar 1. A birth one day short of a year gives 0. The century rows cover
    // a year that is not a leap year, giving 99 on Feb 28 and 100 on Mar 1. The era rows show that
    // the first Reiwa year is printed as 1.
    const QDate leapBorn(2000, 2, 29);
    const QString leapShown = QStringLiteral("2000/2/29 (平成12年2月29日)");
    QTest::newRow("leap-day birth, Feb 28 of a common year") << leapBorn << QDate(2023, 2, 28) << "22" << leapShown;
    QTest::newRow("leap-day birth, Mar 1 of a common year") << leapBorn << QDate(2023, 3, 1) << "23" << leapShown;
    QTest::newRow("leap-day birth on its birthday") << leapBorn << QDate(2024, 2, 29) << "24" << leapShown;
    QTest::newRow("born today") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << "0"
                                << "2024/2/29 (令和6年2月29日)";
    QTest::newRow("last day of Heisei, a day short of a year") << QDate(2019, 4, 30) << QDate(2020, 4, 29) << "0"
                                                               << "2019/4/30 (平成31年4月30日)";
    QTest::newRow("first day of Reiwa, first birthday") << QDate(2019, 5, 1) << QDate(2020, 5, 1) << "1"
                                                        << "2019/5/1 (令和1年5月1日)";
    QTest::newRow("end of February 2100, not leap") << QDate(2000, 3, 1) << QDate(2100, 2, 28) << "99"
                                                    << "2000/3/1 (平成12年3月1日)";
    QTest::newRow("first of March 2100") << QDate(2000, 3, 1) << QDate(2100, 3, 1) << "100"
                                         << "2000/3/1 (平成12年3月1日)";
}

// The age shown is the whole years from the birth date to this PC's date.
void TstMntKanja::ageIsOnThisPcsDate()
{
    QFETCH(QDate, birth);
    QFETCH(QDate, today);
    QFETCH(QString, age);
    QFETCH(QString, shownBirth);
    TKanjaVersion v = sample(501);
    v.BIRTH = birth;
    InsertKanjaVersion(db(), v, QStringLiteral("nurse1"));
    // The clock holds the given date as today while it lives, so the age does not depend on the
    // machine's calendar.
    const FixedClock clock(today);

    enterNumber(QStringLiteral("501"));
    QCOMPARE(textOf(m_window.get(), "lblBIRTH"), shownBirth);
    QCOMPARE(textOf(m_window.get(), "lblAGE"), age);
    QVERIFY(dialogs().shown().isEmpty());
}

void TstMntKanja::numberBeyondTheColumnIsRefused()
{
    QWidget *w = m_window.get();
    // 2147483648 is one above the largest signed 32-bit value. It is refused on leaving the field
    // and again when saving, and no row is stored.
    enterNumber(QStringLiteral("2147483648"));
    QCOMPARE(dialogs().texts(), QStringList{"患者番号は2147483647以下で入力してください。"});
    QCOMPARE(dialogs().shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(!child<QWidget>(w, "shpSts")->isVisible());
    QVERIFY(!child<QPushButton>(w, "bbtnDelete")->isEnabled());

    dialogs().clear();
    setEdit(w, "edtName", QStringLiteral("大きな番号"));
    child<TplDateEdit>(w, "pdeBirth")->setDate(QDate(1960, 1, 1));
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{"患者番号は2147483647以下で入力してください。"});

    DbQuery q(db());
    q.add(QStringLiteral(R"(SELECT * FROM "OVO2"."M_KANJA" WHERE "NAME" = '大きな番号')"));
    q.open();
    QVERIFY(q.isEmpty());
}

// A lookup that the database refuses, on leaving the number field: the standard heading with
// the driver's text, and the number stays as typed.
void TstMntKanja::failedLookupShowsTheDatabaseHeading()
{
    // Renaming the table makes the lookup fail. It is renamed back straight away so the rest of
    // this test, and the tests after it, find the table.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA" RENAME TO "M_KANJA_ASIDE")"));
    enterNumber(QStringLiteral("401"));
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA_ASIDE" RENAME TO "M_KANJA")"));

    QCOMPARE(dialogs().shown().size(), 1);
    const QString shown = dialogs().texts().at(0);
    QVERIFY2(shown.startsWith(QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("M_KANJA")), qPrintable(shown));
    // The number is kept so the user can try again. The second lookup below then succeeds and
    // shows the patient as an update.
    QCOMPARE(textOf(m_window.get(), "nedtID"), QStringLiteral("401"));

    dialogs().clear();
    enterNumber(QStringLiteral("401"));
    QVERIFY(dialogs().shown().isEmpty());
    QCOMPARE(textOf(m_window.get(), "lblSts"), QStringLiteral("更　新"));
}

void TstMntKanja::saveRefusals_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("birth");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    // The checks run in the order number, name, birth. Each row fills all but one of them, and
    // focus must land on the field at fault.
    QTest::newRow("no number") << ""
                               << "山田" << true << "患者番号が未入力です。"
                               << "nedtID";
    QTest::newRow("blank name") << "801"
                                << " \t " << true << "氏名が未入力です。"
                                << "edtName";
    QTest::newRow("no birth date") << "801"
                                   << "山田" << false << "生年月日が未入力です。"
                                   << "pdeBirth";
}

void TstMntKanja::saveRefusals()
{
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(bool, birth);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    QWidget *w = m_window.get();
    enterNumber(number);
    setEdit(w, "edtName", name);
    if (birth)
        child<TplDateEdit>(w, "pdeBirth")->setDate(QDate(1960, 1, 1));
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{message});
    QCOMPARE(dialogs().shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(QApplication::focusWidget());
    QWidget *focused = QApplication::focusWidget();
    // The date edit may pass focus to an inner editor, so the parent's object name also counts as
    // a match.
    QVERIFY(focused->objectName() == focus || focused->parentWidget()->objectName() == focus);
    // No row saves patient 801, so any stored version would mean the refused save wrote something.
    QVERIFY(versions(db(), 801).isEmpty());
}

void TstMntKanja::savingNewAndChangedPatients()
{
    QWidget *w = m_window.get();
    auto save = [&] { clickAnsweringYes("bbtnInsert"); };

    enterNumber(QStringLiteral("501"));
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("新　規"));
    // The surrounding blanks are trimmed on saving, and the name shown afterwards is the trimmed
    // one.
    setEdit(w, "edtName", QStringLiteral(" 佐藤 花子 "));
    child<QRadioButton>(w, "rbFemale")->setChecked(true);
    child<TplDateEdit>(w, "pdeBirth")->setDate(QDate(1949, 4, 3));
    setEdit(w, "edtAdr1", QStringLiteral("  "));
    save();
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    QCOMPARE(dialogs().shown().at(0).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);
    // After a save, the window shows the saved patient as an update and puts focus back on the
    // number.
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("更　新"));
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("佐藤 花子"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "nedtID"));
    QList<Version> rows = versions(db(), 501);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].rno, 1);
    QCOMPARE(rows[0].actkbn, 1);

    // A change of the mobile number alone is a change: one row retired, one added.
    dialogs().clear();
    setEdit(w, "edtKeitai", QStringLiteral("080-1234"));
    save();
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    rows = versions(db(), 501);
    // Row 1 is retired with clerk7 as its updater. The new row gets RNO 2, is current, and has no
    // updater yet.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].actkbn, 0);
    QCOMPARE(rows[0].upduser, QStringLiteral("clerk7"));
    QCOMPARE(rows[1].rno, 2);
    QCOMPARE(rows[1].actkbn, 1);
    QCOMPARE(rows[1].keitai, QStringLiteral("080-1234"));
    QCOMPARE(rows[1].upduser, QString());

    // A number whose patient was deleted goes on after the deleted rows.
    exec(
        db(),
        QStringLiteral(
            R"(INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","SEX","DELKBN") VALUES (502, 1, 0, '旧', 0, 0), (502, 2, 0, '旧', 0, 1))"));
    enterNumber(QStringLiteral("502"));
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("新　規"));
    setEdit(w, "edtName", QStringLiteral("新しい人"));
    child<TplDateEdit>(w, "pdeBirth")->setDate(QDate(1970, 7, 7));
    dialogs().clear();
    save();
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    rows = versions(db(), 502);
    // 502 already had rows 1 and 2, the second one deleted. The new version takes RNO 3, and both
    // old rows keep their values and an empty updater.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[2].rno, 3);
    QCOMPARE(rows[2].actkbn, 1);
    QCOMPARE(rows[1].delkbn, 1); // the deleted row stays as it was
    QCOMPARE(rows[1].upduser, QString());
}

void TstMntKanja::savingWithoutChangeWritesNothing()
{
    InsertKanjaVersion(db(), sample(601), QStringLiteral("nurse1"));
    enterNumber(QStringLiteral("601"));
    setEdit(m_window.get(), "edtAdr1", QStringLiteral(" 東京都  ")); // blanks around are no change
    clickAnsweringYes("bbtnInsert");
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    // The question is still asked, but no version is added because nothing differs.
    QCOMPARE(versions(db(), 601).size(), 1);
}

void TstMntKanja::answeringNoWritesNothing()
{
    QWidget *w = m_window.get();
    enterNumber(QStringLiteral("602"));
    setEdit(w, "edtName", QStringLiteral("山田"));
    child<TplDateEdit>(w, "pdeBirth")->setDate(QDate(1960, 1, 1));
    // Answering No writes nothing and leaves the window showing the patient as new.
    dialogs().answer(false);
    child<QPushButton>(w, "bbtnInsert")->click();
    QCOMPARE(dialogs().texts(), QStringList{"更新します。\r\nよろしいですか？"});
    QVERIFY(versions(db(), 602).isEmpty());
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("新　規"));
}

void TstMntKanja::failedSaveRollsBackAndKeepsTheEntry()
{
    InsertKanjaVersion(db(), sample(603), QStringLiteral("nurse1"));
    // The retiring update goes through, the insert fails: both must be undone.
    exec(fixture(),
         QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA" ADD CONSTRAINT tst_no_failure CHECK ("NAME" <> '失敗'))"));
    QWidget *w = m_window.get();
    enterNumber(QStringLiteral("603"));
    setEdit(w, "edtName", QStringLiteral("失敗"));
    clickAnsweringYes("bbtnInsert");
    // The constraint is dropped right after the click, so later saves of that name are not
    // refused.
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."M_KANJA" DROP CONSTRAINT tst_no_failure)"));

    QCOMPARE(dialogs().shown().size(), 2);
    QCOMPARE(dialogs().texts().at(0), QStringLiteral("更新します。\r\nよろしいですか？"));
    QVERIFY(dialogs().texts().at(1).startsWith(QStringLiteral("更新に失敗しました。\r\nエラー内容: ")));
    QVERIFY(dialogs().texts().at(1).contains(QStringLiteral("tst_no_failure")));
    QCOMPARE(dialogs().shown().at(1).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Warning);
    const QList<Version> rows = versions(db(), 603);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].actkbn, 1);
    // The original row is still current with no updater, so the retiring update was undone
    // together with the failed insert. No transaction is left open.
    QCOMPARE(rows[0].upduser, QString());
    QVERIFY(!db().inTransaction());
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("失敗"));
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "nedtID"));
}

// Another PC, or a user's own client, holds the patient's row inside an open transaction: the
// save waits no longer than the database lets it, says why and keeps what was typed; once the
// lock is gone it saves.
void TstMntKanja::lockHeldElsewhereRefusesTheSaveAndKeepsTheEntry()
{
    InsertKanjaVersion(db(), sample(604), QStringLiteral("nurse1"));
    // A second connection, as another user, locks the patient's row with SELECT FOR UPDATE inside
    // an open transaction, so this window's save runs into a held lock.
    database().ensureUser(QStringLiteral("other"), TUserRank::General);
    DbConnection other;
    database().openAsUser(other, QStringLiteral("other"));
    other.beginTrans();
    exec(other, QStringLiteral(R"(SELECT "RNO" FROM "OVO2"."M_KANJA" WHERE "ID" = 604 FOR UPDATE)"));

    QWidget *w = m_window.get();
    enterNumber(QStringLiteral("604"));
    setEdit(w, "edtName", QStringLiteral("待機 中"));
    clickAnsweringYes("bbtnInsert");
    QCOMPARE(
        dialogs().texts(),
        (QStringList{
            QStringLiteral("更新します。\r\nよろしいですか？"),
            QStringLiteral("他のPCが保存中のため保存できませんでした。しばらくしてからもう一度実行してください。")}));
    QCOMPARE(dialogs().shown().at(1).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Warning);
    // Only the original row exists and no transaction is open, so the refused save left nothing
    // half-done.
    QCOMPARE(versions(db(), 604).size(), 1);
    QVERIFY(!db().inTransaction());
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("待機 中"));

    // Once the lock is released, the same click saves and adds a second version.
    other.rollbackTrans();
    dialogs().clear();
    clickAnsweringYes("bbtnInsert");
    QCOMPARE(dialogs().texts(), QStringList{QStringLiteral("更新します。\r\nよろしいですか？")});
    const QList<Version> rows = versions(db(), 604);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].actkbn, 1);
}

void TstMntKanja::deleting()
{
    // Deleting marks the current row itself with ACTKBN 0 and DELKBN 1 instead of adding a row,
    // and stamps the updater. The window then resets to an empty new entry.
    InsertKanjaVersion(db(), sample(701), QStringLiteral("nurse1"));
    QWidget *w = m_window.get();
    enterNumber(QStringLiteral("701"));
    clickAnsweringYes("bbtnDelete");
    QCOMPARE(dialogs().texts(), QStringList{"削除します。\r\nよろしいですか？"});
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);
    const QList<Version> rows = versions(db(), 701);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].actkbn, 0);
    QCOMPARE(rows[0].delkbn, 1);
    QCOMPARE(rows[0].upduser, QStringLiteral("clerk7"));
    QCOMPARE(textOf(w, "lblSts"), QStringLiteral("新　規"));
    QCOMPARE(textOf(w, "edtName"), QString());
    QVERIFY(!child<QPushButton>(w, "bbtnDelete")->isEnabled());
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "nedtID"));
}

void TstMntKanja::deleteRefusals_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("case_");
    QTest::addColumn<QList<bool>>("answers"); // to the question, when it is asked
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("deleted");

    const QString ask = QStringLiteral("削除します。\r\nよろしいですか？");
    // Each id has its own case. "gone" is deleted by SQL after the lookup. "admitted" has a
    // D_NTDATA row with NKBN 1 for its id, "other" has one for id + 1000, "nkbn0" has NKBN 0, and
    // "notable" has no table at all. Only "gone" and "admitted" are refused before the question,
    // so answers are queued only where the question comes.
    QTest::newRow("deleted meanwhile") << 711 << "gone" << QList<bool>{} << QStringList{"存在しない患者番号です。"}
                                       << false;
    QTest::newRow("admitted") << 712 << "admitted" << QList<bool>{}
                              << QStringList{"入院情報があります。削除できません。"} << false;
    QTest::newRow("admission of another patient") << 713 << "other" << QList<bool>{true} << QStringList{ask} << true;
    QTest::newRow("not an admission row") << 714 << "nkbn0" << QList<bool>{true} << QStringList{ask} << true;
    QTest::newRow("no admissions table") << 715 << "notable" << QList<bool>{true} << QStringList{ask} << true;
    QTest::newRow("answered No") << 716 << "no" << QList<bool>{false} << QStringList{ask} << false;
}

void TstMntKanja::deleteRefusals()
{
    QFETCH(int, id);
    QFETCH(QString, case_);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, messages);
    QFETCH(bool, deleted);

    InsertKanjaVersion(db(), sample(id), QStringLiteral("nurse1"));
    QStringList admissions;
    if (case_ == "admitted")
        admissions << QStringLiteral("%1, 1").arg(id);
    if (case_ == "other")
        admissions << QStringLiteral("%1, 1").arg(id + 1000);
    if (case_ == "nkbn0")
        admissions << QStringLiteral("%1, 0").arg(id);
    // The session flag is false only for "notable", and that case also skips creating D_NTDATA.
    session().NtDataExists = case_ != "notable";
    if (session().NtDataExists)
        database().createNursingNeedTable(QStringLiteral("D_NTDATA"), QStringLiteral(R"("ID" integer, "NKBN" integer)"),
                                          admissions);
    for (bool yes : answers)
        dialogs().answer(yes);

    enterNumber(QString::number(id));
    // The deletion happens after the lookup, so the window still shows the patient as current when
    // delete is clicked.
    if (case_ == "gone")
        exec(fixture(),
             QStringLiteral(R"(UPDATE "OVO2"."M_KANJA" SET "DELKBN" = 1, "ACTKBN" = 0 WHERE "ID" = %1)").arg(id));
    child<QPushButton>(m_window.get(), "bbtnDelete")->click();
    QCOMPARE(dialogs().texts(), messages);
    const QList<Version> rows = versions(db(), id);
    QCOMPARE(rows.size(), 1);
    // For "gone", the SQL update has already set both flags, so only the row count is checked.
    if (case_ != "gone") {
        QCOMPARE(rows[0].delkbn, deleted ? 1 : 0);
        QCOMPARE(rows[0].actkbn, deleted ? 0 : 1);
    }
}

// Another PC's writer that takes no lock (a client of its own at the server) makes a new
// version of patient id while this PC's save of the same patient waits for its row: psql,
// in a transaction that commits once the save waits.
class LocklessWriter {
public:
    // Runs psql as the superuser against the test port. The script retires the patient's current
    // row and inserts the next RNO. It then polls, at most 3000 times with a 10 ms sleep, for any
    // session of this database to wait on a lock, and commits. This window's save is therefore
    // blocked behind rows it cannot yet see.
    LocklessWriter(const QString &database, int id)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), TestDatabase::superuserPassword());
        env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("other-pc"));
        m_psql.setProcessEnvironment(env);
        // With ON_ERROR_STOP, a failing statement ends psql with a non-zero exit code, which
        // finished() reports as failure.
        m_psql.start(QStringLiteral("psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                      QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                      QStringLiteral("-p"), qEnvironmentVariable("KOVO_TEST_PORT"), QStringLiteral("-U"),
                      QStringLiteral("postgres"), QStringLiteral("-d"), database});
        // The wait for the save has a cap, so that a save that never waits fails the test
        // instead of hanging it.
        m_psql.write(QStringLiteral(R"(BEGIN;
UPDATE "OVO2"."M_KANJA" SET "ACTKBN" = 0 WHERE "ID" = %1 AND "ACTKBN" = 1;
INSERT INTO "OVO2"."M_KANJA" ("ID","RNO","ACTKBN","NAME","SEX","DELKBN")
  SELECT %1, MAX("RNO") + 1, 1, '他端末', 0, 0 FROM "OVO2"."M_KANJA" WHERE "ID" = %1;
DO $$ BEGIN
  FOR i IN 1..3000 LOOP
    EXIT WHEN EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock');
    PERFORM pg_sleep(0.01);
  END LOOP;
END $$;
COMMIT;
)")
                         .arg(id)
                         .toUtf8());
        // Closing stdin lets psql exit after the script's COMMIT instead of waiting for more
        // input.
        m_psql.closeWriteChannel();
    }
    // Waits until the transaction has written, before this PC saves.
    bool hasWritten(DbConnection &fixture)
    {
        // Polls every 10 ms, up to 3000 times, until the other-pc session holds a transaction id.
        // PostgreSQL assigns one only at the first write, so its UPDATE has run.
        for (int i = 0; i < 3000; ++i) {
            if (scalar(fixture,
                       QStringLiteral("SELECT count(*) AS V FROM pg_stat_activity WHERE application_name ="
                                      " 'other-pc' AND backend_xid IS NOT NULL"))
                == QLatin1String("1"))
                return true;
            QTest::qWait(10);
        }
        return false;
    }
    bool finished()
    {
        // Waits up to 60 seconds. A crash or any psql error counts as failure.
        return m_psql.waitForFinished(60000) && m_psql.exitStatus() == QProcess::NormalExit && m_psql.exitCode() == 0;
    }

private:
    QProcess m_psql;
};

// A patient saved on another PC since this one showed it: the save is refused as changed
// there, never as deleted, and the typed name stays; a patient deleted meanwhile is refused as
// deleted.
void TstMntKanja::changedOnAnotherPcMeanwhile_data()
{
    QTest::addColumn<QString>("other"); // what the other PC does
    QTest::addColumn<QString>("refusal");
    const QString changed =
        QStringLiteral("他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。");
    QTest::newRow("saved before this save") << "saved" << changed;
    QTest::newRow("saving while this save waits, without a lock") << "lockless" << changed;
    QTest::newRow("deleted") << "deleted" << QStringLiteral("削除済です。");
}

void TstMntKanja::changedOnAnotherPcMeanwhile()
{
    QFETCH(QString, other);
    QFETCH(QString, refusal);
    const int id = 521;
    InsertKanjaVersion(db(), sample(id), QStringLiteral("nurse1"));
    QWidget *w = m_window.get();
    enterNumber(QString::number(id));
    setEdit(w, "edtName", QStringLiteral("この端末の名前"));

    DbConnection otherPc;
    // A second connection as the same user stands in for the other PC. "saved" and "deleted" act
    // through PatientStore before this save, while "lockless" writes while the save waits.
    database().openAsUser(otherPc, QStringLiteral("clerk7"));
    std::unique_ptr<LocklessWriter> lockless;
    if (other == QLatin1String("saved"))
        PatientStore::SaveVersion(otherPc, sample(id), 1, QStringLiteral("clerk7"));
    if (other == QLatin1String("deleted"))
        PatientStore::Delete(otherPc, id, 1, QStringLiteral("clerk7"));
    if (other == QLatin1String("lockless")) {
        lockless = std::make_unique<LocklessWriter>(database().name(), id);
        QVERIFY(lockless->hasWritten(fixture()));
    }
    // For "lockless" the other PC's rows are not yet committed here, so the check after the click
    // counts against its result instead.
    const QList<Version> before = lockless ? QList<Version>() : versions(db(), id);

    clickAnsweringYes("bbtnInsert");
    QCOMPARE(dialogs().texts(), (QStringList{QStringLiteral("更新します。\r\nよろしいですか？"), refusal}));
    QCOMPARE(dialogs().shown().at(1).caption, QStringLiteral("OVO2"));
    QCOMPARE(dialogs().shown().at(1).icon, Dialogs::Icon::Warning);
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("この端末の名前"));
    if (lockless) {
        QVERIFY(lockless->finished());
        const QList<Version> rows = versions(db(), id);
        // Exactly the other PC's committed rows exist: the original, now retired, and its new
        // current version.
        QCOMPARE(rows.size(), 2); // the other PC's version, nothing of this one's
        QCOMPARE(rows[1].actkbn, 1);
        return;
    }
    QCOMPARE(versions(db(), id).size(), before.size());
}

void TstMntKanja::kanaFollowsTheConversionsInTheName()
{
    QWidget *w = m_window.get();
    child<QLineEdit>(w, "edtName")->setFocus();
    // The kana field gets the katakana of the last hiragana composition before conversion, so the
    // final kanji preedit adds nothing to it.
    convertInName(w, {"y", "や", "やm", "やま", "やまd", "やまだ", "山田"}, "山田");
    QCOMPARE(textOf(w, "edtName"), QStringLiteral("山田"));
    QCOMPARE(textOf(w, "edtKana"), QStringLiteral("ヤマダ"));
    // A result without a kana reading adds one blank.
    convertInName(w, {}, "Ｊｒ");
    QCOMPARE(textOf(w, "edtKana"), QStringLiteral("ヤマダ "));
    // Kana committed as it stands is its own reading; a katakana choice stays.
    convertInName(w, {"たろう"}, "たろう");
    // Trace: after "Ｊｒ" the kana is "ヤマダ ". Committing "たろう" adds "タロウ", and the katakana "ジョー" is
    // added as is, with no blank, giving "ヤマダ タロウジョー".
    convertInName(w, {"ー", "ジョー"}, "ジョー");
    QCOMPARE(textOf(w, "edtKana"), QStringLiteral("ヤマダ タロウジョー"));
    // Text typed straight into another field changes nothing; erasing the name clears the kana.
    setEdit(w, "edtBiko", QStringLiteral("x"));
    QCOMPARE(textOf(w, "edtKana"), QStringLiteral("ヤマダ タロウジョー"));
    child<QLineEdit>(w, "edtName")->clear();
    QCOMPARE(textOf(w, "edtKana"), QString());
}

void TstMntKanja::historyListsEveryRow()
{
    // Opened from the maintenance window with the number shown there.
    enterNumber(QStringLiteral("901"));
    // The checks run after the window has closed: a failing check inside would leave it open.
    QList<int> filtered;
    int allRows = -1, firstID = -1, firstIDDescending = -1;
    QStringList titles;
    QString title;
    // whenModal runs the lambda once the history window is shown modally, so it is registered
    // before the click that opens it.
    whenModal([&](QWidget *modal) {
        auto *grid = child<TDBGridEx>(modal, "dbgMei");
        auto *model = grid->recordSetModel();
        for (int row = 0; row < model->rowCount(); ++row)
            filtered << model->field(row, QStringLiteral("RNO")).asInteger();
        // An empty filter shows every row, sorted by number.
        child<TNumberEdit>(modal, "nedtID")->setText(QString());
        // Both the text and the value are cleared, so the filter reads 0, which lists every
        // patient.
        child<TNumberEdit>(modal, "nedtID")->setValue(0);
        child<QPushButton>(modal, "bbtnFilter")->click();
        allRows = model->rowCount();
        firstID = model->field(0, QStringLiteral("ID")).asInteger();
        // Clicking the title of column 0 again reverses the sort, so the first ID becomes the
        // highest one.
        emit grid->titleClick(0); // the same title again: descending
        firstIDDescending = model->field(0, QStringLiteral("ID")).asInteger();
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal).toString();
        title = textOf(modal, "slblTitle");
        modal->close();
    });
    child<QPushButton>(m_window.get(), "bbtnRe")->click();
    DbQuery q(db());
    q.add(QStringLiteral(R"(SELECT COUNT(*) AS N, MIN("ID") AS LOW, MAX("ID") AS HIGH FROM "OVO2"."M_KANJA")"));
    q.open();
    // Compared with a live count of M_KANJA rather than a fixed number, because the tests add rows
    // of their own.
    QCOMPARE(allRows, q.field(QStringLiteral("N")).asInteger());
    QCOMPARE(firstID, q.field(QStringLiteral("LOW")).asInteger());
    QCOMPARE(firstIDDescending, q.field(QStringLiteral("HIGH")).asInteger());
    QCOMPARE(titles, (QStringList{"患者番号", "連番", "カナ", "氏名", "削除", "登録日時", "登録ﾕｰｻﾞｰID"}));
    QCOMPARE(title, QStringLiteral("患者メンテナンス履歴"));
    QCOMPARE(filtered, (QList<int>{1, 2, 3}));
    // The global FrmReKanja must be cleared once the modal window has closed.
    QVERIFY(!FrmReKanja);
}

void TstMntKanja::historyDetails_data()
{
    QTest::addColumn<int>("rno");
    QTest::addColumn<QString>("status"); // empty: hidden
    QTest::addColumn<QString>("deletedMark");
    QTest::addColumn<QString>("upduser");

    QTest::newRow("superseded") << 1 << "修正済"
                                << ""
                                << "clerk7";
    QTest::newRow("deleted") << 2 << "削除済"
                             << "○"
                             << "clerk9";
    // RNO 1 was superseded and RNO 2 deleted, with "○" in column 4. RNO 3 is current, so the
    // status shape is hidden and there is no updater.
    QTest::newRow("current") << 3 << ""
                             << ""
                             << "";
}

void TstMntKanja::historyDetails()
{
    QFETCH(int, rno);
    QFETCH(QString, status);
    QFETCH(QString, deletedMark);
    QFETCH(QString, upduser);

    TFrmReKanja history;
    history.set_ID(901);
    history.show();
    QVERIFY(QTest::qWaitForWindowExposed(&history));
    auto *grid = child<TDBGridEx>(&history, "dbgMei");
    auto *model = grid->recordSetModel();
    QCOMPARE(model->rowCount(), 3);
    // Moving the current row makes the detail labels show that row.
    model->setCurrentRow(rno - 1);
    QCOMPARE(child<QWidget>(&history, "shpSts")->isVisible(), !status.isEmpty());
    if (!status.isEmpty())
        QCOMPARE(textOf(&history, "lblSts"), status);
    QCOMPARE(model->data(model->index(rno - 1, 4)).toString(), deletedMark);
    QCOMPARE(textOf(&history, "lblUPDUSERID"), upduser);
    QCOMPARE(textOf(&history, "lblID"), QStringLiteral("901"));
    if (rno == 1) {
        QCOMPARE(textOf(&history, "lblKANA"), QStringLiteral("イチ"));
        QCOMPARE(textOf(&history, "lblNAME"), QStringLiteral("一"));
        // In the history window the birth is shown as the era date only. Rows of 901 store SEX 1
        // for female and 0 for male.
        QCOMPARE(textOf(&history, "lblBIRTH"), QStringLiteral("昭和24年4月3日"));
        QCOMPARE(textOf(&history, "lblSEX"), QStringLiteral("女性"));
        QCOMPARE(textOf(&history, "lblTEL"), QStringLiteral("03-9"));
        QCOMPARE(textOf(&history, "lblINSDTM"), QStringLiteral("2024-05-06 07:08:09"));
        QCOMPARE(textOf(&history, "lblINSUSERID"), QStringLiteral("nurse1"));
        QCOMPARE(textOf(&history, "lblUPDDTM"), QStringLiteral("2024-06-01 10:00:00"));
    }
    if (rno == 2) {
        QCOMPARE(textOf(&history, "lblBIRTH"), QString());
        QCOMPARE(textOf(&history, "lblSEX"), QStringLiteral("男性"));
    }
    if (rno == 3)
        QCOMPARE(textOf(&history, "lblUPDDTM"), QString());

    // At the window's own size the stamps and the kana and name are shown whole.
    QVERIFY(grid->columnWidth(5)
            >= grid->fontMetrics().horizontalAdvance(model->data(model->index(0, 5)).toString()) + 4);
    for (const char *name : {"lblKANA", "lblNAME"}) {
        auto *label = child<QWidget>(&history, name);
        QVERIFY2(label->height() >= label->fontMetrics().height() + 2, name);
    }

    // Enter in the number field presses 抽出: 0 lists every patient.
    auto *number = child<TNumberEdit>(&history, "nedtID");
    number->setValue(0);
    QTest::keyClick(number, Qt::Key_Return);
    QVERIFY(model->rowCount() > 3);
}

void TstMntKanja::openedFromTheSettingsMenu()
{
    // The test's own window is destroyed first, so the only TFrmMntKanja is the one the opener
    // builds.
    m_window.reset();
    QString opened;
    bool keptInVariable = false;
    whenModal([&](QWidget *modal) {
        opened = modal->metaObject()->className();
        // The global FrmMntKanja must point at the window while it is modal, and be null once it
        // has closed.
        keptInVariable = modal == FrmMntKanja;
        modal->close();
    });
    QWidget owner;
    // Calls the entry that FillWindowOpeners put in the table, the same entry the settings menu
    // uses for patient maintenance.
    OpenWindow(WindowOpeners().PatientMaintenance, &owner);
    QVERIFY(keptInVariable);
    QCOMPARE(opened, QStringLiteral("TFrmMntKanja"));
    QVERIFY(!FrmMntKanja);
}

QTEST_MAIN(TstMntKanja)
#include "tst_mntkanja.moc"
