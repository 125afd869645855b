#pragma once

#include <QString>

#include <stdexcept>

// What the setup tool refuses: a database it will not touch as it stands, or a rule it keeps.
// text() says what it found and what to do, for the user; nothing is shown before it.
class SetupRefused : public std::runtime_error {
public:
    explicit SetupRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

private:
    QString m_text;
};
