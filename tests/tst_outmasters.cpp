/*
 * Drives the user list and patient list output windows end to end against a test database. Each
 * test inserts rows, sets the window's controls, clicks its CSV or print button, and checks the
 * CSV lines written, the message boxes, the file dialog's suggestions and the items on the
 * previewed pages. The file dialog script, the dialogs() recorder and PreviewCapture answer and
 * record what the window shows, so runCsv and runPrint only clear them, set the answer and click.
 * init gives each test a fresh temporary directory and file dialog script, and cleanup drops both
 * before the base cleanup. The log started once in initTestCase lets a test read only what was
 * logged after a mark.
 */
#include "app/ShellOpeners.h"
#include "components/controls/NumberEdit.h"
#include "data/UserRoles.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "platform/widgets/KovoApplication.h"
#include "reports/FrmOutKanjaU.h"
#include "reports/FrmOutUserU.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/CsvLines.h"
#include "tests/support/LogFile.h"
#include "tests/support/PreviewCapture.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Message texts are compared whole, so the CR LF inside the print question must match exactly.
const QString PrintQuestion = QStringLiteral("印刷します。\r\nよろしいですか？");
const QString Done = QStringLiteral("正常に出力しました。");
const QString NoCsvData = QStringLiteral("CSV出力対象データがありません。");
const QString NoPrintData = QStringLiteral("印刷対象データがありません。");
// Header rows are the exact first CSV line the windows write; the user header gains a password
// column when cbPass is checked.
const QString UserHeader = QStringLiteral(R"("ユーザID","ユーザ名","ユーザかな名","権限")");
const QString KanjaHeader = QStringLiteral(
    R"("患者ID","患者氏名","患者カナ氏名","生年月日","性別","性別区分","郵便番号","住所１","住所２","電話番号","携帯番号","ＦＡＸ","ＭＡＩＬ","備考")");

// Inserts one user row directly, with parameters bound by name. Every row gets the same fixed
// password text, which userPages checks never reaches a printed page. The tests treat act 0 as an
// older version and del 1 as deleted, and expect neither kind of row in any output.
void addUser(DbConnection &c, const QString &id, int rno, int act, int del, const QString &name, const QString &kana,
             int rank)
{
    DbQuery q(c);
    q.add(QStringLiteral(
        R"(INSERT INTO "OVO2"."M_SUSER" ("USERID","RNO","ACTKBN","PASSW","USERNM","USERKANA","RANK","DELKBN"))"));
    q.add(QStringLiteral(" VALUES (:ID, :RNO, :ACT, '$argon2id$stored-hash', :NAME, :KANA, :RANK, :DEL)"));
    q.setText(QStringLiteral("ID"), id);
    q.setInteger(QStringLiteral("RNO"), rno);
    q.setInteger(QStringLiteral("ACT"), act);
    q.setText(QStringLiteral("NAME"), name);
    q.setText(QStringLiteral("KANA"), kana);
    q.setInteger(QStringLiteral("RANK"), rank);
    q.setInteger(QStringLiteral("DEL"), del);
    q.execSQL();
}

// Six patients for the condition and order tests.
void addSearchPatients(DbConnection &c)
{
    // Patient 5 has both a telephone and a mobile number, and its first address line is the whole
    // address searched for in the "address over both lines" row.
    addPatient(c,
               {.id = 5,
                .name = "五",
                .kana = "ｻﾄｳ",
                .post = "100-0001",
                .adr1 = "東京都千代田区",
                .adr2 = QString("1-1"),
                .tel = "03-1111-2222",
                .keitai = "090-5555-0000"});
    addPatient(c,
               {.id = 3,
                .name = "三",
                .kana = "ｽｽﾞｷ",
                .post = "530-0001",
                .adr1 = "大阪府北区",
                .adr2 = std::nullopt,
                .tel = "06-3333-4444"});
    // Its first address line is only a prefix, so "東京都千代田区" is found only by joining both address
    // lines. It also shares a mobile suffix with patient 5's telephone number.
    addPatient(c,
               {.id = 12,
                .name = "十二",
                .kana = "ｱｵｷ",
                .post = "100-0002",
                .adr1 = "東京都",
                .adr2 = QString("千代田区2-2"),
                .tel = "03-9999-0000",
                .keitai = "080-1111-2222"});
    // It has the same kana as patient 5, so ordering by kana must fall back to the number (5
    // before 7).
    addPatient(c,
               {.id = 7,
                .name = "七",
                .kana = "ｻﾄｳ",
                .post = "460-0001",
                .adr1 = "愛知県名古屋市",
                .adr2 = QString(),
                .tel = "052-111-1111"});
    // The quote in the kana, the underscore in the postal code and the empty telephone number
    // cover quoting, the wildcard row and the empty-first order by telephone.
    addPatient(c,
               {.id = 9,
                .name = "九",
                .kana = "O'NEIL",
                .post = "100_0003",
                .adr1 = "東京都港区",
                .adr2 = QString(),
                .tel = ""});
    addPatient(c, {.id = 4, .del = 1, .name = "四", .kana = "ｻﾄｳ", .adr1 = "沖縄県"}); // deleted
    addPatient(c, {.id = 6, .act = 0, .name = "六旧", .kana = "ｻﾄｳ", .adr1 = "東京都"}); // an older version
}

} // namespace

