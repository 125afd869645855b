#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation; text() is the driver's own message and where() the routine
// that ran the statement ("RecordStore::Insert": the source file's name and the function),
// for the log only. Thrown without a place, it names the routine that throws it. A statement
// that the server refused carries the server's SQLSTATE ("23505", "42501"); a failure found
// elsewhere carries none.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, const char *file = __builtin_FILE(),
                     const char *function = __builtin_FUNCTION())
        : DbError(text, QString(), file, function)
    { }
    DbError(const QString &text, const QString &sqlState, const char *file, const char *function)
        : std::runtime_error(text.toStdString()), m_text(text), m_sqlState(sqlState), m_where(placeName(file, function))
    { }
    QString text() const { return m_text; }
    QString sqlState() const { return m_sqlState; }
    QString where() const { return m_where; }

    // insufficient_privilege: a grant the user's role lacks ("permission denied for ..."), or
    // a rule of the schema's owner raised for the user's rank.
    bool refusedRight() const { return m_sqlState == QLatin1String("42501"); }
    // lock_not_available: another session held a lock for longer than the database lets a
    // statement wait (its lock_timeout).
    bool lockBusy() const { return m_sqlState == QLatin1String("55P03"); }

    // "Unit::routine" from a source file's path and a function's name.
    static QString placeName(const char *file, const char *function)
    {
        QString unit = QString::fromUtf8(file);
        unit = unit.mid(unit.lastIndexOf(u'/') + 1);
        unit.truncate(unit.lastIndexOf(u'.'));
        return unit + QStringLiteral("::") + QString::fromUtf8(function);
    }

private:
    QString m_text;
    QString m_sqlState;
    QString m_where;
};

// The connection to the server was lost (the server stopped or restarted, the network
// failed, the session was ended by the server): the server has rolled back what was open,
// and the connection is opened again on the next statement.
class DbConnectionLost : public DbError {
public:
    using DbError::DbError;
};

// The connection was lost while the servers switch: a server refused writes (the standby
// before its promotion, a server starting up or being demoted), or the connection broke while
// the data source names several servers and another one answers. Trying again shortly will do.
class DbServerSwitching : public DbConnectionLost {
public:
    using DbConnectionLost::DbConnectionLost;
};

// Thrown after a message has already been shown to the user: the operation
// stops and nobody reports it again.
class SilentAbort : public std::exception {
public:
    const char *what() const noexcept override { return "aborted"; }
};

// A write refused because another user changed, since it was shown, what the write was
// based on, or for a rule a window checked. text() is what the window has the user told, in
// Japanese; nothing of the write is kept.
class WriteRefused : public std::exception {
public:
    explicit WriteRefused(const QString &text) : m_text(text) { }
    const char *what() const noexcept override { return "write refused"; }
    QString text() const { return m_text; }

private:
    QString m_text;
};
