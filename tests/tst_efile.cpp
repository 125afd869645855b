/*
 * Drives the E-file import window through its widgets to check how a tab-separated fee file
 * becomes rows of D_SANTEI: which paths are refused, which lines count, how lines of one patient
 * and day merge, how the month of the first line is replaced, how encodings and line breaks are
 * read, how patient numbers are mapped, and that a failure is rolled back and reported once. Each
 * test function writes its file into a fresh temporary folder, clicks bbtnUpdate through
 * runImport, then compares the D_SANTEI rows from feeDays and the messages recorded by dialogs().
 * The addend field is read from M_SYSTEM code 1 when the window shows and stored back on close,
 * which the last tests check.
 */
#include "app/ShellOpeners.h"
#include "components/controls/NumberEdit.h"
#include "masters/FrmImpEfileU.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbQuery.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/LogFile.h"
#include "tests/support/RecordFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"
#include "ui/WindowOpeners.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace RecordFixture;

namespace {

// Caption of the refusals and of the month-check failure; the import's result and its failures use
// ImportCaption.
const QString AppCaption = QStringLiteral("身体拘束管理支援「Kovo」");
const QString ImportCaption = QStringLiteral("Eファイル取込");
const QString Done = QStringLiteral("正常に終了しました。");
const int ExcludedCode = 190024310; // listed in M_JSANTEIRD by the fixture
// Absent from M_JSANTEIRD, so its lines give fee days with JKBN 0.
const int OrdinaryCode = 190077410;

// One detailed fee item of an E-file: the fields that the import reads, the others filled
// with what a real file carries there. fieldCount cuts or pads the line.
QString efLine(const QString &dataId, const QString &dataClass, const QString &code, const QString &date,
               const QString &ward, int fieldCount = 30)
{
    // At least 22 fields are built so that indexes 0 to 21 exist, then mid cuts the list back to
    // fieldCount. With 17 the line ends before the day at index 17; with 30, fields x22 to x29 pad
    // it.
    QStringList fields;
    for (int i = 0; i < std::max(fieldCount, 22); ++i)
        fields << QStringLiteral("x%1").arg(i);
    // Index 1 holds the data identification number, 4 the data class, 7 the receipt code, 17 the
    // day and 21 the ward, as the failure messages and the expected rows bear out.
    fields[0] = QStringLiteral("123456789");
    fields[1] = dataId;
    fields[4] = dataClass;
    fields[7] = code;
    fields[17] = date;
    fields[21] = ward;
    return fields.mid(0, fieldCount).join(u'\t');
}

// A class-90 line, which the import counts as a fee line, on ward 3 unless another ward is given.
QString fee(qint64 dataId, int code, const QString &date, const QString &ward = QStringLiteral("3"))
{
    return efLine(QString::number(dataId), QStringLiteral("90"), QString::number(code), date, ward);
}

// Rows of D_SANTEI as "ID yyyymmdd JKBN ward", in key order; a fee day is a midnight, any
// other time shows.
QStringList feeDays(DbConnection &db)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT \"ID\", TO_CHAR(\"DTE\", 'YYYYMMDD HH24:MI') AS \"D\", \"JKBN\", \"BYOCD\""));
    q.add(QStringLiteral("  FROM \"OVO2\".\"D_SANTEI\" ORDER BY \"ID\", \"DTE\""));
    q.open();
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QString d = q.field(QStringLiteral("D")).asString();
        // Only midnight loses its time, so a row stored with any other time keeps HH:MI and fails
        // the comparison.
        if (d.endsWith(QStringLiteral(" 00:00")))
            d.chop(6);
        // A null JKBN prints as null, so it never compares equal to 0.
        rows << QStringLiteral("%1 %2 %3 %4")
                    .arg(q.field(QStringLiteral("ID")).asString(), d,
                         q.field(QStringLiteral("JKBN")).isNull() ? QStringLiteral("null")
                                                                  : q.field(QStringLiteral("JKBN")).asString(),
                         q.field(QStringLiteral("BYOCD")).asString());
    }
    return rows;
}

QString storedAddend(DbConnection &db)
{
    DbQuery q(db);
    q.add(QStringLiteral("SELECT \"STR2\" FROM \"OVO2\".\"M_SYSTEM\" WHERE \"CODE\" = 1"));
    q.open();
    return q.isEmpty() ? QStringLiteral("<none>") : q.field(QStringLiteral("STR2")).asString();
}

} // namespace

class TstEfile : public WindowTestBase {
    Q_OBJECT
public:
    // FillWindowOpeners sets up the openers that openerShowsTheWindow calls through
    // WindowOpeners().
    TstEfile() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void splitTabLine_data();
    void splitTabLine();