// The output window tests. The CSV and print helpers share the per-test directory and file script
// held below.
class TstOutMasters : public WindowTestBase {
    Q_OBJECT
public:
    TstOutMasters() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userListShowing();
    void userCsv_data();
    void userCsv();
    void userPages_data();
    void userPages();
    void userNameShrinks();
    void noData_data();
    void noData();
    void userPrintAnsweredNo();
    void listReadRefusedByTheServer_data();
    void listReadRefusedByTheServer();

    void patientListShowing();
    void patientConditions_data();
    void patientConditions();
    void patientCsv();
    void patientPages();
    void patientSeparatorsStayDottedInPdf();
    void openers();

private:
    // Runs the CSV output saving to the fixture file; the file's lines. The boxes shown are
    // left in dialogs() for the test to check.
    QStringList runCsv(QWidget *window);
    // Runs the print, answering its question with answer; the documents previewed (the boxes
    // as above).
    QList<CapturedPreview> runPrint(QWidget *window, bool answer = true);

    // Started once for the whole run. Tests call mark() before an action and read sinceMark()
    // after it.
    LogFile m_log;
    // A new directory for each test, so files written by one test are never read by another.
    // Resetting it deletes the directory with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the file name the next save dialog returns, and records each dialog shown with its
    // suggested name and filter.
    std::unique_ptr<TFileDialog::Script> m_files;
};

void TstOutMasters::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
}

void TstOutMasters::init()
{
    WindowTestBase::init();
    m_dir = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<TFileDialog::Script>();
}

void TstOutMasters::cleanup()
{
    // Both are released before the base cleanup, so no scripted file answer or written file is
    // left for the next test.
    m_files.reset();
    m_dir.reset();
    WindowTestBase::cleanup();
}

QStringList TstOutMasters::runCsv(QWidget *window)
{
    const QString file = m_dir->filePath(QStringLiteral("out.csv"));
    // Removing an earlier output first means that a run which writes nothing yields no lines
    // instead of stale ones.
    QFile::remove(file);
    dialogs().clear();
    m_files->answer(file);
    child<QPushButton>(window, "bbtnCSV")->click();
    // The file is decoded from CP932 and split into lines, so expected rows can be written as
    // ordinary Unicode strings.
    return readCp932Lines(file);
}

QList<CapturedPreview> TstOutMasters::runPrint(QWidget *window, bool answer)
{
    // Created before the click, so every preview opened during it is recorded. shown() is read
    // while the capture still exists.
    PreviewCapture capture;
    dialogs().clear();
    // The scripted answer is for the print question. When it is false, the window must open no
    // preview.
    dialogs().answer(answer);
    child<QPushButton>(window, "bbtnPrint")->click();
    return capture.shown();
}

void TstOutMasters::userListShowing()
{
    TFrmOutUser frm;
    frm.show();
    QCOMPARE(child<QLabel>(&frm, "slblTitle")->text(), QStringLiteral("ユーザ情報　出力"));
    QCOMPARE(frm.windowTitle(), AppTitle);
    QVERIFY(!child<QCheckBox>(&frm, "cbPass")->isChecked());
    QCOMPARE(child<QCheckBox>(&frm, "cbPass")->text(), QStringLiteral("　パスワードも出力する"));
}

void TstOutMasters::userCsv_data()
{
    QTest::addColumn<int>("rank"); // of the user who runs the list
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<QStringList>("lines");
    const QString mask = TFrmOutUser::PasswordMask;
    // Output is ordered by user ID. "gone" is deleted and u1's older version is inactive, so
    // neither appears. The quotes in u0's name are doubled inside its quoted field, and rank 7 has
    // no name, so its authority cell is empty.
    const QStringList withoutPasswords{UserHeader, R"("admin","管理 太郎","かんり","管理者")",
                                       R"("u0","一般 ""花子""","いっぱん","一般ユーザ")",
                                       R"("u1","更新 次郎","こうしん","更新ユーザ")", R"("u9","不明","ふめい","")"};
    QTest::newRow("without passwords") << int(TUserRank::Administrator) << false << withoutPasswords;
    // With cbPass checked, every row ends with the same mask text, never the stored password
    // value.
    QTest::newRow("with the password column, masked")
        << int(TUserRank::Administrator) << true
        << QStringList{UserHeader + R"(,"パスワード")", R"("admin","管理 太郎","かんり","管理者",")" + mask + "\"",
                       R"("u0","一般 ""花子""","いっぱん","一般ユーザ",")" + mask + "\"",
                       R"("u1","更新 次郎","こうしん","更新ユーザ",")" + mask + "\"",
                       R"("u9","不明","ふめい","",")" + mask + "\""};
    // The list is open to every rank, whose logins may not read the passwords' column.
    QTest::newRow("as a general user") << int(TUserRank::General) << false << withoutPasswords;
    // Each of the non-administrator rows unchecks cbPass, and the expected lines carry no password
    // column.
    QTest::newRow("as an updater") << int(TUserRank::Updater) << false << withoutPasswords;
}

