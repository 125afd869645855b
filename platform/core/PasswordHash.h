#pragma once

#include <QString>

// User passwords are stored as Argon2id hashes (libsodium's string form, which carries
// its own salt and cost settings); the clear text is never kept.
namespace PasswordHash {

// A new hash of the password (a fresh random salt every time). Throws std::runtime_error
// when the machine cannot provide the memory the hash needs.
QString hash(const QString &password);
// True when stored is a hash of password.
bool verify(const QString &stored, const QString &password);
// True when stored is already a hash rather than a legacy clear-text password.
bool isHash(const QString &stored);

} // namespace PasswordHash