    void initTestCase();
    void init();
    void cleanup();
    void checksRefuse_data();
    void checksRefuse();
    void acceptedNames_data();
    void acceptedNames();
    void linesBecomeFeeDays_data();
    void linesBecomeFeeDays();
    void monthOfFirstLineIsReplaced();
    void importingTwiceGivesTheSameRows();
    void largeFileAcrossWrites();
    void fileTextEncodings_data();
    void fileTextEncodings();
    void patientNumberMapping_data();
    void patientNumberMapping();
    void failureRollsBack_data();
    void failureRollsBack();
    void monthDeletionFailureReportsOnce_data();
    void monthDeletionFailureReportsOnce();
    void addendIsReadOnShow_data();
    void addendIsReadOnShow();
    void closeButtonStoresAddend();
    void escapeStoresNothing();
    void openerShowsTheWindow();
    void fileButtonFillsThePath();

private:
    QString writeFile(const QStringList &lines, const QString &name = QStringLiteral("En202403.txt"));
    QString writeBytes(const QByteArray &bytes, const QString &name = QStringLiteral("En202403.txt"));
    void openWindow();
    void runImport(const QString &path, qint64 addend = 0);

    // Started once for the whole class; tests call mark() and read sinceMark() so they see only
    // what their own import logged.
    LogFile m_log;
    // Created by openWindow, or by runImport when no window exists, and destroyed in cleanup.
    // Resetting it makes the next import open a new window, which reads its settings again on
    // show.
    std::unique_ptr<TFrmImpEfile> m_window;
    // A new temporary folder for each run of a test, so file names can repeat between rows.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// SplitTabLine splits at each tab with no quoting or trimming. A single trailing tab adds no
// field, two trailing tabs leave one empty field, and an empty line gives no field at all.
void TstEfile::splitTabLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("empty line") << "" << QStringList();
    QTest::newRow("one field") << "abc" << QStringList{"abc"};
    QTest::newRow("two fields") << "a\tb" << QStringList{"a", "b"};
    QTest::newRow("consecutive tabs") << "a\t\tb" << QStringList{"a", "", "b"};
    QTest::newRow("tab at the end opens nothing") << "a\tb\t" << QStringList{"a", "b"};
    QTest::newRow("two tabs at the end") << "a\t\t" << QStringList{"a", ""};
    QTest::newRow("lone tab") << "\t" << QStringList{""};
    QTest::newRow("leading tab") << "\ta" << QStringList{"", "a"};
    QTest::newRow("no quoting, blanks kept") << "\"a\tb\" \t c " << QStringList{"\"a", "b\" ", " c "};
}

void TstEfile::splitTabLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    // out starts non-empty to prove that SplitTabLine replaces its content rather than appending
    // to it.
    QStringList out{"left over"};
    TFrmImpEfile::SplitTabLine(line, out);
    QCOMPARE(out, fields);
}

void TstEfile::initTestCase()
{
    WindowTestBase::initTestCase();
    // Logging starts before any window exists, so every failure logged by later tests lands in the
    // file.
    m_log.start();
    // A second excluded code, 190024410, joins ExcludedCode so that two different excluded lines
    // can meet on one day.
    exec(fixture(),
         QStringLiteral("INSERT INTO \"OVO2\".\"M_JSANTEIRD\" (\"RDCD\") VALUES (%1), (190024410)").arg(ExcludedCode));
    database().keepRowsAsBase();
}

// init runs before each test function and each data row, so every row writes into its own empty
// folder.
void TstEfile::init()
{
    WindowTestBase::init();
    m_dir = std::make_unique<QTemporaryDir>();
}

// The window goes first, so the next test starts without one and opens a new window that reads the
// database afresh.
void TstEfile::cleanup()
{
    m_window.reset();
    m_dir.reset();
    WindowTestBase::cleanup();
}

