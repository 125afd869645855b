// Reads that the database refuses while a window is being shown or while a report or CSV
// output runs: the standard heading with the driver's text in one message box, one log line
// naming the window, and the window stays open and usable.
#include "app/ShellOpeners.h"
#include "components/controls/DBGridEx.h"
#include "masters/FrmMntKanjaU.h"
#include "masters/FrmMntUserU.h"
#include "masters/FrmOutCsvJDataU.h"
#include "masters/FrmReKanjaU.h"
#include "masters/FrmReUserU.h"
#include "platform/core/RecordSetModel.h"
#include "platform/widgets/Dialogs.h"
#include "reports/FrmOutKKMonthU.h"
#include "reports/FrmOutKeikaU.h"
#include "session/CommonU.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

const QString Heading = QStringLiteral("データベースエラーが発生しました。\r\nエラー内容: ");

std::unique_ptr<QDialog> makeWindow(const QString &name)
{
    if (name == "TFrmMntKanja")
        return std::make_unique<TFrmMntKanja>();
    if (name == "TFrmMntUser")
        return std::make_unique<TFrmMntUser>();
    if (name == "TFrmReKanja")
        return std::make_unique<TFrmReKanja>();
    if (name == "TFrmReUser")
        return std::make_unique<TFrmReUser>();
    if (name == "TFrmOutKeika")
        return std::make_unique<TFrmOutKeika>();
    if (name == "TFrmOutKKMonth")
        return std::make_unique<TFrmOutKKMonth>();
    if (name == "TFrmOutCsvJData")
        return std::make_unique<TFrmOutCsvJData>();
    qFatal("no window %s", qPrintable(name));
}

} // namespace

class TstReadFailures : public WindowTestBase {
    Q_OBJECT
public:
    TstReadFailures() : WindowTestBase(TestDatabase::Content::Setup, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void showingAWindow_data();
    void showingAWindow();
    void runningAReport_data();
    void runningAReport();
    void savingAUser();
    void leavingTheWardCode();

private:
    // The table put aside under another name, so that every statement on it fails.
    void putAside(const QString &table);
    void putBack(const QString &table);
    // The one failure shown and logged for window, naming table.
    void verifyReported(const Dialogs::Shown &shown, const QString &window, const QString &table);

    LogFile m_log;
};

void TstReadFailures::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
}

void TstReadFailures::init()
{
    WindowTestBase::init();
    m_log.mark();
}

void TstReadFailures::cleanup()
{
    WindowTestBase::cleanup();
    testSession().end();
}

void TstReadFailures::putAside(const QString &table)
{
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."%1" RENAME TO "%1_ASIDE")").arg(table));
}

void TstReadFailures::putBack(const QString &table)
{
    exec(fixture(), QStringLiteral(R"(ALTER TABLE "OVO2"."%1_ASIDE" RENAME TO "%1")").arg(table));
}

void TstReadFailures::verifyReported(const Dialogs::Shown &shown, const QString &window, const QString &table)
{
    QCOMPARE(shown.caption, AppTitle);
    QVERIFY2(shown.text.startsWith(Heading), qPrintable(shown.text));
    QVERIFY2(shown.text.contains(table), qPrintable(shown.text));
    const QString logged = m_log.sinceMark();
    QCOMPARE(logged.count(QStringLiteral("kovo.failure")), 1);
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: ") + window), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("データベースエラーが発生しました。 / エラー内容: ")), qPrintable(logged));
    QVERIFY(logged.contains(table));
    QVERIFY(!logged.contains(TestDatabase::password()));
}

void TstReadFailures::showingAWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("table");
    QTest::newRow("patient maintenance") << "TFrmMntKanja"
                                         << "M_KANJA";
    QTest::newRow("user list") << "TFrmMntUser"
                               << "M_SUSER";
    QTest::newRow("patient history") << "TFrmReKanja"
                                     << "M_KANJA";
    QTest::newRow("user history") << "TFrmReUser"
                                  << "M_SUSER";
}

