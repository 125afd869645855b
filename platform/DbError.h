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