QString TstEfile::writeBytes(const QByteArray &bytes, const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    // A failed open or a short write aborts the run with qFatal instead of testing a partial file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString TstEfile::writeFile(const QStringList &lines, const QString &name)
{
    // Lines are joined with CR LF, one more CR LF ends the last line, and the text is encoded as
    // CP932.
    return writeBytes(Cp932::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")), name);
}

void TstEfile::openWindow()
{
    m_window = std::make_unique<TFrmImpEfile>();
    m_window->show();
    // Waiting until the window is exposed makes the visibility checks on its children meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TstEfile::runImport(const QString &path, qint64 addend)
{
    // A window opened earlier is kept, so a test can set state first or import twice with the same
    // window.
    if (!m_window)
        openWindow();
    child<TNumberEdit>(m_window.get(), "nedtAdd")->setAsInt64(addend);
    child<QLineEdit>(m_window.get(), "edtPathE")->setText(path);
    // Messages are cleared just before the click, so afterwards dialogs() holds only this import's
    // output.
    dialogs().clear();
    child<QPushButton>(m_window.get(), "bbtnUpdate")->click();
    // Whatever the outcome, both buttons must be enabled again and no override cursor may be left,
    // so the window is never left locked.
    QVERIFY(child<QPushButton>(m_window.get(), "bbtnUpdate")->isEnabled());
    QVERIFY(child<QPushButton>(m_window.get(), "bbtnClose")->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
}

// @ stands for the temporary folder. Only the file name's start is checked, case by case: en…,
// EN…, a name starting Xn inside a folder called Endir, and the single letter E are all refused.
void TstEfile::checksRefuse_data()
{
    QTest::addColumn<QString>("path"); // relative to the fixture folder unless empty or blank
    QTest::addColumn<QString>("message");
    const QString noName = QStringLiteral("Eファイル名が不正です。（頭がEn以外のファイル）");
    QTest::newRow("empty") << ""
                           << "Eファイルが指定されていません。";
    QTest::newRow("blanks") << " \t "
                            << "Eファイルが指定されていません。";
    QTest::newRow("missing file") << "@/En_missing.txt"
                                  << "指定されたEファイルが存在しません。";
    // A folder counts as a missing file, not as a bad name.
    QTest::newRow("a folder is no file") << "@/Endir"
                                         << "指定されたEファイルが存在しません。";
    QTest::newRow("lower-case e") << "@/en202403.txt" << noName;
    QTest::newRow("upper-case N") << "@/EN202403.txt" << noName;
    QTest::newRow("En only in the folder") << "@/Endir/Xn202403.txt" << noName;
    QTest::newRow("one letter") << "@/E" << noName;
}

void TstEfile::checksRefuse()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    // An existing fee day lets the test prove that a refused import leaves D_SANTEI untouched.
    addSantei(fixture(), 1, QStringLiteral("20240305"), 0, QStringLiteral("3"));
    QDir(m_dir->path()).mkdir(QStringLiteral("Endir"));
    const QStringList lines{fee(7, OrdinaryCode, QStringLiteral("20240310"))};
    // Every refused name exists as a real file, so only the name check can stop it.
    for (const char *name : {"en202403.txt", "EN202403.txt", "Endir/Xn202403.txt", "E"})
        writeFile(lines, name);
    openWindow();
    runImport(path.replace(QStringLiteral("@"), m_dir->path()));
    QCOMPARE(dialogs().shown().size(), 1);
    QCOMPARE(dialogs().shown().at(0).caption, AppCaption);
    QCOMPARE(dialogs().shown().at(0).text, message);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(feeDays(db()), QStringList{"1 20240305 0 3"});
    // A refused path never shows the progress bar.
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());
}

// Only the first two letters of the file name matter: Enfile without an extension and En.TXT both
// pass, and the folder name plays no part.
void TstEfile::acceptedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "En202403.txt";
    QTest::newRow("in a folder named otherwise") << "data/Enfile";
    QTest::newRow("folder starting with En") << "Enx/En.TXT";
}

void TstEfile::acceptedNames()
{
    QFETCH(QString, name);
    QDir(m_dir->path()).mkpath(QFileInfo(m_dir->filePath(name)).path());
    runImport(writeFile({fee(7, OrdinaryCode, QStringLiteral("20240310"))}, name));
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(dialogs().shown().at(0).caption, ImportCaption);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Information);
    QCOMPARE(feeDays(db()), QStringList{"7 20240310 0 3"});
    // After success, the status label is cleared and the bar hidden.
    QCOMPARE(child<QLabel>(m_window.get(), "lblMsg")->text(), QString());
    QVERIFY(!child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());
}

