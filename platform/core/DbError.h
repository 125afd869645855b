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

// Why a write was refused: its rows were no longer as the user saw them, since another PC
// changed them after they were shown, or a rule that a window checked said no. The error
// guard words each reason (ErrorGuard::writeRefusalText), wherever the refusal is thrown.
enum class [[nodiscard]] TWriteRefusal{
    ChangedElsewhere, // the row was changed
    Deleted, // the row (a case, a patient's current row, a record) was deleted
    CaseDeletedForRecords, // a record's case was deleted
    CaseEnded, // the case was ended
    AlreadyDeleted, // a delete found its row deleted already
    OwnWords, // a rule a window checked, in the window's own words
};

// A write refused for a reason above. Thrown, so that the write rolls back (an enclosing
// transaction with it) and the window keeps what the user typed; nothing of the write is
// kept.
class WriteRefused : public std::exception {
public:
    explicit WriteRefused(TWriteRefusal reason) : m_reason(reason) { }
    // A rule a window checked, refused with the window's own text.
    explicit WriteRefused(const QString &ownWords) : m_reason(TWriteRefusal::OwnWords), m_ownWords(ownWords) { }
    const char *what() const noexcept override { return "write refused"; }
    TWriteRefusal reason() const { return m_reason; }
    QString ownWords() const { return m_ownWords; }

private:
    TWriteRefusal m_reason;
    QString m_ownWords;
};
