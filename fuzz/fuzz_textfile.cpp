// Reading a file from another system: the byte order mark or CP932 decides the decoding,
// undecodable bytes become U+FFFD, and the lines come back whole. Writing the text in CP932
// and cutting it at a byte width never fails or splits a character.

#include "fuzz/Fuzz.h"

#include "platform/core/Cp932.h"
#include "platform/core/TextFile.h"

namespace {

// The lines as the reader hands them out, read from memory in pieces of a size the input
// chooses, so that pieces end on every kind of border.
QStringList linesOf(const QByteArray &bytes, qsizetype piece)
{
    TextFileReader reader(bytes, QStringLiteral("input"), piece);
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines << line;
    fuzzExpect(lines.size() == reader.lineCount(), "the lines counted are the lines read");
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = Cp932::decodeFile(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        fuzzExpect(pair || !text[i].isSurrogate(), "no half of a surrogate pair is left alone");
        i += pair;
    }

    const QStringList lines = linesOf(bytes, size > 0 ? 2 + data[size - 1] % 64 : 2);
    QString joined = text;
    joined.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (joined.endsWith(u'\n'))
        joined.chop(1);
    fuzzExpect(lines.join(u'\n') == joined, "the lines hold the whole text");

    const QByteArray cp932 = Cp932::encode(text);
    fuzzExpect(cp932.isEmpty() == text.isEmpty(), "every character is written");
    const int width = size > 0 ? data[0] % 64 : 0;
    QString head = text.left(64);
    if (!head.isEmpty() && head.back().isHighSurrogate())
        head.chop(1);
    const QString left = Cp932::leftBytes(head, width);
    fuzzExpect(Cp932::byteLength(left) <= width, "a cut fits its width");
    fuzzExpect(text.startsWith(left), "a cut is a start of the text");
    fuzzExpect(left.isEmpty() || !left.back().isHighSurrogate(), "a cut splits no character");
    return 0;
}