void TstOutMasters::userCsv()
{
    QFETCH(int, rank);
    QFETCH(bool, withPassword);
    QFETCH(QStringList, lines);
    // Only the other ranks log in again as "lister". The administrator rows run with the test's
    // existing login.
    if (rank != int(TUserRank::Administrator))
        logInAs(QStringLiteral("lister"), TUserRank(rank));
    addUser(fixture(), "u1", 1, 0, 0, "更新 旧名", "きゅう", 1); // an older version
    // The two u1 rows differ in RNO and ACTKBN; only RNO 2, the active one, is expected in the
    // output.
    addUser(fixture(), "u1", 2, 1, 0, "更新 次郎", "こうしん", 1);
    addUser(fixture(), "u0", 1, 1, 0, "一般 \"花子\"", "いっぱん", 0);
    addUser(fixture(), "gone", 1, 1, 1, "削除 済", "さくじょ", 0); // deleted
    addUser(fixture(), "admin", 1, 1, 0, "管理 太郎", "かんり", 2);
    // Rank 7 is a value the window has no name for. The expected row shows it as an empty
    // authority cell, not as an error.
    addUser(fixture(), "u9", 1, 1, 0, "不明", "ふめい", 7);
    TFrmOutUser frm;
    frm.show();
    child<QCheckBox>(&frm, "cbPass")->setChecked(withPassword);
    QCOMPARE(runCsv(&frm), lines);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(dialogs().shown().at(0).caption, AppTitle);
    QCOMPARE(m_files->shown().size(), 1);
    // The dialog is offered a default file name and a filter in "description|pattern" form.
    QCOMPARE(m_files->shown().at(0).fileName, QStringLiteral("ユーザ情報CSV.csv"));
    QCOMPARE(m_files->shown().at(0).filter, QStringLiteral("ユーザ情報CSV (*.csv)|*.csv"));

    // Cancelled: no file and no confirmation.
    QFile::remove(m_dir->filePath(QStringLiteral("out.csv")));
    // With the file dialog answering an empty name, the window must neither write a file nor
    // report success.
    dialogs().clear();
    m_files->answer(QString());
    child<QPushButton>(&frm, "bbtnCSV")->click();
    QVERIFY(dialogs().texts().isEmpty());
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TstOutMasters::userPages_data()
{
    QTest::addColumn<int>("users");
    QTest::addColumn<bool>("withPassword");
    QTest::addColumn<int>("pages");
    QTest::newRow("40 users, one page") << 40 << false << 1;
    QTest::newRow("41 users, two pages, passwords") << 41 << true << 2;
}

void TstOutMasters::userPages()
{
    QFETCH(int, users);
    QFETCH(bool, withPassword);
    QFETCH(int, pages);
    // IDs are zero-padded to two digits (u01 to u41), so ID order is numeric order and u40 is the
    // fortieth row.
    for (int i = 1; i <= users; ++i)
        addUser(fixture(), QStringLiteral("u%1").arg(i, 2, 10, QChar('0')), 1, 1, 0, QStringLiteral("名%1").arg(i),
                QStringLiteral("かな"), 1);
    TFrmOutUser frm;
    frm.show();
    child<QCheckBox>(&frm, "cbPass")->setChecked(withPassword);
    const QList<CapturedPreview> shown = runPrint(&frm);
    QCOMPARE(dialogs().texts(), QStringList{PrintQuestion});
    QCOMPARE(dialogs().shown().at(0).caption, AppTitle);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().title, QStringLiteral("印刷プレビュー"));
    QVERIFY(!shown.first().printer.landscape);
    // 40 rows fill one page. The 41st user starts a second page.
    QCOMPARE(shown.first().pages.size(), pages);
    const PageImage &first = *shown.first().pages.first();
    const PageItem *title = findText(first, QStringLiteral(" ユ ー ザ 情 報 一 覧"));
    QVERIFY(title);
    QCOMPARE(title->fontFamily, QStringLiteral("ＭＳ Ｐ明朝"));
    // The title is centred at x = 1050, within 0.5 of a unit.
    QVERIFY(qAbs(title->rect.center().x() - 1050) < 0.5);
    QCOMPARE(findText(first, QStringLiteral("ユーザID"))->clip, QRectF(150, 300, 400, 60));
    QCOMPARE(findText(first, QStringLiteral("u01"))->clip, QRectF(150, 365, 400, 60));
    // Rows are 60 apart from 365, so the fortieth row starts at 365 + 39 × 60 = 2705.
    QCOMPARE(findText(first, QStringLiteral("u40"))->clip, QRectF(150, 365 + 39 * 60, 400, 60));
    QCOMPARE(findText(first, QStringLiteral("更新ユーザ"))->clip, QRectF(1325, 365, 200, 60));
    // Ruled lines run from 140 to 1950 at the top and bottom edges of the first data row (365 and
    // 425).
    QVERIFY(pageLines(first).contains(QLineF(140, 365, 1950, 365)));
    QVERIFY(pageLines(first).contains(QLineF(140, 425, 1950, 425)));
    QVERIFY(findText(first, QStringLiteral("1頁")));
    // The print time, as the server gave it.
    bool timeShown = false;
    for (const QString &text : pageTexts(first))
        timeShown |= QRegularExpression(QStringLiteral(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d$)")).match(text).hasMatch();
    QVERIFY(timeShown);
    QCOMPARE(bool(findText(first, QStringLiteral("パスワード"))), withPassword);
    QCOMPARE(bool(findText(first, TFrmOutUser::PasswordMask)), withPassword);
    // The stored password text must not appear on the page in any form, whatever cbPass says.
    for (const QString &text : pageTexts(first))
        QVERIFY(!text.contains(QStringLiteral("argon2")));
    if (pages == 2) {
        const PageImage &second = *shown.first().pages.at(1);
        // Page two starts its rows at the first row position again and repeats the title, with its
        // own page number.
        QCOMPARE(findText(second, QStringLiteral("u41"))->clip, QRectF(150, 365, 400, 60));
        QVERIFY(findText(second, QStringLiteral("2頁")));
        QVERIFY(findText(second, QStringLiteral(" ユ ー ザ 情 報 一 覧")));
    }
}

void TstOutMasters::userNameShrinks()
{
    addUser(fixture(), "a", 1, 1, 0, QStringLiteral("短い名"), QStringLiteral("みじかい"), 0);
    // Twelve copies of one character are too wide for the name cell at full size, so the printed
    // text must be smaller yet still fit.
    addUser(fixture(), "b", 1, 1, 0, QString(12, QChar(0x540D)), QStringLiteral("ながい"), 0);
    addUser(fixture(), "c", 1, 1, 0, QString(25, QChar(0x540D)), QString(25, QChar(0x304B)), 0);
    TFrmOutUser frm;
    frm.show();
    const QList<CapturedPreview> shown = runPrint(&frm);
    QCOMPARE(dialogs().texts(), QStringList{PrintQuestion});
    QCOMPARE(shown.size(), 1);
    const PageImage &page = *shown.first().pages.first();
    const PageItem *shortName = findText(page, QStringLiteral("短い名"));
    const PageItem *longer = findText(page, QString(12, QChar(0x540D)));
    const PageItem *longest = findText(page, QString(25, QChar(0x540D)));
    QVERIFY(shortName && longer && longest);
    QVERIFY(longer->rect.height() < shortName->rect.height());
    // 355.5 allows half a unit over the name's room.
    QVERIFY(longer->rect.width() <= 355.5);
    // Far too long: 5 pt at the smallest, wider than its room.
    QVERIFY(longest->rect.height() < longer->rect.height());
    QVERIFY(longest->rect.width() > 355);
    // The kana of the same row shrinks on its own.
    QVERIFY(findText(page, QString(25, QChar(0x304B)))->rect.height()
            < findText(page, QStringLiteral("ながい"))->rect.height());
}

void TstOutMasters::noData_data()
{
    QTest::addColumn<bool>("patients");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::newRow("user CSV") << false << "bbtnCSV" << NoCsvData << "cbPass";
    QTest::newRow("user print") << false << "bbtnPrint" << NoPrintData << "cbPass";
    QTest::newRow("patient CSV") << true << "bbtnCSV" << NoCsvData << "nedtIDFr";
    QTest::newRow("patient print") << true << "bbtnPrint" << NoPrintData << "nedtIDFr";
}

void TstOutMasters::noData()
{
    QFETCH(bool, patients);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    // Only deleted rows exist, so both lists have nothing to output.
    addUser(fixture(), "gone", 1, 1, 1, "削除 済", "さくじょ", 0);
    addPatient(fixture(), {.id = 4, .del = 1, .name = "四", .kana = "ｻﾄｳ"});
    std::unique_ptr<QDialog> frm;
    if (patients)
        frm = std::make_unique<TFrmOutKanja>();
    else
        frm = std::make_unique<TFrmOutUser>();
    frm->show();
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    // Focus is put on the close button first, so the final check proves the window moves focus to
    // its first input after the message.
    child<QPushButton>(frm.get(), "bbtnClose")->setFocus();
    PreviewCapture capture;
    child<QPushButton>(frm.get(), qPrintable(button))->click();
    QCOMPARE(dialogs().texts(), QStringList{text});
    // An empty list is reported as information. No preview opens and no file dialog appears.
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);
    QVERIFY(capture.shown().isEmpty());
    QVERIFY(m_files->shown().isEmpty());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// A read the server refuses is told in Japanese and logged; the window stays.
void TstOutMasters::listReadRefusedByTheServer_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("CSV") << "bbtnCSV";
    QTest::newRow("print") << "bbtnPrint";
}