// Lines of one patient and day merge into one row. An excluded code wins and brings its own ward;
// among lines of the same kind, the first line's ward stays.
void TstEfile::linesBecomeFeeDays_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("addend");
    QTest::addColumn<QStringList>("rows");

    const QString d = QStringLiteral("20240310");
    QTest::newRow("ordinary then excluded: excluded with the second ward")
        << QStringList{fee(5, OrdinaryCode, d, "A1"), fee(5, ExcludedCode, d, "B2")} << qint64(0)
        << QStringList{"5 20240310 1 B2"};
    QTest::newRow("excluded then ordinary: excluded with the first ward")
        << QStringList{fee(5, ExcludedCode, d, "A1"), fee(5, OrdinaryCode, d, "B2")} << qint64(0)
        << QStringList{"5 20240310 1 A1"};
    QTest::newRow("two excluded lines: the first ward stays")
        << QStringList{fee(5, ExcludedCode, d, "A1"), fee(5, 190024410, d, "B2")} << qint64(0)
        << QStringList{"5 20240310 1 A1"};
    QTest::newRow("two ordinary lines: one row, first ward")
        << QStringList{fee(5, OrdinaryCode, d, "A1"), fee(5, OrdinaryCode, d, "B2")} << qint64(0)
        << QStringList{"5 20240310 0 A1"};
    // Of the classes tried, 90 and 92 give fee days, while 91 and 30 are skipped.
    QTest::newRow("class 92 counts, 91 and 30 do not")
        << QStringList{fee(5, OrdinaryCode, d), efLine("6", "92", "1", d, "3"), efLine("7", "91", "1", d, "3"),
                       efLine("8", "30", "1", d, "3")}
        << qint64(0) << QStringList{"5 20240310 0 3", "6 20240310 0 3"};
    // A line after the first needs at least 22 fields, so that the ward at index 21 exists; with
    // 21 fields it is skipped.
    QTest::newRow("21 fields skipped, 22 imported")
        << QStringList{fee(5, OrdinaryCode, d), efLine("6", "90", "1", d, "3", 21), efLine("7", "90", "1", d, "3", 22)}
        << qint64(0) << QStringList{"5 20240310 0 3", "7 20240310 0 3"};
    // The field count is checked before the class is read, so a short line whose class is ab is
    // skipped instead of failing.
    QTest::newRow("short line with a bad class is still skipped")
        << QStringList{fee(5, OrdinaryCode, d), efLine("6", "ab", "1", d, "3", 21)} << qint64(0)
        << QStringList{"5 20240310 0 3"};
    // A receipt code that is not an integer, or is empty, counts as 0 and so as an ordinary code.
    QTest::newRow("receipt code not a number counts as 0")
        << QStringList{fee(5, OrdinaryCode, d), efLine("6", "90", "19002431X", d, "3"), efLine("7", "90", "", d, "3")}
        << qint64(0) << QStringList{"5 20240310 0 3", "6 20240310 0 3", "7 20240310 0 3"};
    // Blanks around the number, class, code, day and ward are trimmed, while the blank inside the
    // ward W 1 stays.
    QTest::newRow("blanks around day, ward and numbers removed")
        << QStringList{fee(4, OrdinaryCode, d),
                       efLine(" 5 ", " 90 ", QStringLiteral(" %1 ").arg(ExcludedCode), " 20240311 ", "  W 1  ")}
        << qint64(0) << QStringList{"4 20240310 0 3", "5 20240311 1 W 1"};
    // The addend is subtracted from the data identification number to give the patient ID: 1000123
    // − 1000000 = 123, and 2000000 − 1000000 = 1000000.
    QTest::newRow("addend taken off the data identification number")
        << QStringList{fee(1000123, OrdinaryCode, d), fee(2000000, OrdinaryCode, "20240301")} << qint64(1000000)
        << QStringList{"123 20240310 0 3", "1000000 20240301 0 3"};
    // 9000000123 − 9000000000 = 123, so both the number and the addend must be read as 64 bits.
    QTest::newRow("number beyond 32 bits")
        << QStringList{fee(9000000123LL, OrdinaryCode, d)} << qint64(9000000000LL) << QStringList{"123 20240310 0 3"};
    // Lines that are blank or hold only tabs are skipped wherever they stand, first place
    // included.
    QTest::newRow("blank and control-only lines skipped, even the first")
        << QStringList{"   ", "\t\t", fee(5, OrdinaryCode, d), "", fee(6, OrdinaryCode, "20240311")} << qint64(0)
        << QStringList{"5 20240310 0 3", "6 20240311 0 3"};
    QTest::newRow("patients and days kept apart")
        << QStringList{fee(5, ExcludedCode, d), fee(5, OrdinaryCode, "20240311"), fee(6, OrdinaryCode, d)} << qint64(0)
        << QStringList{"5 20240310 1 3", "5 20240311 0 3", "6 20240310 0 3"};
}

void TstEfile::linesBecomeFeeDays()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, addend);
    QFETCH(QStringList, rows);
    runImport(writeFile(lines), addend);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), rows);
}

// Every March row goes, even those of patients the file does not name, while February stays. In
// April each patient and day from the file merges with what is there: patient 1's excluded line
// replaces an ordinary row, patient 2's ordinary line leaves the excluded OLD row as it was, and
// patient 3 is added.
void TstEfile::monthOfFirstLineIsReplaced()
{
    // Fee days already there: end of February, all of March of two patients, April.
    addSantei(fixture(), 1, QStringLiteral("20240229"), 0, QStringLiteral("3"));
    addSantei(fixture(), 1, QStringLiteral("20240301"), 1, QStringLiteral("3"));
    addSantei(fixture(), 2, QStringLiteral("20240331"), 0, QStringLiteral("3"));
    addSantei(fixture(), 5, QStringLiteral("20240310"), 1, QStringLiteral("OLD"));
    addSantei(fixture(), 1, QStringLiteral("20240401"), 0, QStringLiteral("OLD"));
    addSantei(fixture(), 2, QStringLiteral("20240402"), 1, QStringLiteral("OLD"));
    // The first line is in March; the April lines merge into what is there.
    runImport(writeFile({fee(5, OrdinaryCode, QStringLiteral("20240310"), "NEW"),
                         fee(1, ExcludedCode, QStringLiteral("20240401"), "NEW"),
                         fee(2, OrdinaryCode, QStringLiteral("20240402"), "NEW"),
                         fee(3, OrdinaryCode, QStringLiteral("20240403"), "NEW")}));
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()),
             (QStringList{"1 20240229 0 3", "1 20240401 1 NEW", "2 20240402 1 OLD", "3 20240403 0 NEW",
                          "5 20240310 0 NEW"}));
}

