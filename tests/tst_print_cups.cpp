// One document printed through a private CUPS server to a queue whose backend writes each
// job to a file: the same path a ward printer takes, checked in the PDF that CUPS received.
#include "components/print/plPrev.h"
#include "components/print/plSetPrinter.h"
#include "platform/widgets/KovoApplication.h"
#include "tests/support/PdfText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

const QString queueName = QStringLiteral("KovoTest");

// A cupsd of our own: its configuration, spool and socket in a temporary folder, one queue
// whose backend copies the job to a file. Stopped again when the test ends.
class PrivateCups {
public:
    // Terminates cupsd if it is still running and waits up to five seconds for it. The temporary
    // folder goes afterwards, when m_dir is destroyed after this body.
    ~PrivateCups()
    {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            m_cupsd.waitForFinished(5000);
        }
    }

    // Empty when the server runs with the queue; otherwise why it cannot.
    QString start()
    {
        // cupsd is looked for at a fixed path and lpadmin on PATH. If either is missing, the
        // reason string makes main skip the test instead of failing it.
        const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
        if (!QFile::exists(cupsd) || QStandardPaths::findExecutable(QStringLiteral("lpadmin")).isEmpty())
            return QStringLiteral("cupsd and lpadmin are not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString root = m_dir.path();
        // QTemporaryDir creates the folder for its owner only. This lets everyone read and
        // traverse it, so processes that cupsd starts under another account can still reach the
        // files below.
        QFile::setPermissions(root,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        QDir(root).mkpath(QStringLiteral("conf"));
        // ServerBin gets its backend folder for the script written below; the filter folder stays
        // empty.
        for (const char *sub : {"spool", "tmp", "cache", "state", "out", "bin/backend", "bin/filter"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        // ServerBin is redirected into the temporary folder below, so the system's daemon helpers
        // are linked in where cupsd will look for them.
        QFile::link(QStringLiteral("/usr/lib/cups/daemon"), root + QStringLiteral("/bin/daemon"));
        // cupsd listens on this Unix socket instead of a network port. The file appearing is the
        // readiness signal awaited below, and main passes the path to libcups as CUPS_SERVER.
        m_socket = root + QStringLiteral("/cups.sock");
        m_output = root + QStringLiteral("/out/job.pdf");

        // Listens only on the socket, with no web interface, no browsing and no authentication,
        // and allows every location, so lpadmin and the job need no credentials.
        write(QStringLiteral("conf/cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_socket));
        QString files;
        // Each pair becomes one directive under the root; for example {"ServerRoot", "conf"} gives
        // "ServerRoot <root>/conf". The three logs land in the root as well.
        for (const auto &[key, sub] :
             std::initializer_list<std::pair<const char *, const char *>>{{"ServerRoot", "conf"},
                                                                          {"RequestRoot", "spool"},
                                                                          {"TempDir", "tmp"},
                                                                          {"CacheDir", "cache"},
                                                                          {"StateDir", "state"},
                                                                          {"ServerBin", "bin"},
                                                                          {"ErrorLog", "error_log"},
                                                                          {"AccessLog", "access_log"},
                                                                          {"PageLog", "page_log"}})
            files += QStringLiteral("%1 %2/%3\n").arg(QLatin1String(key), root, QLatin1String(sub));
        write(QStringLiteral("conf/cups-files.conf"), files + QStringLiteral("Sandboxing Relaxed\n"));
        const QString backend = root + QStringLiteral("/bin/backend/kovofile");
        // Run without arguments, the script prints its device-discovery line and exits. For a job,
        // it strips "kovofile:" from DEVICE_URI to get the output path and reads the job from the
        // file named in $6, or else from stdin. It writes to "<path>.part" and then renames it.
        write(QStringLiteral("bin/backend/kovofile"),
              QStringLiteral("#!/bin/sh\n"
                             "[ $# -eq 0 ] && { echo 'direct kovofile \"Unknown\" \"File output\"'; exit 0; }\n"
                             "out=\"${DEVICE_URI#kovofile:}\"\n"
                             "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$out.part\"\n"
                             "mv \"$out.part\" \"$out\"\n")); // the file appears whole
        // The backend must be executable; it gets owner-only rights with nothing for group or
        // others.
        QFile::setPermissions(backend, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Merged channels let readAll below return both stdout and stderr when cupsd exits early.
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // -f keeps cupsd in the foreground as a child of this QProcess, so the destructor can stop
        // it. -c and -s name the two files written above.
        m_cupsd.start(cupsd,
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/conf/cupsd.conf"),
                       QStringLiteral("-s"), root + QStringLiteral("/conf/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            return QStringLiteral("cupsd does not start");
        // Waits up to 60 s for the socket, but stops waiting as soon as cupsd exits. Both a
        // timeout and an exit return cupsd's output as the reason.
        if (!QTest::qWaitFor([&] { return QFile::exists(m_socket) || m_cupsd.state() == QProcess::NotRunning; }, 60000)
            || m_cupsd.state() == QProcess::NotRunning)
            return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_cupsd.readAll());
        QProcess lpadmin;
        // Creates the queue through the private socket, with -E enabling it. The URI "kovofile:"
        // plus the output path selects the script above and tells it where to write.
        lpadmin.start(QStringLiteral("lpadmin"),
                      {QStringLiteral("-h"), m_socket, QStringLiteral("-p"), queueName, QStringLiteral("-E"),
                       QStringLiteral("-v"), QStringLiteral("kovofile:") + m_output});
        if (!lpadmin.waitForFinished() || lpadmin.exitCode() != 0)
            return QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(lpadmin.readAllStandardError());
        return {};
    }

    QString socket() const { return m_socket; }
    QString output() const { return m_output; }

private:
    // Writes UTF-8 text to a path relative to the temporary folder. A failed open is ignored, so
    // it only shows later as cupsd or lpadmin failing.
    void write(const QString &name, const QString &text)
    {
        QFile f(m_dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }

    // Root of every file the server uses; it is removed along with the object.
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    // Empty until start() fills it in.
    QString m_socket;
    QString m_output;
};

} // namespace

class TstPrintCups : public QObject {
    Q_OBJECT
public:
    // An empty unavailable means the server runs with the queue; otherwise it holds the reason to
    // skip. output is the file the backend writes.
    TstPrintCups(const QString &unavailable, const QString &output) : m_unavailable(unavailable), m_output(output) { }

private slots:
    void printsThroughCupsQueue();

private:
    QString m_unavailable;
    QString m_output;
};

void TstPrintCups::printsThroughCupsQueue()
{
    if (!m_unavailable.isEmpty())
        QSKIP(qPrintable(m_unavailable));
    // The queue that lpadmin created must be visible in the application's printer list before the
    // set-up can select it.
    QVERIFY(PrinterObject::instance().printers().contains(queueName));

    // The application's printer set-up, on the CUPS queue.
    TplSetPrinter printer;
    printer.setPrinterName(queueName);
    printer.GetPrinterInfo(false);
    printer.setPaperNumber(9);
    printer.setOrientation(poPortrait);
    printer.CallSetting();
    // The name must still be the queue after CallSetting, not another printer.
    QCOMPARE(printer.PrinterName(), queueName);

    // The preview document is bound to that printer set-up. Its coordinates are tenths of a
    // millimetre, as the checks show: 200, 300 is expected at 20 mm, 30 mm.
    TplPrev prev;
    prev.setplSetPrinter(&printer);
    prev.Title = "CUPS試験";
    prev.BeginDoc();
    prev.FontName("ＭＳ Ｐ明朝");
    prev.FontSize(12);
    prev.TextOutLT(200, 300, "身体拘束説明書");
    prev.LineWidth(3);
    prev.Rectangle(200, 1800, 500, 700);
    // Anchored at the right-top, so x 1800 is the right edge of the text, checked below as xMax at
    // 180 mm.
    prev.TextOutRT(1800, 800, "12,345円");
    prev.EndDoc();
    prev.Print();

    // The backend renames its file into place, so the file only appears once it is whole; this
    // waits up to two minutes for it.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(m_output); }, 120000));
    const QList<PdfWord> words = pdfWords(m_output);
    // Positions are compared in PDF points, allowing 0.3 mm either way.
    const double tolerance = mmToPt(0.3);
    const PdfWord *title = findPdfWord(words, "身体拘束説明書");
    QVERIFY(title);
    QVERIFY2(std::abs(title->xMin - mmToPt(20)) <= tolerance, qPrintable(QString::number(title->xMin)));
    QVERIFY2(std::abs(title->yMin - mmToPt(30)) <= tolerance, qPrintable(QString::number(title->yMin)));
    const PdfWord *amount = findPdfWord(words, "12,345円");
    QVERIFY(amount);
    QVERIFY2(std::abs(amount->xMax - mmToPt(180)) <= tolerance, qPrintable(QString::number(amount->xMax)));
    // The requested Mincho face reaches CUPS embedded as IPAPMincho.
    QVERIFY(pdfFonts(m_output).contains("IPAPMincho"));
}

int main(int argc, char **argv)
{
    KovoApplication app(argc, argv);
    app.installJapaneseEnvironment();
    // libcups reads the server once, at the first printer look-up: point it at ours first.
    PrivateCups cups;
    // The server starts before anything looks up printers. On failure CUPS_SERVER is left unset
    // and the test skips before its first look-up.
    const QString unavailable = cups.start();
    if (unavailable.isEmpty())
        qputenv("CUPS_SERVER", cups.socket().toLocal8Bit());
    // cups lives until main returns, so the server stays up for the whole run.
    TstPrintCups test(unavailable, cups.output());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print_cups.moc"
