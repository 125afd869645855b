/*
 * Converts between text and CP932 bytes with an ICU converter opened afresh for each call, after
 * mapping a few characters to their Windows forms. It also reads files whose encoding is marked by
 * a byte order mark, recognised as valid UTF-8, or otherwise taken to be CP932. The ICU callbacks
 * write "?" for text the code page lacks and U+FFFD for bytes it cannot decode.
 */
#include "platform/core/Cp932.h"

#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <optional>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

namespace Cp932 {

namespace {

struct ConverterCloser {
    void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

void writeQuestionMark(const void *, UConverterFromUnicodeArgs *args, const UChar *, int32_t, UChar32,
                       UConverterCallbackReason reason, UErrorCode *err)
{
    // Reasons beyond irregular (reset, close, clone) are lifecycle calls with nothing to replace;
    // the callback writes only for unassigned, illegal or irregular input.
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteBytes(args, "?", 1, 0, err);
}

void writeReplacementChar(const void *, UConverterToUnicodeArgs *args, const char *, int32_t,
                          UConverterCallbackReason reason, UErrorCode *err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, err);
}

Converter openConverter()
{
    UErrorCode err = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &err));
    if (U_FAILURE(err))
        throw std::runtime_error("CP932 converter not available");
    // With both callbacks set, a bad character is replaced instead of ending the conversion with
    // an error.
    ucnv_setFromUCallBack(c.get(), writeQuestionMark, nullptr, nullptr, nullptr, &err);
    ucnv_setToUCallBack(c.get(), writeReplacementChar, nullptr, nullptr, nullptr, &err);
    return c;
}

QString toWindowsForms(QString text)
{
    static const std::pair<char16_t, char16_t> map[] = {
        {0x301C, 0xFF5E}, {0x2212, 0xFF0D}, {0x2016, 0x2225}, {0x00A2, 0xFFE0},
        {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}, {0x2014, 0x2015},
    };
    // Each UTF-16 unit is replaced one for one, so positions in the result match those in text.
    for (QChar &c : text)
        for (const auto &[from, to] : map)
            if (c.unicode() == from)
                c = QChar(to);
    return text;
}

} // namespace

QByteArray encode(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    const QString source = toWindowsForms(text);
    Converter c = openConverter();
    // Two bytes per UTF-16 unit is the most CP932 needs, plus some slack: 10 units get a 36-byte
    // buffer, and a buffer that is too small ends as an encoding failure.
    QByteArray out(int(source.size()) * 2 + 16, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(c.get(), out.data(), int32_t(out.size()),
                                      reinterpret_cast<const UChar *>(source.utf16()), int32_t(source.size()), &err);
    if (U_FAILURE(err))
        throw std::runtime_error("CP932 encoding failed");
    out.truncate(n);
    return out;
}

QString decode(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    Converter c = openConverter();
    // A CP932 byte yields at most one UTF-16 unit; the extra unit leaves room for the terminator
    // that ICU writes.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(c.get(), reinterpret_cast<UChar *>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err))
        throw std::runtime_error("CP932 decoding failed");
    out.truncate(n);
    return out;
}

namespace {

// Text that is valid UTF-8 and holds multi-byte sequences: CP932 text with kanji or kana
// almost never is, while plain ASCII reads the same either way.
std::optional<QString> multiByteUtf8(const QByteArray &bytes)
{
    // Pure ASCII is left to CP932, which reads it the same way.
    const bool multiByte = std::any_of(bytes.cbegin(), bytes.cend(), [](char c) { return (c & 0x80) != 0; });
    if (!multiByte)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString decodeFile(const QByteArray &bytes)
{
    // The UTF-8 mark is cut off here, so decodeUtf8 keeps only a second mark that follows it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return decodeUtf8(QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        QString text = utf16.decode(bytes);
        // Any mark the decoder left at the start is dropped, and lone surrogates from damaged data
        // become U+FFFD.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return withoutLoneSurrogates(text);
    }
    if (std::optional<QString> utf8 = multiByteUtf8(bytes))
        return *utf8;
    return decode(bytes);
}

QString decodeUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

// Half of a surrogate pair without its other half is no character: U+FFFD, as any other
// undecodable input.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid pair is stepped over whole; a low half alone, or a high half at the end or
        // before anything but a low half, becomes U+FFFD.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QString leftBytes(const QString &text, int maxBytes)
{
    // A UTF-16 unit never takes more than two bytes (a pair becomes one "?").
    if (text.size() * 2 <= maxBytes)
        return text;
    const QString source = toWindowsForms(text);
    Converter c = openConverter();
    int used = 0;
    qsizetype i = 0;
    while (i < source.size()) {
        const bool pair = source[i].isHighSurrogate() && i + 1 < source.size() && source[i + 1].isLowSurrogate();
        const qsizetype len = pair ? 2 : 1;
        char bytes[8];
        UErrorCode err = U_ZERO_ERROR;
        // Each character, with a surrogate pair taken together, is encoded on its own to learn its
        // byte count.
        const int32_t w = ucnv_fromUChars(c.get(), bytes, sizeof bytes,
                                          reinterpret_cast<const UChar *>(source.utf16() + i), int32_t(len), &err);
        if (U_FAILURE(err))
            throw std::runtime_error("CP932 encoding failed");
        // For "aあb" with maxBytes 3, "a" uses 1 byte and "あ" uses 2; "b" would make 4, so "aあ" is
        // returned.
        if (used + w > maxBytes)
            break;
        used += w;
        i += len;
    }
    // The cut is made in the original text, whose positions match those of the mapped source.
    return text.left(i);
}

} // namespace Cp932
