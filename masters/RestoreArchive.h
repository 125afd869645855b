#pragma once

#include "data/RestoreLoad.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

// Reading a backup file without running any of it: pg_restore lists its contents and writes
// the rows of the chosen tables as text; the program checks both and takes the values only.

// A backup file that the restore will not take; text() says why, for the user, and
// logDetail() what the log adds (a client program's own words), never a value of the file.
class RestoreRefused : public std::runtime_error {
public:
    explicit RestoreRefused(const QString &text, const QString &logDetail = QString())
        : std::runtime_error(text.toStdString()), m_text(text), m_logDetail(logDetail)
    { }
    QString text() const { return m_text; }
    QString logDetail() const { return m_logDetail; }

private:
    QString m_text;
    QString m_logDetail;
};

// The words for the load's refusal of a backup's rows, naming the table and the column or
// the rows: "バックアップファイルに不明なテーブル「…」があります。",
// "バックアップファイルのテーブル「…」の列「…」が重複しています。", "…に不明な列「…」があります。",
// "バックアップファイルのテーブル「…」のデータのn行目(からm行目)に、テーブルに入らない値があります。".
QString RestoreLoadRefusalText(const TRestoreLoadRefusal &refusal);
// Throws RestoreRefused with those words when the load refused; nothing otherwise.
void RefuseRestore(const TRestoreLoadRefusal &refusal);

// What pg_restore's listing of a backup holds, measured against the schema "OVO2" and its
// tables.
struct TArchiveListing {
    QStringList refused; // entries of any other kind, as "<kind> <schema> <name>"
    QStringList missing; // tables without rows in the file
    QStringList order; // the tables in the order of their rows in the file
    QByteArray dataList; // their table-data entries in that order, for --use-list
};

// Takes the schema "OVO2", its tables and their rows; keys, indexes, comments and grants
// are read past (never run), and so are the system's own routines, the tables of readPast
// with their rows (another system's, kept as they are in the database), the empty schema
// "public" and the language plpgsql that older dumps of a whole database carry. Everything
// else is refused.
TArchiveListing ReadArchiveListing(const QByteArray &listing, const QStringList &tables,
                                   const QStringList &readPast = {});

// Whether the start of a file is that of a dump in plain SQL (pg_dump's or pg_dumpall's
// text form), which pg_restore does not read.
bool IsPlainSqlDump(const QByteArray &start);

// The rows of pg_restore's text output (--data-only): each table's COPY block must come in
// the order of tables (the file's order, which a tar file demands), name its table in the
// schema "OVO2" with a plain column list, and end with its end mark. Lines outside the
// blocks are never statements to run: only the encoding line is read. Each field is decoded
// on its own, and a field holding NUL or a character cut short is refused. A refusal names
// the table and the row within its data, never a value of the file. Throws RestoreRefused
// (or what the callbacks throw).
class TCopyStream {
public:
    // The longest line taken: no row of the ten tables comes near it, and a longer one is
    // refused as soon as it passes this length, before it is held whole.
    static constexpr qsizetype kMaxLineBytes = 1024 * 1024;

    explicit TCopyStream(QStringList tables);

    std::function<void(const QString &table, const QStringList &columns)> onBegin;
    std::function<void(const QVariantList &values)> onRow; // QString, or an empty QVariant for NULL
    std::function<void()> onEnd;

    void feed(const QByteArray &bytes);
    // After the last bytes: every table came whole.
    void finish();

    // The bytes held of a line not yet ended, never more than kMaxLineBytes.
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    void line(const QByteArray &text);
    void header(const QByteArray &text);
    void row(const QByteArray &text);
    QString decode(const QByteArray &bytes);
    QString place() const;
    [[noreturn]] void refuseLine(const QString &what) const;

    QStringList m_tables;
    int m_next = 0; // index of the next table expected
    bool m_inBlock = false;
    int m_columns = 0;
    qint64 m_row = 0; // the rows of the current table read so far
    QByteArray m_pending; // a line not yet ended
    // Stateless: a character cut short at the end of a field is an error, not carried over
    // into the next field.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
};