void TstOutMasters::listReadRefusedByTheServer()
{
    QFETCH(QString, button);
    logInAs(QStringLiteral("lister"), TUserRank::General);
    // A column the list reads taken from the users' rights, as a server's rights that do not
    // match the program would.
    const QString column = QStringLiteral(R"(("USERKANA") ON "OVO2"."M_SUSER" %1 "%2")");
    const QString general = UserRoles::groupRole(database().name(), TUserRank::General);
    database().execAsSuperuser({QStringLiteral("REVOKE SELECT ") + column.arg(QStringLiteral("FROM"), general)});
    // The destructor grants the right back on every way out of this test, including the early
    // return of a failed QCOMPARE. Later tests then find the role's rights restored.
    struct GrantAgain {
        std::function<void()> grant;
        ~GrantAgain() { grant(); }
    } grantAgain{[&] {
        database().execAsSuperuser({QStringLiteral("GRANT SELECT ") + column.arg(QStringLiteral("TO"), general)});
    }};
    // The mark is set here, so the log checked below holds only what the refused read wrote.
    m_log.mark();
    TFrmOutUser frm;
    frm.show();
    dialogs().clear();
    child<QPushButton>(&frm, button.toLatin1().constData())->click();
    QCOMPARE(dialogs().texts(), QStringList{QStringLiteral("この操作を行う権限がありません。")});
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(m_files->shown().isEmpty());
    // A refused read shows a warning and leaves the window open.
    QVERIFY(frm.isVisible());
    const QString logged = m_log.sinceMark();
    // The logged warning names the window class and the store method whose read failed.
    QVERIFY2(logged.contains(QStringLiteral("kovo.failure warning: TFrmOutUser")), qPrintable(logged));
    QVERIFY2(logged.contains(QStringLiteral("in MasterListStore::ReadUsers")), qPrintable(logged));
}

