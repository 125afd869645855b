/*
 * Qt Test cases for the shared helpers and the session: reading integers from text in decimal or
 * three hexadecimal forms, age from two date-times, flattening text to one CSV-friendly line, the
 * server clock, the message dialog and resetting the session. Each data-driven check pairs a
 * `_data` slot, which fills a table of named rows, with the slot of the same name that runs once
 * per row. The database cases point the global session at a local TdmMAIN and call
 * session().reset() before they return, since dm is destroyed at the end of the case.
 */
#include "data/ServerTime.h"
#include "platform/core/Clock.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/TestDatabase.h"
#include "ui/FrmDspMsgU.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <climits>

// Qt Test runs each private slot as a case; where a slot X has an X_data partner, the partner
// fills the table and X runs once for every row in it.
class TstCommon : public QObject {
    Q_OBJECT
private slots:
    void isIntegerText_data();
    void isIntegerText();
    void calcAge_data();
    void calcAge();
    void toCsvText_data();
    void toCsvText();
    void serverDateTimeComesFromTheServer();
    void serverDateTimeErrorReachesCaller();
    void messageListShowsCallersLines();
    void sessionResetIsAFreshStart();
};

void TstCommon::isIntegerText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("integer");
    QTest::addColumn<int>("value"); // 0 where the text is none
    // Empty, blank and sign-only texts are not integers, and every failing row expects 0 from
    // TextToInteger as well.
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blanks only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("digits") << "42" << true << 42;
    // Leading blanks are skipped but trailing ones are not, so these two rows get opposite
    // results.
    QTest::newRow("leading blank") << " 42" << true << 42;
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("negative") << "-7" << true << -7;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("letter after digits") << "12a" << false << 0;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    // Full-width digits are rejected even though Unicode classes them as digits.
    QTest::newRow("full-width digits") << "４２" << false << 0;
    // These four rows fix the 32-bit int range: INT_MAX and INT_MIN parse, and one past either end
    // fails instead of wrapping round.
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("one too large") << "2147483648" << false << 0;
    QTest::newRow("smallest") << "-2147483648" << true << INT_MIN;
    QTest::newRow("one too small") << "-2147483649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;
    // Three hex prefixes are accepted, $, x and 0x, with digits in either letter case; $1F is
    // 1*16+15 = 31.
    QTest::newRow("dollar hex") << "$1F" << true << 31;
    QTest::newRow("x hex") << "x1f" << true << 31;
    QTest::newRow("0x hex") << "0x7FFFFFFF" << true << 2147483647;
    // Hex text is taken as 32 unsigned bits and read back as int, so eight F digits give -1, while
    // a ninth digit no longer fits and fails.
    QTest::newRow("hex all bits") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex beyond 32 bits") << "$100000000" << false << 0;
    QTest::newRow("hex prefix only") << "0x" << false << 0;
    // Hex letters are refused when no prefix is given.
    QTest::newRow("hex letters in decimal") << "1F" << false << 0;
}

void TstCommon::isIntegerText()
{
    QFETCH(QString, text);
    QFETCH(bool, integer);
    QFETCH(int, value);
    // Both functions are checked against the same row, so they agree on every input.
    QCOMPARE(IsIntegerText(text), integer);
    // Starting at 0 means that the failing rows also show TextToInteger leaves 0 behind when it
    // returns false.
    int converted = 0;
    QCOMPARE(TextToInteger(text, converted), integer);
    QCOMPARE(converted, value);
}

