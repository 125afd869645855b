#include "platform/core/ScramVerifier.h"

#include <QList>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace ScramVerifier {

namespace {

constexpr int kDefaultIterations = 4096;
constexpr int kSaltBytes = 16;
constexpr size_t kKeyBytes = crypto_auth_hmacsha256_BYTES;

// Code point ranges of the tables of stringprep (RFC 3454) that SASLprep (RFC 4013) uses.
struct Range {
    char32_t first;
    char32_t last;
};

constexpr Range kNonAsciiSpaces[] = {
    // C.1.2
    {0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

constexpr Range kMappedToNothing[] = {
    // B.1
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x1806, 0x1806}, {0x180B, 0x180D},
    {0x200B, 0x200D}, {0x2060, 0x2060}, {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF},
};

// C.2 to C.9, but for C.4 and C.5, which QChar tells. The non-ASCII spaces of C.1.2 are mapped
// to U+0020 before and cannot occur.
constexpr Range kProhibited[] = {
    {0x0000, 0x001F}, // C.2.1 ASCII control characters
    {0x007F, 0x009F}, // C.2.1, C.2.2 control characters
    {0x0340, 0x0341}, // C.8 deprecated
    {0x06DD, 0x06DD}, // C.2.2
    {0x070F, 0x070F}, // C.2.2
    {0x180E, 0x180E}, // C.2.2
    {0x200C, 0x200F}, // C.2.2 joiners, C.8 direction marks
    {0x2028, 0x202E}, // C.2.2 separators, C.8 embeddings and overrides
    {0x2060, 0x2063}, // C.2.2
    {0x206A, 0x206F}, // C.2.2, C.8
    {0x2FF0, 0x2FFB}, // C.7 ideographic description characters
    {0xE000, 0xF8FF}, // C.3 private use
    {0xFEFF, 0xFEFF}, // C.2.2
    {0xFFF9, 0xFFFD}, // C.2.2, C.6 inappropriate for plain text
    {0x1D173, 0x1D17A}, // C.2.2 musical format characters
    {0xE0001, 0xE0001}, // C.9 tags
    {0xE0020, 0xE007F}, // C.9 tags
    {0xF0000, 0xFFFFD}, // C.3 private use
    {0x100000, 0x10FFFD}, // C.3 private use
};

template <size_t N> bool inTable(char32_t c, const Range (&table)[N])
{
    return std::any_of(std::begin(table), std::end(table), [c](Range r) { return c >= r.first && c <= r.last; });
}

bool isProhibited(char32_t c)
{
    return QChar::isNonCharacter(c) || QChar::isSurrogate(c) || inTable(c, kProhibited);
}

// A.1: not assigned in Unicode 3.2, the version stringprep is written against.
bool isUnassigned(char32_t c)
{
    const QChar::UnicodeVersion since = QChar::unicodeVersion(c);
    return since == QChar::Unicode_Unassigned || since > QChar::Unicode_3_2;
}

// The bidirectional categories of D.1 and D.2 are those of Unicode 3.2. Qt's character data
// (Unicode 14) differs from them for left-to-right in these ranges only; for right-to-left
// only in two characters that are prohibited anyway.
constexpr Range kLeftToRightSince32[] = {
    {0x0CBF, 0x0CBF}, {0x0CC6, 0x0CC6}, {0x1734, 0x1734}, {0x2132, 0x2132}, {0x2800, 0x28FF}, {0x302E, 0x302F},
};
constexpr Range kLeftToRightIn32Only[] = {
    {0x17B4, 0x17B5},   {0x1885, 0x1886},   {0x1D6DB, 0x1D6DB}, {0x1D715, 0x1D715},
    {0x1D74F, 0x1D74F}, {0x1D789, 0x1D789}, {0x1D7C3, 0x1D7C3},
};

bool isRandAL(char32_t c) // D.1
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isL(char32_t c) // D.2
{
    return (QChar::direction(c) == QChar::DirL && !inTable(c, kLeftToRightSince32)) || inTable(c, kLeftToRightIn32Only);
}

// The checks of stringprep on mapped text: no prohibited or unassigned character, and a text
// with a right-to-left character holds no left-to-right one and begins and ends with a
// right-to-left one (RFC 3454 section 6). A text that maps to nothing fails as well.
bool passesChecks(const QList<char32_t> &text)
{
    if (text.isEmpty())
        return false;
    bool hasRandAL = false;
    bool hasL = false;
    for (const char32_t c : text) {
        if (isProhibited(c) || isUnassigned(c))
            return false;
        hasRandAL = hasRandAL || isRandAL(c);
        hasL = hasL || isL(c);
    }
    return !hasRandAL || (!hasL && isRandAL(text.first()) && isRandAL(text.last()));
}

template <typename T> void wipe(T &buffer)
{
    if (!buffer.isEmpty())
        sodium_memzero(buffer.data(), size_t(buffer.size()) * sizeof(*buffer.data()));
}

// SASLprep as the server and its client library apply it, or nothing where the text fails its
// checks. They check the text after mapping and before normalising: normalising adds no
// prohibited or unassigned character, but may turn a character into a left-to-right one.
std::optional<QString> saslPrep(const QString &password)
{
    // Map: non-ASCII spaces become U+0020, the characters "commonly mapped to nothing" go.
    // U+200B is in both tables; it becomes a space.
    QList<uint> typed = password.toUcs4();
    QList<char32_t> mapped;
    for (const char32_t c : std::as_const(typed)) {
        if (inTable(c, kNonAsciiSpaces))
            mapped << U' ';
        else if (!inTable(c, kMappedToNothing))
            mapped << c;
    }
    wipe(typed);
    if (!passesChecks(mapped)) {
        wipe(mapped);
        return std::nullopt;
    }
    QString text = QString::fromUcs4(mapped.constData(), mapped.size());
    wipe(mapped);
    QString prepared = text.normalized(QString::NormalizationForm_KC);
    wipe(text);
    return prepared;
}

void initialiseSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

using Key = std::array<unsigned char, kKeyBytes>;

// PBKDF2-HMAC-SHA-256 (RFC 8018) with one block of output, the length of the hash.
void saltedPassword(const QByteArray &password, const QByteArray &salt, int iterations, Key &out)
{
    crypto_auth_hmacsha256_state keyed;
    crypto_auth_hmacsha256_init(&keyed, reinterpret_cast<const unsigned char *>(password.constData()),
                                size_t(password.size()));
    const unsigned char blockIndex[4] = {0, 0, 0, 1};
    crypto_auth_hmacsha256_state state = keyed;
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(salt.constData()),
                                  quint64(salt.size()));
    crypto_auth_hmacsha256_update(&state, blockIndex, sizeof blockIndex);
    Key u;
    crypto_auth_hmacsha256_final(&state, u.data());
    out = u;
    for (int i = 1; i < iterations; ++i) {
        state = keyed;
        crypto_auth_hmacsha256_update(&state, u.data(), u.size());
        crypto_auth_hmacsha256_final(&state, u.data());
        for (size_t b = 0; b < out.size(); ++b)
            out[b] ^= u[b];
    }
    sodium_memzero(&keyed, sizeof keyed);
    sodium_memzero(&state, sizeof state);
    sodium_memzero(u.data(), u.size());
}

void hmac(const Key &key, const char *message, Key &out)
{
    crypto_auth_hmacsha256(out.data(), reinterpret_cast<const unsigned char *>(message), strlen(message), key.data());
}

QString base64(const Key &key)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toBase64());
}

} // namespace