// December is replaced as a whole, so patient 9's row on the 15th goes while 1 January 2025
// survives, which shows the month's end is found across the turn of the year. A second import of
// the same file must give exactly the same rows, not duplicates.
void TstEfile::importingTwiceGivesTheSameRows()
{
    const QString path = writeFile({fee(5, OrdinaryCode, QStringLiteral("20241201"), "A"),
                                    fee(5, ExcludedCode, QStringLiteral("20241201"), "B"),
                                    fee(6, OrdinaryCode, QStringLiteral("20241231"), "C")});
    addSantei(fixture(), 9, QStringLiteral("20241215"), 0, QStringLiteral("3"));
    addSantei(fixture(), 9, QStringLiteral("20250101"), 0, QStringLiteral("3")); // the month after December
    runImport(path);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    const QStringList once = feeDays(db());
    QCOMPARE(once, (QStringList{"5 20241201 1 B", "6 20241231 0 C", "9 20250101 0 3"}));
    runImport(path);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), once);
}

// More lines than one write sends at a time; each patient's day comes again 650 lines later,
// excluded for the odd patients.
void TstEfile::largeFileAcrossWrites()
{
    const QString d = QStringLiteral("20240310");
    QStringList lines, rows;
    for (int p = 1; p <= 650; ++p)
        lines << fee(p, OrdinaryCode, d, "A");
    for (int p = 1; p <= 650; ++p)
        lines << fee(p, p % 2 ? ExcludedCode : OrdinaryCode, d, p % 2 ? "B" : "C");
    // Odd patients end up excluded with ward B from their second line; even patients keep ward A
    // from their first line, since both of their lines are ordinary.
    for (int p = 1; p <= 650; ++p)
        rows << QStringLiteral("%1 20240310 %2").arg(p).arg(p % 2 ? "1 B" : "0 A");
    // An existing row for patient 1 on that day is replaced along with the rest of March.
    addSantei(fixture(), 1, QStringLiteral("20240310"), 0, QStringLiteral("OLD"));
    runImport(writeFile(lines));
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), rows);
    // The bar's maximum equals the 1300 lines of the file.
    QCOMPARE(child<QProgressBar>(m_window.get(), "pgbSts")->maximum(), 1300);
}

// The same two lines, with full-width and katakana ward names, must import alike from CP932 with
// CR LF, LF or lone CR line ends, and from UTF-8 with or without a BOM; the last line need not end
// with a break.
void TstEfile::fileTextEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString l1 = fee(5, OrdinaryCode, QStringLiteral("20240310"), QStringLiteral("東３"));
    const QString l2 = fee(6, OrdinaryCode, QStringLiteral("20240311"), QStringLiteral("ア病棟"));
    QTest::newRow("CP932, CR LF") << Cp932::encode(l1 + "\r\n" + l2 + "\r\n");
    QTest::newRow("CP932, LF, no break at the end") << Cp932::encode(l1 + "\n" + l2);
    QTest::newRow("CP932, lone CR") << Cp932::encode(l1 + "\r" + l2 + "\r");
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + (l1 + "\r\n" + l2).toUtf8();
    QTest::newRow("UTF-8 without BOM") << (l1 + "\r\n" + l2 + "\r\n").toUtf8();
}

void TstEfile::fileTextEncodings()
{
    QFETCH(QByteArray, bytes);
    runImport(writeBytes(bytes));
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), (QStringList{"5 20240310 0 東３", "6 20240311 0 ア病棟"}));
}

// With NUM1 of M_SYSTEM code 5000 at 2, the data identification number is looked up by ID in
// M_IDTOSNO and replaced by the lowest SNO, and a number not in the table becomes 0. With any
// other value, or no row, the plain subtraction of the addend applies.
void TstEfile::patientNumberMapping_data()
{
    QTest::addColumn<int>("customerType"); // -1: no row
    QTest::addColumn<QStringList>("rows");
    // Data identification numbers 1000123 (mapped to 90 and 77: the lowest wins), 1000124
    // (not in the table).
    QTest::newRow("mapping on") << 2 << QStringList{"0 20240311 0 3", "77 20240310 0 3"};
    QTest::newRow("another customer type") << 1 << QStringList{"123 20240310 0 3", "124 20240311 0 3"};
    QTest::newRow("no row") << -1 << QStringList{"123 20240310 0 3", "124 20240311 0 3"};
}

void TstEfile::patientNumberMapping()
{
    QFETCH(int, customerType);
    QFETCH(QStringList, rows);
    // The table is keyed by the number as it appears in the file: 1000123 maps to 77, whereas
    // subtracting the addend would give 123.
    database().createNursingNeedTable(
        QStringLiteral("M_IDTOSNO"), QStringLiteral("\"ID\" bigint, \"SNO\" bigint"),
        {QStringLiteral("1000123, 90"), QStringLiteral("1000123, 77"), QStringLiteral("5, 6")});
    if (customerType >= 0)
        exec(
            db(),
            QStringLiteral("INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\",\"NUM1\") VALUES (5000, %1)").arg(customerType));
    runImport(writeFile({fee(1000123, OrdinaryCode, QStringLiteral("20240310")),
                         fee(1000124, OrdinaryCode, QStringLiteral("20240311"))}),
              1000000);
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), rows);
}

