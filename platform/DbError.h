#pragma once

#include <QString>
#include <stdexcept>

// A failed database operation; text() is the driver's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The connection to the server was lost (the server stopped or restarted, the network
// failed, the session was ended by the server): the server has rolled back what was open,
// and the connection is opened again on the next statement.
class DbConnectionLost : public DbError {
public:
    using DbError::DbError;
};

// The connection was lost and no server accepts writes yet: the standby answers but has not
// been promoted, or the server is starting up. Trying again shortly will do.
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
// based on. text() says in Japanese what happened; nothing of the write is kept.
class WriteRefused : public std::exception {
public:
    explicit WriteRefused(const QString &text) : m_text(text) {}
    const char *what() const noexcept override { return "write refused"; }
    QString text() const { return m_text; }

private:
    QString m_text;
};