QByteArray preparedPassword(const QString &password)
{
    QByteArray utf8 = password.toUtf8();
    // ASCII text is its own preparation, as the client library takes it, control characters
    // included.
    if (std::all_of(password.cbegin(), password.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return utf8;
    std::optional<QString> prepared = saslPrep(password);
    if (!prepared)
        return utf8;
    wipe(utf8);
    QByteArray result = prepared->toUtf8();
    wipe(*prepared);
    return result;
}

QString make(const QString &password)
{
    initialiseSodium();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    randombytes_buf(salt.data(), size_t(salt.size()));
    return make(password, salt, kDefaultIterations);
}

QString make(const QString &password, const QByteArray &salt, int iterations)
{
    if (salt.isEmpty() || iterations < 1)
        throw std::invalid_argument("a SCRAM verifier needs a salt and at least one iteration");
    initialiseSodium();
    QByteArray prepared = preparedPassword(password);
    Key salted;
    saltedPassword(prepared, salt, iterations, salted);
    wipe(prepared);
    Key clientKey;
    Key storedKey;
    Key serverKey;
    hmac(salted, "Client Key", clientKey);
    crypto_hash_sha256(storedKey.data(), clientKey.data(), clientKey.size());
    hmac(salted, "Server Key", serverKey);
    const QString verifier = QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
                                 .arg(iterations)
                                 .arg(QString::fromLatin1(salt.toBase64()), base64(storedKey), base64(serverKey));
    sodium_memzero(salted.data(), salted.size());
    sodium_memzero(clientKey.data(), clientKey.size());
    return verifier;
}

} // namespace ScramVerifier