// Each row breaks the import at some line. message is the start of the text shown: the error
// class, then the line number and the reason; for database errors only the class is fixed, and the
// server's text follows it.
void TstEfile::failureRollsBack_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("mappingOn");
    QTest::addColumn<QString>("message"); // its start, where the rest is the server's text
    QTest::addColumn<qint64>("addend");

    const QString d = QStringLiteral("20240310");
    const QString good = fee(5, OrdinaryCode, d);
    // Later short lines are skipped, but a first line with 17 fields fails with a RangeError
    // naming the missing 18th field.
    QTest::newRow("first line without a date field")
        << QStringList{efLine("5", "90", "1", d, "3", 17), good} << false
        << "RangeError\r\n1行目: 日付の項目（18番目）がありません。" << qint64(0);
    QTest::newRow("header-like first line")
        << QStringList{efLine("ID", "区分", "コード", d, "病棟"), good} << false
        << "ConvertError\r\n1行目: データ区分「区分」は整数ではありません。" << qint64(0);
    QTest::newRow("data class not a number")
        << QStringList{good, fee(6, OrdinaryCode, d), efLine("7", "9O", "1", d, "3")} << false
        << "ConvertError\r\n3行目: データ区分「9O」は整数ではありません。" << qint64(0);
    QTest::newRow("data identification number not a number")
        << QStringList{good, efLine("12a", "90", "1", d, "3")} << false
        << "ConvertError\r\n2行目: データ識別番号「12a」は整数ではありません。" << qint64(0);
    // Days are checked against the calendar, so 30 February, month 13, year 0 and an empty day
    // each fail with the day quoted.
    QTest::newRow("day that does not exist")
        << QStringList{good, fee(6, OrdinaryCode, "20240230")} << false
        << "ConvertError\r\n2行目: 日付「20240230」は正しい日付ではありません。" << qint64(0);
    QTest::newRow("thirteenth month") << QStringList{good, fee(6, OrdinaryCode, "20241301")} << false
                                      << "ConvertError\r\n2行目: 日付「20241301」は正しい日付ではありません。"
                                      << qint64(0);
    QTest::newRow("year zero") << QStringList{good, fee(6, OrdinaryCode, "00000101")} << false
                               << "ConvertError\r\n2行目: 日付「00000101」は正しい日付ではありません。" << qint64(0);
    QTest::newRow("empty day") << QStringList{good, fee(6, OrdinaryCode, "")} << false
                               << "ConvertError\r\n2行目: 日付「」は正しい日付ではありません。" << qint64(0);
    // An 11-character ward does not fit the column, so the database refuses the write and its own
    // text follows DbError.
    QTest::newRow("ward code too long for the column")
        << QStringList{good, fee(6, OrdinaryCode, d, "12345678901")} << false << "DbError\r\n"
        << qint64(0);
    // Subtracting addend 1 from the lowest 64-bit value would overflow, which must be reported as
    // a RangeError rather than wrap around.
    QTest::newRow("data identification number minus the addend beyond 64 bits")
        << QStringList{good, efLine("-9223372036854775808", "90", "1", d, "3")} << false
        << "RangeError\r\n2行目: データ識別番号「-9223372036854775808」から加算数値を引けません。" << qint64(1);
    // Mapping is switched on, but M_IDTOSNO does not exist in this test, so the lookup fails at
    // the database.
    QTest::newRow("mapping on without the mapping table") << QStringList{good} << true << "DbError\r\n" << qint64(0);
}

void TstEfile::failureRollsBack()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, mappingOn);
    QFETCH(QString, message);
    QFETCH(qint64, addend);
    // Rows in the month of the first line exist, so a failure part-way through must bring them
    // back.
    addSantei(fixture(), 1, QStringLiteral("20240301"), 1, QStringLiteral("3"));
    addSantei(fixture(), 5, QStringLiteral("20240310"), 1, QStringLiteral("OLD"));
    if (mappingOn)
        exec(fixture(), QStringLiteral("INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\",\"NUM1\") VALUES (5000, 2)"));
    // Taken after setup; after the failure, D_SANTEI must equal this snapshot and no transaction
    // may remain open.
    const QStringList before = feeDays(db());
    m_log.mark();
    runImport(writeFile(lines), addend);
    QCOMPARE(dialogs().shown().size(), 1);
    // Shown through the one failure path, which logs it with the window.
    QVERIFY2(m_log.sinceMark().contains(QStringLiteral("kovo.failure warning: TFrmImpEfile")),
             qPrintable(m_log.sinceMark()));
    QVERIFY(m_log.sinceMark().contains(message.section(QStringLiteral("\r\n"), 1)));
    QCOMPARE(dialogs().shown().at(0).caption, ImportCaption);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY2(dialogs().shown().at(0).text.startsWith(message), qPrintable(dialogs().shown().at(0).text));
    if (message.endsWith(u'\n'))
        QVERIFY(dialogs().shown().at(0).text.size() > message.size()); // the server's own words follow
    QVERIFY(!db().inTransaction());
    QCOMPARE(feeDays(db()), before);
    // The status line and the bar keep their last state until the next import.
    QCOMPARE(child<QLabel>(m_window.get(), "lblMsg")->text(), QStringLiteral("Ｅファイル読込中"));
    QVERIFY(child<QProgressBar>(m_window.get(), "pgbSts")->isVisible());

    // A good file afterwards goes through.
    exec(fixture(), QStringLiteral("DELETE FROM \"OVO2\".\"M_SYSTEM\""));
    m_window.reset(); // the mapping switch is read when the window shows
    runImport(writeFile({fee(5, OrdinaryCode, QStringLiteral("20240310"))}, QStringLiteral("En2.txt")));
    QCOMPARE(dialogs().texts(), QStringList{Done});
    QCOMPARE(feeDays(db()), QStringList{"5 20240310 0 3"});
}

