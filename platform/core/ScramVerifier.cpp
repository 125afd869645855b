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

struct Range {
    char32_t first;
    char32_t last;
};

bool inRanges(char32_t c, std::initializer_list<Range> ranges)
{
    return std::any_of(ranges.begin(), ranges.end(), [c](Range r) { return c >= r.first && c <= r.last; });
}

// SASLprep, RFC 4013, over the tables of stringprep (RFC 3454) named below.
bool isNonAsciiSpace(char32_t c) // C.1.2
{
    return inRanges(
        c,
        {{0x00A0, 0x00A0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}});
}

bool isMappedToNothing(char32_t c) // B.1
{
    return inRanges(c,
                    {{0x00AD, 0x00AD},
                     {0x034F, 0x034F},
                     {0x1806, 0x1806},
                     {0x180B, 0x180D},
                     {0x200B, 0x200D},
                     {0x2060, 0x2060},
                     {0xFE00, 0xFE0F},
                     {0xFEFF, 0xFEFF}});
}

// C.2 to C.9. The non-ASCII spaces of C.1.2 are mapped to U+0020 before and cannot occur here.
bool isProhibited(char32_t c)
{
    if (QChar::isNonCharacter(c) || QChar::isSurrogate(c)) // C.4, C.5
        return true;
    return inRanges(c,
                    {
                        {0x0000, 0x001F},   {0x007F, 0x009F}, // C.2.1, C.2.2
                        {0x0340, 0x0341}, // C.8
                        {0x06DD, 0x06DD},   {0x070F, 0x070F},     {0x180E, 0x180E}, // C.2.2
                        {0x200C, 0x200D}, // C.2.2
                        {0x200E, 0x200F}, // C.8
                        {0x2028, 0x2029}, // C.2.2
                        {0x202A, 0x202E}, // C.8
                        {0x2060, 0x2063},   {0x206A, 0x206F}, // C.2.2 (and C.8)
                        {0x2FF0, 0x2FFB}, // C.7
                        {0xE000, 0xF8FF}, // C.3
                        {0xFEFF, 0xFEFF}, // C.2.2
                        {0xFFF9, 0xFFFD}, // C.2.2, C.6
                        {0x1D173, 0x1D17A}, // C.2.2
                        {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, // C.9
                        {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD}, // C.3
                    });
}

// A.1: not assigned in Unicode 3.2, the version stringprep is written against.
bool isUnassigned(char32_t c)
{
    const QChar::UnicodeVersion since = QChar::unicodeVersion(c);
    return since == QChar::Unicode_Unassigned || since > QChar::Unicode_3_2;
}

// Bidirectional categories of D.1 and D.2, as Qt's current character data gives them.
bool isRandAL(char32_t c)
{
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirR || d == QChar::DirAL;
}

void wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
}

void wipe(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
}

// The SASLprep result as code points, or an empty optional where the text is refused.
std::optional<QString> saslPrep(const QString &password)
{
    // 1. Map: non-ASCII spaces become U+0020; the characters "commonly mapped to nothing" go.
    // U+200B is in both tables; the server and its client library take it for a space.
    QString mapped;
    for (const char32_t c : password.toUcs4()) {
        if (isNonAsciiSpace(c))
            mapped += QLatin1Char(' ');
        else if (!isMappedToNothing(c))
            mapped += QString::fromUcs4(&c, 1);
    }
    // 2. Normalise: NFKC.
    QString prepared = mapped.normalized(QString::NormalizationForm_KC);
    wipe(mapped);
    // 3. Prohibit, 4. check bidirectional text (RFC 3454 section 6): a text with a right-to-left
    // character holds no left-to-right one and begins and ends with a right-to-left one.
    const QList<uint> codePoints = prepared.toUcs4();
    bool hasRandAL = false;
    bool hasL = false;
    bool refused = false;
    for (const char32_t c : codePoints) {
        refused = refused || isProhibited(c) || isUnassigned(c);
        hasRandAL = hasRandAL || isRandAL(c);
        hasL = hasL || QChar::direction(c) == QChar::DirL;
    }
    if (hasRandAL && (hasL || !isRandAL(codePoints.first()) || !isRandAL(codePoints.last())))
        refused = true;
    if (refused) {
        wipe(prepared);
        return std::nullopt;
    }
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
