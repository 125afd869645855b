#pragma once

#include "platform/core/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class DbConnection;
class QSqlError;
class QSqlQuery;

// A statement on the connection: SQL added line by line, parameters bound by name with
// their type. open() fetches every row into memory; execSQL() returns the rows affected.
// Every failure throws DbError with the driver's text and, for the log, the routine that made
// the query. A statement is prepared once and executed again with new values for as long as
// its SQL stays the same.
class DbQuery {
public:
    explicit DbQuery(DbConnection &connection, const char *file = __builtin_FILE(),
                     const char *function = __builtin_FUNCTION());
    ~DbQuery();
    DbQuery(const DbQuery &) = delete;
    DbQuery &operator=(const DbQuery &) = delete;

    void clear(); // SQL, parameters and rows
    void add(const QString &line); // one more line of SQL
    QString sql() const { return m_lines.join(u'\n'); }

    void setText(const QString &name, const QString &value); // a null string binds "", not NULL
    void setInteger(const QString &name, int value);
    void setInt64(const QString &name, qint64 value);
    void setDate(const QString &name, const QDate &value);
    void setDateTime(const QString &name, const QDateTime &value); // wall-clock fields are sent as they stand
    enum class Type { Text, Integer, Int64, Date, DateTime };
    void setNull(const QString &name, Type type);

    // The bound values by upper-case name, as they will be sent.
    QStringList paramNames() const;
    QVariant paramValue(const QString &name) const { return m_params.value(name.toUpper()); }

    // Rows read per round trip when open() should read through a cursor: for results that
    // may be long, so that the driver never holds them whole. 0 (the default) reads at once.
    void setFetchBatch(int rows) { m_fetchBatch = rows; }

    void open();
    int execSQL();
    void close(); // forgets the fetched rows

    // Cursor over the fetched rows.
    int recordCount() const { return m_rows.rowCount(); }
    bool isEmpty() const { return m_rows.rowCount() == 0; }
    bool eof() const { return m_current >= m_rows.rowCount(); }
    void first() { m_current = 0; }
    void next() { ++m_current; }
    DbField field(const QString &name) const; // of the current row
    const RecordSet &records() const { return m_rows; }

private:
    QVariant run(bool fetchRows);
    QSqlQuery &prepared(const QString &sql);
    QVariant runOnce(bool fetchRows);
    QVariant runInBatches(const QString &sql, const QStringList &names);
    void bindParams(QSqlQuery &q, const QStringList &names);
    [[noreturn]] void failed(const QSqlQuery &q);
    [[noreturn]] void failed(const QString &driverText, const QString &sqlState);
    RecordSet readRows(QSqlQuery &q, int expectedRows);
    void readInto(QSqlQuery &q, RecordSet::Builder &rows);

    [[noreturn]] void fail(const QString &text, const QString &sqlState = QString()) const;

    DbConnection &m_connection;
    const char *m_file; // where the query was made, for the log
    const char *m_function;
    QStringList m_lines;
    QHash<QString, QVariant> m_params; // upper-case name -> typed value
    RecordSet m_rows;
    int m_current = 0;
    int m_fetchBatch = 0;
    std::unique_ptr<QSqlQuery> m_prepared; // the statement of m_preparedSql in m_preparedSession
    QString m_preparedSql;
    quint64 m_preparedSession = 0;
};