void TstOutMasters::userPrintAnsweredNo()
{
    addUser(fixture(), "a", 1, 1, 0, "名", "かな", 0);
    TFrmOutUser frm;
    frm.show();
    // Answering no to the question opens no preview, though the question itself was shown.
    QVERIFY(runPrint(&frm, false).isEmpty());
    QCOMPARE(dialogs().texts(), QStringList{PrintQuestion});
}

void TstOutMasters::patientListShowing()
{
    TFrmOutKanja frm;
    frm.show();
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    QCOMPARE(child<QLabel>(&frm, "slblTitle")->text(), QStringLiteral("患者情報　出力"));
    QCOMPARE(frm.windowTitle(), AppTitle);
    QVERIFY(child<QRadioButton>(&frm, "rbNarabi0")->isChecked());
    QCOMPARE(child<QRadioButton>(&frm, "rbNarabi0")->text(), QStringLiteral("ＩＤ"));
    QCOMPARE(child<TNumberEdit>(&frm, "nedtIDFr")->text(), QString());
    // The lower ID bound is empty and has focus when the window opens.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(&frm, "nedtIDFr"));
    // The postal code and telephone boxes limit input to 10 and 20 characters.
    QCOMPARE(child<QLineEdit>(&frm, "edtPost")->maxLength(), 10);
    QCOMPARE(child<QLineEdit>(&frm, "edtTEL")->maxLength(), 20);
}

void TstOutMasters::patientConditions_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("kana");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("tel");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("ids");
    // Deleted patient 4 and older version 6 never appear. 0 in both boxes sets no bound.
    QTest::newRow("all by number") << 0LL << 0LL << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "rbNarabi0" << QStringList{"3", "5", "7", "9", "12"};
    QTest::newRow("from only") << 7LL << 0LL << ""
                               << ""
                               << ""
                               << ""
                               << "rbNarabi0" << QStringList{"7", "9", "12"};
    QTest::newRow("to only") << 0LL << 7LL << ""
                             << ""
                             << ""
                             << ""
                             << "rbNarabi0" << QStringList{"3", "5", "7"};
    // 9999999999 is above 2147483647, the largest 32-bit integer. With from at 4, every patient
    // from 5 up is still listed and nothing fails.
    QTest::newRow("to beyond the column's range") << 4LL << 9999999999LL << ""
                                                  << ""
                                                  << ""
                                                  << ""
                                                  << "rbNarabi0" << QStringList{"5", "7", "9", "12"};
    // A lower bound above every stored ID lists nothing, which runs the "no data" message path.
    QTest::newRow("from beyond the column's range") << 9999999999LL << 0LL << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "rbNarabi0" << QStringList{};
    // The spaces are trimmed, and "ﾄｳ" matches in the middle of "ｻﾄｳ" (patients 5 and 7).
    QTest::newRow("kana anywhere, trimmed") << 0LL << 0LL << " ﾄｳ "
                                            << ""
                                            << ""
                                            << ""
                                            << "rbNarabi0" << QStringList{"5", "7"};
    // The quote is matched as text inside "O'NEIL", with no effect on the query.
    QTest::newRow("a quote is only a character") << 0LL << 0LL << "O'N"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "rbNarabi0" << QStringList{"9"};
    QTest::newRow("address over both lines") << 0LL << 0LL << ""
                                             << "東京都千代田区"
                                             << ""
                                             << ""
                                             << "rbNarabi0" << QStringList{"5", "12"};
    QTest::newRow("address in line 1 with line 2 NULL") << 0LL << 0LL << ""
                                                        << "北区"
                                                        << ""
                                                        << ""
                                                        << "rbNarabi0" << QStringList{"3"};
    // "_" matches any one character, so 100-0001, 100-0002 and 100_0003 all match.
    QTest::newRow("postal code, underscore is a wildcard") << 0LL << 0LL << ""
                                                           << ""
                                                           << "100_000"
                                                           << ""
                                                           << "rbNarabi0" << QStringList{"5", "9", "12"};
    // Patient 5 matches on its telephone and patient 12 on its mobile number.
    QTest::newRow("telephone or mobile") << 0LL << 0LL << ""
                                         << ""
                                         << ""
                                         << "1111-2222"
                                         << "rbNarabi0" << QStringList{"5", "12"};
    // IDs 4 to 10 with kana ｻﾄｳ leave 5 and 7 (4 is deleted). Telephone "052" then keeps only 7.
    QTest::newRow("conditions together") << 4LL << 10LL << "ｻﾄｳ"
                                         << ""
                                         << ""
                                         << "052"
                                         << "rbNarabi0" << QStringList{"7"};
    // Latin "O'NEIL" sorts before the katakana, ｱｵｷ before ｻﾄｳ, and the two ｻﾄｳ rows fall back to
    // number (5, then 7).
    QTest::newRow("by kana, then number") << 0LL << 0LL << ""
                                          << ""
                                          << ""
                                          << ""
                                          << "rbNarabi1" << QStringList{"9", "12", "5", "7", "3"};
    // Patient 12's first line "東京都" is a prefix of patient 5's, and the expected order puts 12
    // first.
    QTest::newRow("by address") << 0LL << 0LL << ""
                                << ""
                                << ""
                                << ""
                                << "rbNarabi2" << QStringList{"3", "7", "12", "5", "9"};
    // "100_0003" sorts after "100-0002", since the expected order puts 9 between 12 and 7.
    QTest::newRow("by postal code") << 0LL << 0LL << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "rbNarabi3" << QStringList{"5", "12", "9", "7", "3"};
    // Patient 9's empty telephone sorts first. "03-1111…" comes before "03-9999…", then 052 and
    // 06.
    QTest::newRow("by telephone, then number") << 0LL << 0LL << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "rbNarabi4" << QStringList{"9", "5", "12", "7", "3"};
}