// A first-line day whose year or month cannot be read fails with a message under AppCaption rather
// than ImportCaption. It must be logged exactly once and leave the March row in place.
void TstEfile::monthDeletionFailureReportsOnce_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    const QString unexpected = QStringLiteral("予期せぬエラーが発生しました。エラー内容: ");
    // 20241301 has month 13, 2024 has no month part, and an empty day has no year part; each gives
    // its own reason.
    QTest::newRow("month 13") << "20241301" << unexpected + "1行目: 日付「20241301」の年月は正しくありません。";
    QTest::newRow("year only") << "2024" << unexpected + "1行目: 月「」は整数ではありません。";
    QTest::newRow("empty") << "" << unexpected + "1行目: 年「」は整数ではありません。";
}

void TstEfile::monthDeletionFailureReportsOnce()
{
    QFETCH(QString, date);
    QFETCH(QString, message);
    addSantei(fixture(), 1, QStringLiteral("20240301"), 1, QStringLiteral("3"));
    m_log.mark();
    runImport(writeFile({efLine("5", "90", "1", date, "3"), fee(6, OrdinaryCode, QStringLiteral("20240301"))}));
    QCOMPARE(dialogs().shown().size(), 1);
    QVERIFY2(m_log.sinceMark().contains(QStringLiteral("kovo.failure warning: TFrmImpEfile")),
             qPrintable(m_log.sinceMark()));
    // A count of 1 proves the failure is not logged a second time on its way out.
    QCOMPARE(m_log.sinceMark().count(QStringLiteral("kovo.failure")), 1);
    QCOMPARE(dialogs().shown().at(0).caption, AppCaption);
    QCOMPARE(dialogs().shown().at(0).text, message);
    QCOMPARE(feeDays(db()), QStringList{"1 20240301 1 3"});
    QVERIFY(!db().inTransaction());
}

// The addend field shows STR2 of M_SYSTEM code 1 read as a 64-bit integer; no row, a null, or text
// that is not an integer, such as 1e6, all show 0.
void TstEfile::addendIsReadOnShow_data()
{
    QTest::addColumn<QString>("stored"); // "<none>": no row
    QTest::addColumn<qint64>("shown");
    QTest::newRow("no row") << "<none>" << qint64(0);
    QTest::newRow("integer text") << "1000000" << qint64(1000000);
    QTest::newRow("beyond 32 bits") << "9000000000" << qint64(9000000000LL);
    QTest::newRow("not an integer") << "1e6" << qint64(0);
    QTest::newRow("null") << "<null>" << qint64(0);
}

void TstEfile::addendIsReadOnShow()
{
    QFETCH(QString, stored);
    QFETCH(qint64, shown);
    // <null> inserts the code-1 row without STR2, leaving that column null.
    if (stored == QLatin1String("<null>"))
        exec(fixture(), QStringLiteral("INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\") VALUES (1)"));
    else if (stored != QLatin1String("<none>"))
        exec(fixture(),
             QStringLiteral("INSERT INTO \"OVO2\".\"M_SYSTEM\" (\"CODE\",\"STR2\") VALUES (1, '%1')").arg(stored));
    openWindow();
    QCOMPARE(child<TNumberEdit>(m_window.get(), "nedtAdd")->asInt64(), shown);
}

