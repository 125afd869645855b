/*
 * Builds the two import benchmark cases. Each times the program's own import against a COPY of the
 * same rows into a staging table, followed by the store's merge. The input files are generated
 * once per process from row counts in the database, in CP932 for the program and in COPY text for
 * the server. Every run happens in a transaction that is rolled back, so repeated runs start from
 * the same data. Both sides return a row count and a hash sum of the affected table, and these
 * must match.
 */
#include "bench/BenchImports.h"

#include "data/FeeDayStore.h"
#include "data/PatientImportStore.h"
#include "data/WriteLocks.h"
#include "masters/FrmImpEfileU.h"
#include "masters/PatientImport.h"
#include "platform/core/Cp932.h"
#include "platform/core/DbConnection.h"
#include "platform/core/DbError.h"
#include "platform/core/DbQuery.h"
#include "platform/core/TextFile.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace {

// Both sides write this as the user, and the patient checksum hashes INSUSERID and UPDUSERID, so a
// different user on either side would break equality.
const QString UserID = QStringLiteral("bench");

qint64 scalar(DbConnection &db, const QString &sql)
{
    DbQuery q(db);
    q.add(sql);
    q.open();
    return q.field(QStringLiteral("N")).asInt64();
}

// The files live where the server can read them too, for its COPY.
class Files {
public:
    Files()
    {
        // The server process reads these files by path in COPY FROM and may run as another user.
        // The directory therefore gets traverse rights for group and others, and each file gets
        // read rights.
        m_dir.setAutoRemove(true);
        QFile::setPermissions(m_dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                  | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        file.setPermissions(file.permissions() | QFile::ReadOther | QFile::ReadGroup);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

Files &benchFiles()
{
    static Files f;
    return f;
}

// Copies a server-readable file of rows into a staging table of the open transaction.
void copyInto(DbConnection &db, const QString &table, const QString &columns, const QString &path)
{
    DbQuery q(db);
    // COPY FROM a file is read by the server, so the path is resolved on the server's file system.
    q.add(QStringLiteral("COPY %1 (%2) FROM '%3'").arg(table, columns, path));
    q.execSQL();
}

// Runs work in a transaction that is rolled back, and returns what checksum reads before.
QStringList rolledBack(DbConnection &db, const std::function<void()> &work, const QString &checksum)
{
    // The checksum is read inside the transaction, before the rollback, so it sees the work's
    // writes. Any exception also rolls back and then rethrows.
    db.beginTrans();
    try {
        work();
        DbQuery q(db);
        q.add(checksum);
        q.open();
        const QStringList lines{q.field(QStringLiteral("N")).asString() + u' '
                                + q.field(QStringLiteral("H")).asString()};
        db.rollbackTrans();
        return lines;
    } catch (...) {
        db.rollbackTrans();
        throw;
    }
}

// A patient file of four rows per patient of the database: the first quarter are existing
// patients, each with a changed version; the rest are new patients. The same rows are also
// written in COPY's text form.
struct InputFiles {
    QString input;
    QString copy;
    qint64 rows = 0;
};

const InputFiles &patientFiles(DbConnection &db)
{
    static InputFiles files;
    // The static keeps the paths and the count for every later call. A database with no patients
    // leaves rows at 0, so the count is taken again on each call.
    if (files.rows > 0)
        return files;
    // For example, 1,000 distinct IDs give 4,000 rows with IDs 1 to 4,000.
    files.rows = 4 * scalar(db, QStringLiteral("SELECT COUNT(DISTINCT \"ID\") AS N FROM \"OVO2\".\"M_KANJA\""));
    QString csv, copy;
    for (qint64 id = 1; id <= files.rows; ++id) {
        const QString name = QStringLiteral("患者%1").arg(id);
        // Sex alternates between 1 and 0. The birth day is 1 + id % 28: id 27 gives 1950/01/28 and
        // id 28 gives 1950/01/01.
        const int sex = int(id % 2);
        csv += QStringLiteral("%1,カンジャ,%2,%3,1950/01/%4,100-0001,東京都,,03-0000-0000\r\n")
                   .arg(id)
                   .arg(name)
                   .arg(sex)
                   .arg(1 + id % 28);
        // The same values in staging-column order: SEQ and ID both take id, ROUND is 0, the date
        // is ISO with a two-digit day, and the last four columns are empty.
        copy += QStringLiteral("%1\t0\t%1\tカンジャ\t%2\t%3\t1950-01-%4\t100-0001\t東京都\t\t03-0000-0000\t\t\t\t\n")
                    .arg(id)
                    .arg(name)
                    .arg(sex)
                    .arg(1 + id % 28, 2, 10, QLatin1Char('0'));
    }
    files.input = benchFiles().write(QStringLiteral("patients.csv"), Cp932::encode(csv));
    files.copy = benchFiles().write(QStringLiteral("patients.copy"), copy.toUtf8());
    return files;
}

TPatientMapping patientMapping()
{
    // Each field maps to its 1-based CSV column, in the order the generated line writes them.
    // Fields not listed stay 0.
    TPatientMapping mapping{};
    const TPatientField fields[] = {TPatientField::ID,   TPatientField::KANA,  TPatientField::NAME,
                                    TPatientField::SEX,  TPatientField::BIRTH, TPatientField::POSTCD,
                                    TPatientField::ADR1, TPatientField::ADR2,  TPatientField::TEL};
    for (int i = 0; i < int(std::size(fields)); ++i)
        mapping[int(fields[i])] = i + 1;
    return mapping;
}

const QString PatientChecksum = QStringLiteral(
    "SELECT COUNT(*) AS N, SUM(hashtext(CONCAT_WS('|', \"ID\", \"RNO\", \"ACTKBN\", \"DELKBN\", \"KANA\", \"NAME\", \"SEX\","
    " \"BIRTH\", \"POSTCD\", \"ADR1\", \"ADR2\", \"TEL\", \"KEITAI\", \"FAX\", \"MAIL\", \"BIKO\", \"INSUSERID\", \"UPDUSERID\"))) AS H"
    " FROM \"OVO2\".\"M_KANJA\"");

QStringList patientImportProject(DbConnection &db)
{
    const InputFiles &files = patientFiles(db);
    return rolledBack(
        db,
        [&] {
            TextFileReader file(files.input);
            TPatientRowCheck check(false, patientMapping());
            // A false return or any logged row message fails the run, so only a file accepted
            // whole is timed.
            if (!ImportPatientFile(db, file, check, true, UserID, {}) || !check.log().isEmpty())
                throw DbError(QStringLiteral("the generated patient file was refused"));
        },
        PatientChecksum);
}

QStringList patientImportBaseline(DbConnection &db)
{
    const InputFiles &files = patientFiles(db);
    return rolledBack(
        db,
        [&] {
            PatientStore::TImport import(db, true, UserID);
            copyInto(db, QStringLiteral("patient_rows"),
                     QStringLiteral(
                         "\"SEQ\",\"ROUND\",\"ID\",\"KANA\",\"NAME\",\"SEX\",\"BIRTH\",\"POSTCD\",\"ADR1\",\"ADR2\","
                         "\"TEL\",\"KEITAI\",\"FAX\",\"MAIL\",\"BIKO\""),
                     files.copy);
            import.store();
        },
        PatientChecksum);
}

// An E-file of one line per ten fee days of the database, in the benchmark's month: each
// patient and day comes twice, one line in ten carries an excluded receipt code.
const InputFiles &efileFiles(DbConnection &db, const QDate &month)
{
    static InputFiles files;
    if (files.rows > 0)
        return files;
    const qint64 patients = scalar(db, QStringLiteral("SELECT COUNT(DISTINCT \"ID\") AS N FROM \"OVO2\".\"M_KANJA\""));
    // The lowest code of the exclusion table is the excluded code used here, and 1 stands in when
    // that table is empty.
    const qint64 excluded =
        scalar(db, QStringLiteral("SELECT COALESCE(MIN(\"RDCD\"), 1) AS N FROM \"OVO2\".\"M_JSANTEIRD\""));
    // One line per ten fee days, with at least one line: 8,492 fee days give 849 lines.
    files.rows =
        std::max<qint64>(1, scalar(db, QStringLiteral("SELECT COUNT(*) AS N FROM \"OVO2\".\"D_SANTEI\"")) / 10);
    QString efile, copy;
    QStringList fields;
    for (int i = 0; i < 30; ++i)
        fields << QStringLiteral("x%1").arg(i);
    for (qint64 k = 0; k < files.rows; ++k) {
        const qint64 patient = k % patients + 1;
        // Patients cycle fastest and each day holds 2 × patients lines. With 100 patients, k 0–199
        // fall on the 1st and k 200 on the 2nd, and the days wrap after the month's last day.
        const QString day =
            month.addDays((k / (2 * patients)) % month.daysInMonth()).toString(QStringLiteral("yyyyMMdd"));
        const qint64 code = k % 10 == 9 ? excluded : 190077410;
        const QString ward = QStringLiteral("W%1").arg(k % 8);
        fields[1] = QString::number(patient);
        fields[4] = QStringLiteral("90");
        fields[7] = QString::number(code);
        fields[17] = day;
        fields[21] = ward;
        efile += fields.join(u'\t') + QStringLiteral("\r\n");
        // The row is built from the same k as the E-file line, with ward as BYOCD, so both sides
        // merge identical rows in the same order.
        copy += QStringLiteral("%1\t%2\t%3\t%4\t%5\n").arg(k).arg(patient).arg(day).arg(code).arg(ward);
    }
    files.input = benchFiles().write(QStringLiteral("En_bench.txt"), Cp932::encode(efile));
    files.copy = benchFiles().write(QStringLiteral("efile.copy"), copy.toUtf8());
    return files;
}

QString feeDayChecksum(const QDate &month)
{
    // The range is half-open, from the 1st up to the 1st of the next month, so the month's length
    // never has to be known.
    return QStringLiteral(
               "SELECT COUNT(*) AS N, SUM(hashtext(CONCAT_WS('|', \"ID\", \"DTE\", \"JKBN\", \"BYOCD\"))) AS H"
               " FROM \"OVO2\".\"D_SANTEI\" WHERE \"DTE\" >= DATE '%1' AND \"DTE\" < DATE '%2'")
        .arg(month.toString(Qt::ISODate), month.addMonths(1).toString(Qt::ISODate));
}

void deleteMonth(DbConnection &db, const QDate &month)
{
    FeeDayStore::DeleteDays(db, month.toString(QStringLiteral("yyyyMMdd")),
                            month.addMonths(1).addDays(-1).toString(QStringLiteral("yyyyMMdd")));
}

QStringList efileProject(DbConnection &db, const QDate &month)
{
    const InputFiles &files = efileFiles(db, month);
    return rolledBack(
        db,
        [&] {
            // Both sides take this lock first, so its cost falls in both timings.
            LockForTransaction(db, WriteLock::FeeDayImport, 0);
            TextFileReader file(files.input);
            // Inside the import, the callback deletes the month's fee days. The baseline does the
            // same deletion up front.
            TFrmImpEfile::ImportLines(db, file, 0, false, {}, [&](const QString &) {
                deleteMonth(db, month);
                return true;
            });
        },
        feeDayChecksum(month));
}

QStringList efileBaseline(DbConnection &db, const QDate &month)
{
    const InputFiles &files = efileFiles(db, month);
    return rolledBack(
        db,
        [&] {
            LockForTransaction(db, WriteLock::FeeDayImport, 0);
            deleteMonth(db, month);
            FeeDayStore::TImport import(db, false);
            copyInto(db, QStringLiteral("fee_lines"), QStringLiteral("\"SEQ\",\"ID\",\"DTE\",\"RDCD\",\"BYOCD\""),
                     files.copy);
            import.store();
        },
        feeDayChecksum(month));
}

QString count(qint64 n, const QString &what)
{
    return QLocale(QLocale::English).toString(n) + u' ' + what;
}

} // namespace

// The size lambdas call the same cached builders as the runs, so whichever is called first writes
// the files and the others reuse them.
QList<BenchCase> benchImportCases(const BenchPeriod &p)
{
    const QDate month = p.month;
    return {
        {QStringLiteral("patient CSV import"),
         [](DbConnection &db) { return count(patientFiles(db).rows, QStringLiteral("rows")); }, patientImportProject,
         patientImportBaseline, QStringLiteral("COPY of the same rows, same merge")},
        {QStringLiteral("E-file import"),
         [=](DbConnection &db) { return count(efileFiles(db, month).rows, QStringLiteral("lines")); },
         [=](DbConnection &db) { return efileProject(db, month); },
         [=](DbConnection &db) { return efileBaseline(db, month); },
         QStringLiteral("COPY of the same rows, same merge")},
    };
}