void TstCommon::calcAge_data()
{
    QTest::addColumn<QDateTime>("birth");
    QTest::addColumn<QDateTime>("today");
    QTest::addColumn<int>("age");
    // Builds a local-time QDateTime at the given hour; the hour matters only in the row that
    // compares two times on the same day.
    auto at = [](int y, int m, int d, int h = 0) { return QDateTime(QDate(y, m, d), QTime(h, 0)); };
    // Someone born on a leap day gains a year on 1 March in a common year and on 29 February in a
    // leap year.
    QTest::newRow("leap birthday, day before in common year") << at(2000, 2, 29) << at(2021, 2, 28) << 20;
    QTest::newRow("leap birthday, 1 March") << at(2000, 2, 29) << at(2021, 3, 1) << 21;
    QTest::newRow("leap birthday in leap year") << at(2000, 2, 29) << at(2024, 2, 29) << 24;
    QTest::newRow("day of birth") << at(2000, 2, 29) << at(2000, 2, 29) << 0;
    // Before the birth the age is -1, not 0, and on the birth day itself an earlier hour also
    // gives -1.
    QTest::newRow("day before birth") << at(2000, 2, 29) << at(2000, 2, 28) << -1;
    QTest::newRow("earlier hour of the birth day") << at(2000, 5, 1, 10) << at(2000, 5, 1, 9) << -1;
    QTest::newRow("day before birthday") << at(1950, 6, 15) << at(2020, 6, 14) << 69;
    QTest::newRow("birthday") << at(1950, 6, 15) << at(2020, 6, 15) << 70;
    QTest::newRow("earlier month") << at(1950, 6, 15) << at(2020, 5, 30) << 69;
    QTest::newRow("later month, earlier day") << at(1950, 6, 15) << at(2020, 7, 1) << 70;
    QTest::newRow("new year's eve") << at(1999, 12, 31) << at(2000, 1, 1) << 0;
    // A birth date read from the database carries its fields in a UTC spec.
    QTest::newRow("mixed specs compare fields")
        << QDateTime(QDate(1949, 4, 3), QTime(0, 0), Qt::UTC) << at(2019, 4, 3) << 70;
}

void TstCommon::calcAge()
{
    QFETCH(QDateTime, birth);
    QFETCH(QDateTime, today);
    QFETCH(int, age);
    QCOMPARE(CalcAge(birth, today), age);
}

void TstCommon::toCsvText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("csv");
    // Blanks at both ends go, a comma becomes a blank and CR LF becomes one blank: "  a,b\r\nc  "
    // gives "a b c".
    QTest::newRow("trim, comma, CR LF") << "  a,b\r\nc  "
                                        << "a b c";
    QTest::newRow("blanks only") << "   "
                                 << "";
    // Tabs and line breaks count as trimmable, so text made only of them becomes empty.
    QTest::newRow("control characters only") << "\t\r\n "
                                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("lone LF") << "a\nb"
                             << "a b";
    QTest::newRow("lone CR") << "a\rb"
                             << "a b";
    // LF followed by CR also counts as a single break, while two CR LF pairs give two blanks.
    QTest::newRow("LF CR is one break") << "a\n\rb"
                                        << "a b";
    QTest::newRow("two breaks") << "a\r\n\r\nb"
                                << "a  b";
    // Breaks at either end vanish rather than leaving blanks at the edges.
    QTest::newRow("breaks at the ends trimmed") << "\r\na\r\n"
                                                << "a";
    // The ideographic space U+3000 is not trimmed at either end, while the comma between still
    // turns into a blank.
    QTest::newRow("ideographic space kept") << "\u3000あ,い\u3000"
                                            << "\u3000あ い\u3000";
    QTest::newRow("inner blanks kept") << "a  b"
                                       << "a  b";
}

void TstCommon::toCsvText()
{
    QFETCH(QString, text);
    QFETCH(QString, csv);
    QCOMPARE(ToCsvText(text), csv);
}

