#pragma once

#include <QByteArray>
#include <QString>

// A password as the database server keeps it for SCRAM-SHA-256 logins:
//     SCRAM-SHA-256$<iterations>:<salt>$<StoredKey>:<ServerKey>   (base64 with padding)
// The text goes to the server in place of the password (ALTER ROLE ... PASSWORD '<verifier>'),
// so the clear password never appears in a statement or in the server's log. The password is
// prepared as the client library prepares it before it logs in, so that a login with the same
// text matches.
namespace ScramVerifier {

// A verifier with a fresh random 16-byte salt and 4096 iterations, the server's own default.
// The server takes a verifier of the empty password for no password at all (it clears the
// role's password): callers refuse an empty password first.
// Throws std::runtime_error when the random source cannot be initialised.
QString make(const QString &password);
// The same with a given salt and iteration count (for tests: the result is deterministic).
// Throws std::invalid_argument for an empty salt or fewer than one iteration.
QString make(const QString &password, const QByteArray &salt, int iterations);

// The bytes the keys are derived from, as the server and its client library prepare a
// password: ASCII text as it is; other text through SASLprep (RFC 4013) in UTF-8, or as typed
// (UTF-8) where the preparation refuses it.
QByteArray preparedPassword(const QString &password);

} // namespace ScramVerifier
