// Files far outside what any real file of their kind holds (one line of 100 MB, a first line
// of a million columns) are refused at once with a message, holding no more of them in
// memory than a piece at a time.
#include "app/ProgramStart.h"
#include "app/ShellOpeners.h"
#include "masters/FrmImpEfileU.h"
#include "masters/FrmImpKanjaU.h"
#include "platform/core/AppPaths.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/FileDialog.h"
#include "session/CommonU.h"
#include "session/Session.h"
#include "session/UntDM.h"
#include "tests/support/LogFile.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WindowTest.h"
#include "tests/support/WindowTestBase.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

enum class Kind { PatientCsv, Efile, Settings };

// A file written a piece at a time, so that making it takes no memory of its size: head,
// then repeat copies of unit, then tail.
void writeLarge(const QString &path, const QByteArray &head, const QByteArray &unit, qint64 repeat,
                const QByteArray &tail)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(head);
    const qint64 perPiece = std::max<qint64>(1, (1 << 20) / unit.size());
    const QByteArray piece = unit.repeated(perPiece);
    for (qint64 left = repeat; left > 0; left -= perPiece)
        file.write(left >= perPiece ? piece : unit.repeated(left));
    file.write(tail);
}

// The process's resident memory in kilobytes: now, or at its highest since resetPeak().
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the peak of resident memory");
}

const QString LineTooLong =
    QStringLiteral("1行目が長すぎるため読み込めません。1行は65536バイトまでです。ファイルを確認してください。");
const QString TooManyColumns =
    QStringLiteral("1行目の項目が多すぎるため読み込めません。1行は1000項目までです。ファイルを確認してください。");

} // namespace

Q_DECLARE_METATYPE(Kind)

class TstHostileFiles : public WindowTestBase {
    Q_OBJECT
public:
    TstHostileFiles() : WindowTestBase(TestDatabase::Content::Tables, FillWindowOpeners) { }

private slots:
    void initTestCase();
    void cleanup();
    void refusedQuickly_data();
    void refusedQuickly();

private:
    void choosePatientCsv(const QString &path);
    void importEfile(const QString &path);

    LogFile m_log;
    QTemporaryDir m_dir;
};

void TstHostileFiles::initTestCase()
{
    WindowTestBase::initTestCase();
    m_log.start();
    QVERIFY(m_dir.isValid());
}

void TstHostileFiles::cleanup()
{
    QFile::remove(SettingsFilePath());
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
        QFile::remove(m_dir.filePath(name));
    WindowTestBase::cleanup();
}

void TstHostileFiles::refusedQuickly_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("unit"); // repeated to make the first line
    QTest::addColumn<qint64>("repeat");
    QTest::addColumn<QString>("message");
    const qint64 hundredMb = 100 << 20;
    QTest::newRow("patient CSV, one line of 100 MB") << Kind::PatientCsv << QByteArray("a") << hundredMb << LineTooLong;
    QTest::newRow("patient CSV, header of a million columns")
        << Kind::PatientCsv << QByteArray("c,") << qint64(1000000) << LineTooLong;
    QTest::newRow("patient CSV, header of 5000 short columns")
        << Kind::PatientCsv << QByteArray("c,") << qint64(5000) << TooManyColumns;
    QTest::newRow("E-file, one line of 100 MB")
        << Kind::Efile << QByteArray("9") << hundredMb << QStringLiteral("FileError\r\n") + LineTooLong;
    QTest::newRow("E-file, a million columns")
        << Kind::Efile << QByteArray("9\t") << qint64(1000000) << QStringLiteral("FileError\r\n") + LineTooLong;
    QTest::newRow("E-file, 5000 short columns")
        << Kind::Efile << QByteArray("9\t") << qint64(5000) << QStringLiteral("FileError\r\n") + TooManyColumns;
    QTest::newRow("settings file, one line of 100 MB") << Kind::Settings << QByteArray("a") << hundredMb << QString();
    QTest::newRow("settings file, a million keys")
        << Kind::Settings << QByteArray("K=v\n") << qint64(1000000) << QString();
}

void TstHostileFiles::choosePatientCsv(const QString &path)
{
    TFrmImpKanja w;
    w.show();
    TFileDialog::Script files;
    files.answer(path);
    child<QToolButton>(&w, "SpeedButton1")->click();
    // Refused: no file is taken and no column list fills up.
    QCOMPARE(child<QLineEdit>(&w, "edtPath")->text(), QString());
    QCOMPARE(child<QComboBox>(&w, "cmbFld1")->count(), 1);
}

void TstHostileFiles::importEfile(const QString &path)
{
    TFrmImpEfile w;
    w.show();
    child<QLineEdit>(&w, "edtPathE")->setText(path);
    child<QPushButton>(&w, "bbtnUpdate")->click();
    QVERIFY(child<QPushButton>(&w, "bbtnUpdate")->isEnabled());
    QCOMPARE(scalar(db(), QStringLiteral(R"(SELECT count(*) AS V FROM "OVO2"."D_SANTEI")")), QStringLiteral("0"));
}

void TstHostileFiles::refusedQuickly()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, unit);
    QFETCH(qint64, repeat);
    QFETCH(QString, message);

    QString path;
    QString caption;
    switch (kind) {
    case Kind::PatientCsv:
        path = m_dir.filePath(QStringLiteral("patients.csv"));
        writeLarge(path, QByteArray(), unit, repeat, "\r\n1,山田,0,19500101\r\n");
        caption = QStringLiteral("OVO2");
        break;
    case Kind::Efile:
        path = m_dir.filePath(QStringLiteral("En202403.txt"));
        writeLarge(path, QByteArray(), unit, repeat, "\r\n");
        caption = QStringLiteral("Eファイル取込");
        break;
    case Kind::Settings:
        QVERIFY(makePrivateFolder(session().SettingsDir));
        path = SettingsFilePath();
        writeLarge(path, "[OVODB]\nSOURCE=KovoTest\n", unit, repeat, "\n");
        message =
            QStringLiteral(
                "設定ファイル「%1」が大きすぎるため読み込めません。設定ファイルは1MBまでです。ファイルを確認してください。")
                .arg(path);
        caption = AppTitle;
        break;
    }
    const qint64 size = QFileInfo(path).size();

    Dialogs::Script dialogs;
    m_log.mark();
    const qint64 residentBefore = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    switch (kind) {
    case Kind::PatientCsv:
        choosePatientCsv(path);
        break;
    case Kind::Efile:
        importEfile(path);
        break;
    case Kind::Settings:
        QVERIFY(!PrepareDataSource());
        break;
    }
    const qint64 seconds = timer.elapsed() / 1000;
    const qint64 growthMb = (statusKb("VmHWM:") - residentBefore) / 1024;

    QCOMPARE(dialogs.shown().size(), 1);
    QCOMPARE(dialogs.shown().at(0).caption, caption);
    QCOMPARE(dialogs.shown().at(0).icon, Dialogs::Icon::Warning);
    QCOMPARE(dialogs.shown().at(0).text, message);
    QVERIFY2(m_log.sinceMark().contains(message.section(QStringLiteral("\r\n"), -1)), qPrintable(m_log.sinceMark()));
    QCOMPARE(QFileInfo(path).size(), size); // nothing written over it
    // Loose bounds: reading such a file whole took tens of seconds and gigabytes.
    QVERIFY2(seconds < 10, qPrintable(QStringLiteral("%1 s").arg(seconds)));
    QVERIFY2(growthMb < 50, qPrintable(QStringLiteral("%1 MB more").arg(growthMb)));
}

QTEST_MAIN(TstHostileFiles)
#include "tst_hostilefiles.moc"