void TstCommon::serverDateTimeComesFromTheServer()
{
    // Declared before dm, so dm is destroyed first at the end of the case.
    TestDatabase db;
    TdmMAIN dm;
    // Clock::current().serverNow() reaches the connection through the session's dmMAIN, so it must
    // point here before the first query.
    session().dmMAIN = &dm;
    dm.ADOCPOST.open(TestDatabase::dataSource(), TestDatabase::superuserPassword(), QStringLiteral("postgres"),
                     db.name());

    // The session runs in the client's zone, so the server's wall clock is ours.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The server reading sits between two local readings widened by a second each, so a server
    // clock that matches ours falls inside.
    const QDateTime server = Clock::current().serverNow();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Rebuilding from date and time alone gives a local-time value, so the check compares
    // wall-clock fields.
    const QDateTime local(server.date(), server.time());
    QVERIFY2(before <= local && local <= after, qPrintable(server.toString(Qt::ISODateWithMs)));

    // The query is NOW(), which stands still within a transaction: the value is the server's.
    dm.ADOCPOST.beginTrans();
    DbQuery q(dm.ADOCPOST);
    q.add(QStringLiteral("SELECT NOW() AS T"));
    q.open();
    // The pause lets the local clock move on, so an equal result shows that GetServerDateTime
    // returned the same NOW() value of the open transaction.
    QTest::qWait(20);
    QCOMPARE(GetServerDateTime(dm.ADOCPOST), q.field(QStringLiteral("T")).asDateTime());
    // Nothing was written; rolling back only ends the transaction.
    dm.ADOCPOST.rollbackTrans();

    // Clears dmMAIN before the local dm goes out of scope.
    session().reset();
}

void TstCommon::serverDateTimeErrorReachesCaller()
{
    TdmMAIN dm; // never opened
    session().dmMAIN = &dm;
    // The DbError from the unopened connection passes through serverNow to the caller.
    QVERIFY_THROWS_EXCEPTION(DbError, Clock::current().serverNow());
    session().reset();
}

void TstCommon::messageListShowsCallersLines()
{
    QWidget owner;
    const QStringList lines{QStringLiteral("ア：切迫性"), QStringLiteral("イ：非代替性"), QStringLiteral("ウ：一時性")};
    // FrmDspMsg is a global pointer; the case creates the dialog, runs it, then deletes it and
    // sets the pointer back to null itself.
    FrmDspMsg = new TFrmDspMsg(&owner);
    FrmDspMsg->set_MSG(lines);
    QString shown;
    QString caption;
    // exec() blocks in its own event loop, so the checks and the Close click are queued on a zero
    // timer and run once the dialog is running; closing yields Rejected.
    QTimer::singleShot(0, [&] {
        // Children are found by object name, so renaming memMsg or bbtnClose breaks these lookups.
        shown = FrmDspMsg->findChild<QPlainTextEdit *>("memMsg")->toPlainText();
        caption = FrmDspMsg->windowTitle();
        QVERIFY(FrmDspMsg->findChild<QPlainTextEdit *>("memMsg")->isReadOnly());
        FrmDspMsg->findChild<QPushButton *>("bbtnClose")->click();
    });
    QCOMPARE(FrmDspMsg->exec(), int(QDialog::Rejected));
    delete FrmDspMsg;
    FrmDspMsg = nullptr;
    // The lines are joined by single LF characters, with no break after the last one.
    QCOMPARE(shown, QStringLiteral("ア：切迫性\nイ：非代替性\nウ：一時性"));
    QCOMPARE(caption, QStringLiteral("身体拘束管理支援「Kovo」"));
}

void TstCommon::sessionResetIsAFreshStart()
{
    TdmMAIN dm;
    Session &s = session();
    // Each field gets a value that differs from its default, so the checks below show that reset
    // clears every one.
    s.SettingsDir = QStringLiteral("/tmp/somewhere/");
    s.DBSource = QStringLiteral("KovoDB");
    s.DBName = QStringLiteral("kovo_test");
    s.LoginUserID = QStringLiteral("nurse1");
    s.LoginUserName = QStringLiteral("看護 花子");
    s.LoginUserRank = TUserRank::Administrator;
    s.NtDataExists = true;
    s.dmMAIN = &dm;

    s.reset();
    // Reset works in place: session() still returns the same instance.
    QVERIFY(&session() == &s);
    QCOMPARE(s.SettingsDir, QString());
    QCOMPARE(s.DBSource, QString());
    QCOMPARE(s.DBName, QString());
    QCOMPARE(s.LoginUserID, QString());
    QCOMPARE(s.LoginUserName, QString());
    // After reset the rank falls back to General.
    QCOMPARE(s.LoginUserRank, TUserRank::General);
    QCOMPARE(s.NtDataExists, false);
    QCOMPARE(s.dmMAIN, nullptr);
}

QTEST_MAIN(TstCommon)
#include "tst_common.moc"
