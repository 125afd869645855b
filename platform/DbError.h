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