void TstReadFailures::showingAWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, table);
    putAside(table);
    Dialogs::Script script;
    std::unique_ptr<QDialog> shownWindow = makeWindow(window);
    shownWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(shownWindow.get()));
    putBack(table);

    QCOMPARE(script.shown().size(), 1);
    verifyReported(script.shown().first(), window, table);
    QVERIFY(shownWindow->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    // The lists show nothing rather than half of what they read.
    if (auto *grid = shownWindow->findChild<TDBGridEx *>(QStringLiteral("dbgMei")))
        QCOMPARE(grid->recordSetModel()->rowCount(), 0);
}

void TstReadFailures::runningAReport_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::newRow("progress record print") << "TFrmOutKeika"
                                           << "bbtnExec";
    QTest::newRow("progress record CSV") << "TFrmOutKeika"
                                         << "bbtnCsv";
    QTest::newRow("month calendar print") << "TFrmOutKKMonth"
                                          << "bbtnPrint";
    QTest::newRow("restraint CSV") << "TFrmOutCsvJData"
                                   << "bbtnExec";
}

void TstReadFailures::runningAReport()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    const QString table = QStringLiteral("D_RESTRAINT");
    std::unique_ptr<QDialog> shownWindow = makeWindow(window);
    shownWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(shownWindow.get()));
    putAside(table);
    Dialogs::Script script;
    script.answer(true); // 「実行しますか？」
    // A real click, as a user's: nothing may travel on through the application's event handling.
    QTest::mouseClick(child<QPushButton>(shownWindow.get(), button), Qt::LeftButton);
    putBack(table);

    QCOMPARE(script.shown().size(), 2);
    QCOMPARE(script.shown().at(0).text, QStringLiteral("実行しますか？"));
    verifyReported(script.shown().at(1), window, table);
    QVERIFY(shownWindow->isVisible());
    QVERIFY(!QApplication::overrideCursor());
}

// The save's checks read the user's current row first: a failure there is reported by the
// window and the typed user stays in the fields.
void TstReadFailures::savingAUser()
{
    const QString table = QStringLiteral("M_SUSER");
    TFrmMntUser window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    child<QLineEdit>(&window, "edtID")->setText(QStringLiteral("nurse9"));
    child<QLineEdit>(&window, "edtName")->setFocus(); // leaving the ID looks it up, before the failure
    child<QLineEdit>(&window, "edtName")->setText(QStringLiteral("看護　九"));
    putAside(table);
    Dialogs::Script script;
    QTest::mouseClick(child<QPushButton>(&window, "bbtnInsert"), Qt::LeftButton);
    putBack(table);

    QCOMPARE(script.shown().size(), 1);
    verifyReported(script.shown().first(), QStringLiteral("TFrmMntUser"), table);
    QCOMPARE(child<QLineEdit>(&window, "edtID")->text(), QStringLiteral("nurse9"));
    QCOMPARE(child<QLineEdit>(&window, "edtName")->text(), QStringLiteral("看護　九"));
    QCOMPARE(
        scalar(fixture(), QStringLiteral(R"(SELECT count(*) AS "V" FROM "OVO2"."M_SUSER" WHERE "USERID" = 'nurse9')"))
            .toInt(),
        0);
}

// Leaving the ward code looks its name up in the ward master; a failed look-up is reported
// there, inside the focus change, and the name stays empty.
void TstReadFailures::leavingTheWardCode()
{
    const QString table = QStringLiteral("M_BYOTO");
    database().createNursingNeedTable(table, QStringLiteral(R"("BYOCD" integer, "BYONM" varchar(40))"),
                                      {QStringLiteral("3, '東３階病棟'")});
    TFrmOutCsvJData window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *ward = child<QLineEdit>(&window, "edtBYOCD");
    ward->setFocus();
    ward->setText(QStringLiteral("3"));
    putAside(table);
    Dialogs::Script script;
    child<QWidget>(&window, "dtpDteFr")->setFocus();
    putBack(table);
    exec(fixture(), QStringLiteral(R"(DROP TABLE "OVO2"."M_BYOTO")"));

    QCOMPARE(script.shown().size(), 1);
    verifyReported(script.shown().first(), QStringLiteral("TFrmOutCsvJData"), table);
    QCOMPARE(child<QLabel>(&window, "lblBYONM")->text(), QString());
    QCOMPARE(ward->text(), QStringLiteral("3"));
}

QTEST_MAIN(TstReadFailures)
#include "tst_readfailures.moc"
