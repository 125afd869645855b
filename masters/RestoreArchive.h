#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

#include <functional>

// Reading a backup file without running any of it: pg_restore lists its contents and writes
// the rows of the chosen tables as text; the program checks both and takes the values only.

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

// The rows of pg_restore's text output (--data-only): each table's COPY block must come in
// the order of tables (the file's order, which a tar file demands), name its table in the schema "OVO2" with a plain column list, and
// end with its end mark. Lines outside the blocks are never statements to run: only the
// encoding line is read. Throws RestoreRefused (or what the callbacks throw).
class TCopyStream {
public:
    explicit TCopyStream(QStringList tables);

    std::function<void(const QString &table, const QStringList &columns)> onBegin;
    std::function<void(const QVariantList &values)> onRow; // QString, or an empty QVariant for NULL
    std::function<void()> onEnd;

    void feed(const QByteArray &bytes);
    // After the last bytes: every table came whole.
    void finish();

private:
    void line(const QByteArray &text);
    void header(const QByteArray &text);
    void row(const QByteArray &text);
    QString decode(const QByteArray &bytes);

    QStringList m_tables;
    int m_next = 0; // index of the next table expected
    bool m_inBlock = false;
    int m_columns = 0;
    QByteArray m_pending; // a line not yet ended
    QStringDecoder m_decoder{QStringDecoder::Utf8};
};