// Closing with a changed addend writes it to STR2 of code 1, creating the row, since this test
// starts with none.
void TstEfile::closeButtonStoresAddend()
{
    openWindow();
    child<TNumberEdit>(m_window.get(), "nedtAdd")->setAsInt64(1000000);
    child<QPushButton>(m_window.get(), "bbtnClose")->click();
    QVERIFY(!m_window->isVisible());
    QCOMPARE(storedAddend(db()), QStringLiteral("1000000"));

    // Unchanged, closing writes nothing: another PC's value stored meanwhile stays.
    openWindow();
    QCOMPARE(child<TNumberEdit>(m_window.get(), "nedtAdd")->asInt64(), qint64(1000000));
    // NUM1 also changes behind the window, proving that closing with an unchanged addend writes
    // neither column.
    exec(fixture(), QStringLiteral("UPDATE \"OVO2\".\"M_SYSTEM\" SET \"STR2\" = 'x', \"NUM1\" = 4 WHERE \"CODE\" = 1"));
    child<QPushButton>(m_window.get(), "bbtnClose")->click();
    QCOMPARE(storedAddend(db()), QStringLiteral("x"));
    DbQuery q(db());
    q.add(QStringLiteral("SELECT \"NUM1\" FROM \"OVO2\".\"M_SYSTEM\" WHERE \"CODE\" = 1"));
    q.open();
    QCOMPARE(q.field(QStringLiteral("NUM1")).asInteger(), 4);
    QVERIFY(dialogs().shown().isEmpty());
    QVERIFY(!db().inTransaction());

    // Changed over another PC's change: refused with the reason, nothing stored.
    openWindow();
    // STR2 changes after the window has read it, so storing 8 is refused as a conflicting change
    // and 7 stays.
    exec(fixture(), QStringLiteral("UPDATE \"OVO2\".\"M_SYSTEM\" SET \"STR2\" = '7' WHERE \"CODE\" = 1"));
    child<TNumberEdit>(m_window.get(), "nedtAdd")->setAsInt64(8);
    child<QPushButton>(m_window.get(), "bbtnClose")->click();
    QCOMPARE(storedAddend(db()), QStringLiteral("7"));
    QCOMPARE(dialogs().texts(),
             QStringList{"他の端末で変更されています。最新の情報を表示してから、もう一度操作してください。"});
    dialogs().clear();

    // A failing store is reported and the window closes all the same.
    openWindow();
    child<TNumberEdit>(m_window.get(), "nedtAdd")->setAsInt64(9);
    // The table is renamed away only for the click and back right after, before any check can
    // fail.
    exec(fixture(), QStringLiteral("ALTER TABLE \"OVO2\".\"M_SYSTEM\" RENAME TO \"M_SYSTEM_AWAY\""));
    child<QPushButton>(m_window.get(), "bbtnClose")->click();
    exec(fixture(), QStringLiteral("ALTER TABLE \"OVO2\".\"M_SYSTEM_AWAY\" RENAME TO \"M_SYSTEM\""));
    QVERIFY(!m_window->isVisible());
    QCOMPARE(dialogs().shown().size(), 1);
    QVERIFY(dialogs().texts().at(0).startsWith(" 加算数値の登録に失敗しました。\r\nエラー内容: "));
    QCOMPARE(dialogs().shown().at(0).caption, AppCaption);
    QCOMPARE(dialogs().shown().at(0).icon, Dialogs::Icon::Warning);
    QVERIFY(!db().inTransaction());
}

// Escape closes the window without storing the changed addend, so no code-1 row appears.
void TstEfile::escapeStoresNothing()
{
    openWindow();
    // The window must be active for the key press to reach it.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    child<TNumberEdit>(m_window.get(), "nedtAdd")->setAsInt64(5);
    child<QLineEdit>(m_window.get(), "edtPathE")->setFocus();
    QTest::keyClick(child<QLineEdit>(m_window.get(), "edtPathE"), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
    QCOMPARE(storedAddend(db()), QStringLiteral("<none>"));
}

// The opener shows the window modally. whenModal runs the checks inside that loop, while
// FrmImpEfile points at the window, and closes it from there. After the opener returns,
// FrmImpEfile must be cleared, and the addend set inside must have been stored.
void TstEfile::openerShowsTheWindow()
{
    QVERIFY(WindowOpeners().EfileImport);
    QString title;
    whenModal([&](QWidget *w) {
        title = child<QLabel>(w, "slblTitle")->text();
        QVERIFY(FrmImpEfile == w);
        child<TNumberEdit>(w, "nedtAdd")->setAsInt64(42);
        child<QPushButton>(w, "bbtnClose")->click();
    });
    WindowOpeners().EfileImport(nullptr);
    QCOMPARE(title, QStringLiteral("Ｅファイル取込処理"));
    QVERIFY(!FrmImpEfile);
    QCOMPARE(storedAddend(db()), QStringLiteral("42"));
}

void TstEfile::fileButtonFillsThePath()
{
    openWindow();
    auto *path = child<QLineEdit>(m_window.get(), "edtPathE");
    path->setText(QStringLiteral("before"));
    TFileDialog::Script files;
    // An empty answer stands for a cancelled dialog and must leave the path as it was; the second
    // answer fills it in.
    files.answer(QString()); // cancelled
    files.answer(QStringLiteral("/data/En202403.txt"));
    child<QToolButton>(m_window.get(), "SpeedButton1")->click();
    QCOMPARE(path->text(), QStringLiteral("before"));
    child<QToolButton>(m_window.get(), "SpeedButton1")->click();
    QCOMPARE(path->text(), QStringLiteral("/data/En202403.txt"));
    QCOMPARE(files.shown().size(), 2);
    QCOMPARE(files.shown().at(0).kind, TFileDialog::Open);
    QCOMPARE(files.shown().at(0).filter, QStringLiteral("Eファイル指定 (*.txt)|*.txt"));
}

QTEST_MAIN(TstEfile)
#include "tst_efile.moc"