void TstOutMasters::patientConditions()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, kana);
    QFETCH(QString, address);
    QFETCH(QString, post);
    QFETCH(QString, tel);
    QFETCH(QString, order);
    QFETCH(QStringList, ids);
    addSearchPatients(db());
    TFrmOutKanja frm;
    frm.show();
    // Both ID boxes are always set; the "all" rows pass 0 in each.
    child<TNumberEdit>(&frm, "nedtIDFr")->setAsInt64(from);
    child<TNumberEdit>(&frm, "nedtIDTo")->setAsInt64(to);
    child<QLineEdit>(&frm, "edtName")->setText(kana);
    child<QLineEdit>(&frm, "edtAdr")->setText(address);
    child<QLineEdit>(&frm, "edtPost")->setText(post);
    child<QLineEdit>(&frm, "edtTEL")->setText(tel);
    child<QRadioButton>(&frm, qPrintable(order))->setChecked(true);
    QStringList got;
    // The header is skipped, and the first field of each row is the unquoted patient ID.
    for (const QString &line : runCsv(&frm).mid(1))
        got << line.section(u',', 0, 0);
    QCOMPARE(got, ids);
    // An empty result is reported as "no CSV data", anything else as done.
    QCOMPARE(dialogs().texts(), QStringList{ids.isEmpty() ? NoCsvData : Done});
}

