#pragma once

#include <QString>

// Passwords kept in the desktop keyring under the service "OVO2". Where no keyring answers
// (headless machines, or KOVO_KEYRING=off), every call reports Unavailable and the caller
// keeps the secret in its own user-only settings file instead.
namespace SecretStore {

enum class Result { Ok, NotFound, Unavailable };

Result read(const QString &key, QString &value);
Result write(const QString &key, const QString &value);
Result remove(const QString &key);

} // namespace SecretStore