void TstOutMasters::patientCsv()
{
    // Quotes in the name are doubled, and the CR LF in the remarks becomes one space so the row
    // stays on one line.
    addPatient(fixture(),
               {.id = 1,
                .name = "山田 \"太郎\"",
                .kana = "ﾔﾏﾀﾞ",
                .sex = 0,
                .birth = "19500315",
                .post = "100-0001",
                .adr1 = "東京都",
                .adr2 = QString("千代田区"),
                .tel = "03-1111-2222",
                .keitai = "090-0000-1111",
                .fax = "03-1111-3333",
                .mail = "a@example.jp",
                .biko = "一行目\r\n二行目"});
    addPatient(fixture(),
               {.id = 2, .name = "佐藤 花子", .kana = "ｻﾄｳ", .sex = 1, .birth = "20190501", .adr2 = std::nullopt});
    // Sex 2 gets an empty sex text but keeps 2 in the sex code column.
    addPatient(fixture(),
               {.id = 3, .name = "性別不明", .kana = "ﾌﾒｲ", .sex = 2, .birth = "19490403", .adr2 = QString()});
    // With sex NULL the row shows "男性" with code 0, and birth date "18991230" is written as an
    // empty field.
    addPatient(
        db(), {.id = 4, .name = "性別なし", .kana = "ﾅｼ", .sex = std::nullopt, .birth = "18991230", .adr2 = QString()});
    // Texts that a spreadsheet would run as formulas are written as texts; numbers stay numbers.
    addPatient(fixture(),
               {.id = 5,
                .name = "=1+2",
                .kana = "@ｱ",
                .sex = 0,
                .birth = "19800101",
                .adr1 = "-東京",
                .adr2 = QString("a=b"),
                .tel = "+81-3"});
    TFrmOutKanja frm;
    frm.show();
    // Numbers (ID, date, sex code) are unquoted and every text is quoted. A text starting with =,
    // @, - or + gets a leading apostrophe, while "a=b" stays as it is because only the first
    // character counts.
    const QStringList expected{
        KanjaHeader,
        R"(1,"山田 ""太郎""","ﾔﾏﾀﾞ",1950/03/15,"男性",0,"100-0001","東京都","千代田区","03-1111-2222","090-0000-1111","03-1111-3333","a@example.jp","一行目 二行目")",
        R"(2,"佐藤 花子","ｻﾄｳ",2019/05/01,"女性",1,"","","","","","","","")",
        R"(3,"性別不明","ﾌﾒｲ",1949/04/03,"",2,"","","","","","","","")",
        R"(4,"性別なし","ﾅｼ",,"男性",0,"","","","","","","","")",
        R"(5,"'=1+2","'@ｱ",1980/01/01,"男性",0,"","'-東京","a=b","'+81-3","","","","")",
    };
    QCOMPARE(runCsv(&frm), expected);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(m_files->shown().at(0).fileName, QStringLiteral("患者情報CSV.csv"));
    QCOMPARE(m_files->shown().at(0).filter, QStringLiteral("患者情報CSV (*.csv)|*.csv"));
}

void TstOutMasters::patientPages()
{
    // Twelve patients that all match the kana condition, plus a thirteenth with a long name, make
    // 13 rows for 11-row pages.
    for (int i = 1; i <= 12; ++i)
        addPatient(fixture(),
                   {.id = i,
                    .name = QStringLiteral("患者%1").arg(i),
                    .kana = "ｶﾅ",
                    .sex = 1,
                    .birth = "19890108",
                    .post = "100-0001",
                    .adr1 = "東京都",
                    .adr2 = QString("港区"),
                    .tel = "03-1",
                    .biko = "備考"});
    addPatient(
        db(),
        {.id = 13, .name = QString(30, QChar(0x540D)), .kana = "ｶﾅ", .sex = 0, .birth = "19490403", .adr2 = QString()});
    TFrmOutKanja frm;
    frm.show();
    // Only the upper ID bound is set. The condition line below shows the lower one as 0.
    child<TNumberEdit>(&frm, "nedtIDTo")->setAsInt64(13);
    child<QLineEdit>(&frm, "edtName")->setText(QStringLiteral(" ｶﾅ "));
    const QList<CapturedPreview> shown = runPrint(&frm);
    QCOMPARE(dialogs().texts(), QStringList{PrintQuestion});
    QCOMPARE(shown.size(), 1);
    const CapturedPreview &doc = shown.first();
    QCOMPARE(doc.title, QStringLiteral("患者情報出力"));
    QVERIFY(doc.printer.landscape);
    QCOMPARE(doc.pages.size(), 2);
    const PageImage &first = *doc.pages.at(0);
    const PageImage &second = *doc.pages.at(1);
    QVERIFY(findText(first, QStringLiteral(" 患 者 情 報 一 覧")));
    // The conditions used are printed at (150, 210) on every page, with the kana already trimmed.
    const PageItem *conditions = findText(first, QStringLiteral("条件：　　ID：0 ～ 13　　氏名：ｶﾅ"));
    QVERIFY(conditions);
    QVERIFY(qAbs(conditions->rect.left() - 150) < 0.5 && qAbs(conditions->rect.top() - 210) < 0.5);
    QVERIFY(findText(second, QStringLiteral("条件：　　ID：0 ～ 13　　氏名：ｶﾅ")));
    // The header takes two rows: the contact columns at y 300 and the remarks at y 360.
    QCOMPARE(findText(first, QStringLiteral("ＭＡＩＬ"))->clip, QRectF(2310, 300, 490, 60));
    QCOMPARE(findText(first, QStringLiteral("備考"))->clip, QRectF(1500, 360, 1300, 60));

    // 11 patients a page, 135 apart from 425.
    const PageItem *number1 = findText(first, QStringLiteral("1"));
    // Row one's number cell is 10 below its row top at 425, 140 wide and 50 high.
    QCOMPARE(number1->clip, QRectF(150, 435, 140, 50));
    QVERIFY(qAbs(number1->rect.right() - 290) < 0.5 && qAbs(number1->rect.bottom() - 485) < 0.5);
    // The eleventh row starts at 425 + 10 × 135 = 1775, so its number sits at 1785.
    QCOMPARE(findText(first, QStringLiteral("11"))->clip, QRectF(150, 425 + 10 * 135 + 10, 140, 50));
    QVERIFY(!findText(first, QStringLiteral("12")));
    QCOMPARE(findText(second, QStringLiteral("12"))->clip, QRectF(150, 435, 140, 50));
    // Dates show the year, its era year in brackets, month and day, followed by "生".
    QCOMPARE(findText(first, QStringLiteral("1989(平1).01.08生"))->clip, QRectF(1150, 435, 350, 50));
    QVERIFY(findText(second, QStringLiteral("1949(昭24).04.03生")));
    QCOMPARE(findText(first, QStringLiteral("東京都港区"))->clip, QRectF(340, 485, 1160, 65));
    QVERIFY(findText(first, QStringLiteral("1頁")) && findText(second, QStringLiteral("2頁")));
    // A name too wide for its room is drawn smaller.
    QVERIFY(findText(second, QString(30, QChar(0x540D)))->rect.height()
            < findText(second, QStringLiteral("患者12"))->rect.height());

    // Dotted lines under each patient; the last one also drawn solid.
    const auto linesAt = [](const PageImage &page, double y) {
        QList<Qt::PenStyle> styles;
        for (const PageItem &item : page.items())
            if (item.kind == PageItem::Polyline && item.points.size() == 2
                && QLineF(item.points.at(0), item.points.at(1)) == QLineF(150, y, 2800, y))
                styles << (item.pen.dashPattern() == QList<qreal>{3, 3} ? Qt::DotLine : item.pen.style());
        return styles;
    };
    // One dotted line lies under patient one (425 + 135 = 560) and one under the eleventh, at
    // 1910.
    QCOMPARE(linesAt(first, 425 + 135), QList<Qt::PenStyle>{Qt::DotLine});
    QCOMPARE(linesAt(first, 425 + 11 * 135), QList<Qt::PenStyle>{Qt::DotLine});
    // Page two has two patients, and under the last one the dotted line is drawn again as a solid
    // line.
    QCOMPARE(linesAt(second, 425 + 2 * 135), (QList<Qt::PenStyle>{Qt::DotLine, Qt::SolidLine}));
    // The line closing the header at 420 is solid.
    QCOMPARE(linesAt(first, 420), QList<Qt::PenStyle>{Qt::SolidLine});
}

void TstOutMasters::patientSeparatorsStayDottedInPdf()
{
    addPatient(fixture(), {.id = 1, .name = QStringLiteral("患者1"), .kana = "ｶﾅ", .sex = 1, .birth = "19890108"});
    addPatient(fixture(), {.id = 2, .name = QStringLiteral("患者2"), .kana = "ｶﾅ", .sex = 1, .birth = "19890108"});
    const QString pdf = m_dir->filePath(QStringLiteral("patients.pdf"));
    {
        // The inner block ends the print capture's and the window's lifetimes before the PDF file
        // is rendered below.
        PdfPrintCapture printing(pdf);
        TFrmOutKanja frm;
        frm.show();
        dialogs().answer(true);
        child<QPushButton>(&frm, "bbtnPrint")->click();
    }
    QCOMPARE(dialogs().texts(), QStringList{PrintQuestion});

    // The page at 300 dpi; the first patient's dotted separator lies at 56 mm, from 15 to
    // 280 mm across the landscape sheet.
    QProcess render;
    // pdftoppm renders page 1 of the PDF in grey at 300 dpi. With -singlefile its output is the
    // given prefix plus ".pgm".
    render.start(
        QStringLiteral("pdftoppm"),
        {"-r", "300", "-gray", "-f", "1", "-l", "1", "-singlefile", pdf, m_dir->filePath(QStringLiteral("page"))});
    QVERIFY(render.waitForFinished(60000) && render.exitCode() == 0);
    const QImage page(m_dir->filePath(QStringLiteral("page.pgm")));
    QVERIFY(!page.isNull());
    // Converts millimetres to pixels at 300 dpi; for example px(56) = round(661.4) = 661.
    const auto px = [](double mm) { return qRound(mm / 25.4 * 300); };
    int dark = 0, columns = 0, changes = 0;
    bool last = false;
    // The scan runs from 20 to 275 mm, inside the line's 15 to 280 mm ends, so the line's end caps
    // are not counted.
    for (int x = px(20); x < px(275); ++x, ++columns) {
        int darkest = 255;
        // A band of seven pixel rows around 56 mm allows the line to land a few pixels off. Each
        // column keeps the darkest grey found.
        for (int y = px(56) - 3; y <= px(56) + 3; ++y)
            darkest = qMin(darkest, qGray(page.pixel(x, y)));
        // Grey below 160 counts as ink.
        const bool ink = darkest < 160;
        dark += ink ? 1 : 0;
        changes += ink != last ? 1 : 0;
        last = ink;
    }
    // Dots of 0.3 mm, 0.3 mm apart: about half the line is ink, in some 400 dots.
    QVERIFY2(dark > columns / 4 && dark < columns * 3 / 4,
             qPrintable(QStringLiteral("%1 of %2").arg(dark).arg(columns)));
    // More than 300 ink and paper changes rule out a line drawn solid, which would change only
    // about twice.
    QVERIFY2(changes > 300, qPrintable(QString::number(changes)));
}

void TstOutMasters::openers()
{
    // Both openers must be set before they are called.
    QVERIFY(WindowOpeners().UserList);
    QVERIFY(WindowOpeners().PatientList);
    QStringList titles;
    bool registered = true;
    for (int i = 0; i < 2; ++i) {
        // The handler runs while the opener's modal window is open. It records the title, checks
        // that the global window pointer for that list names this window, and closes it so the
        // opener returns.
        whenModal([&](QWidget *w) {
            titles << child<QLabel>(w, "slblTitle")->text();
            registered &= i == 0 ? w == FrmOutUser : w == FrmOutKanja;
            w->close();
        });
        if (i == 0)
            WindowOpeners().UserList(nullptr);
        else
            WindowOpeners().PatientList(nullptr);
    }
    QCOMPARE(titles, (QStringList{"ユーザ情報　出力", "患者情報　出力"}));
    QVERIFY(registered);
    // Once each window is closed, its global pointer is reset to null.
    QVERIFY(!FrmOutUser && !FrmOutKanja);
}

int main(int argc, char **argv)
{
    // The application object shows what an action lets through, as the program's does.
    KovoApplication app(argc, argv);
    // The application object must exist before the test object is made and run.
    TstOutMasters test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outmasters.moc"
