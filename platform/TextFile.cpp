#include "TextFile.h"

#include "Cp932.h"

#include <stdexcept>

namespace {

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

} // namespace

TextFileReader::TextFileReader(const QString &path, qsizetype chunkBytes)
    : m_file(path), m_chunkBytes(std::max<qsizetype>(chunkBytes & ~qsizetype(1), 2)) // UTF-16 in whole units
{
    if (!m_file.open(QIODevice::ReadOnly))
        fail();
    examine();
}

void TextFileReader::fail()
{
    throw std::runtime_error((m_file.fileName() + QStringLiteral(": ") + m_file.errorString()).toStdString());
}

QByteArray TextFileReader::readChunk()
{
    const QByteArray bytes = m_file.read(m_chunkBytes);
    if (m_file.error() != QFileDevice::NoError)
        fail();
    return bytes;
}

// One pass over the bytes before any line is read: the encoding and the number of lines.
// CR and LF bytes stand only for themselves in UTF-8 and CP932, so the 8-bit encodings are
// counted on the bytes; UTF-16 text is counted as it is decoded.
void TextFileReader::examine()
{
    const QByteArray head = m_file.peek(3);
    const bool utf8Mark = head.startsWith("\xEF\xBB\xBF");
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        m_utf16 = QStringDecoder(QStringDecoder::Utf16);
        QString line;
        while (readLine(line))
            ++m_lineCount;
        m_file.seek(0);
        m_utf16 = QStringDecoder(QStringDecoder::Utf16);
        m_text.clear();
        m_pos = 0;
        m_atEnd = false;
        m_firstLine = true;
        m_oddByte = false;
        return;
    }
    bool highBytes = false;
    bool validUtf8 = true;
    bool lastWasCr = false;
    char last = '\n';
    QByteArray carry;
    for (QByteArray chunk = readChunk(); !chunk.isEmpty(); chunk = readChunk()) {
        for (const char c : chunk) {
            if (c == '\n') {
                if (!lastWasCr)
                    ++m_lineCount;
            } else if (c == '\r') {
                ++m_lineCount;
            } else if (c & 0x80) {
                highBytes = true;
            }
            lastWasCr = c == '\r';
        }
        last = chunk.back();
        if (utf8Mark || !validUtf8 || !highBytes)
            continue;
        // Checked up to the last line feed: no UTF-8 sequence holds one.
        carry += chunk;
        const qsizetype cut = carry.lastIndexOf('\n') + 1;
        validUtf8 = isUtf8(QByteArrayView(carry).first(cut));
        carry.remove(0, cut);
    }
    if (last != '\n' && last != '\r')
        ++m_lineCount;
    if (!utf8Mark && validUtf8 && highBytes && !carry.isEmpty()) {
        validUtf8 = isUtf8(carry);
    }
    m_encoding = utf8Mark || (highBytes && validUtf8) ? Encoding::Utf8 : Encoding::Cp932;
    m_file.seek(utf8Mark ? 3 : 0);
}

// Decodes the next chunk of the file onto m_text.
void TextFileReader::decodeMore()
{
    const QByteArray chunk = readChunk();
    m_atEnd = chunk.isEmpty();
    if (m_encoding == Encoding::Utf16) {
        m_text += m_utf16.decode(chunk);
        m_oddByte = m_oddByte != (chunk.size() % 2 == 1);
        if (m_atEnd && m_oddByte) // a byte short of a character at the very end
            m_text += QChar(QChar::ReplacementCharacter);
        return;
    }
    // 8-bit text is decoded up to its last line feed, which ends every partial character.
    m_carry += chunk;
    const qsizetype cut = m_atEnd ? m_carry.size() : m_carry.lastIndexOf('\n') + 1;
    const QByteArray whole = m_carry.first(cut);
    m_carry.remove(0, cut);
    m_text += m_encoding == Encoding::Utf8 ? QString::fromUtf8(whole) : Cp932::decode(whole);
}

bool TextFileReader::readLine(QString &line)
{
    for (;;) {
        qsizetype end = m_pos;
        while (end < m_text.size() && m_text.at(end) != u'\n' && m_text.at(end) != u'\r')
            ++end;
        const bool found = end < m_text.size();
        // A CR last in what is decoded may be the first half of a CR LF.
        const bool known = found && (m_text.at(end) == u'\n' || end + 1 < m_text.size() || m_atEnd);
        if (known || (m_atEnd && m_pos < m_text.size())) {
            line = m_text.mid(m_pos, end - m_pos);
            if (m_encoding == Encoding::Utf16) {
                if (m_firstLine && line.startsWith(QChar(0xFEFF)))
                    line.remove(0, 1);
                line = Cp932::withoutLoneSurrogates(line);
            }
            m_firstLine = false;
            m_pos = end;
            if (found)
                m_pos += m_text.at(end) == u'\r' && end + 1 < m_text.size() && m_text.at(end + 1) == u'\n' ? 2 : 1;
            if (m_pos >= m_chunkBytes) { // what was handed out is dropped now and then
                m_text.remove(0, m_pos);
                m_pos = 0;
            }
            return true;
        }
        if (m_atEnd)
            return false;
        decodeMore();
    }
}

QStringList readTextFileLines(const QString &path)
{
    TextFileReader reader(path);
    QStringList lines;
    QString line;
    while (reader.readLine(line))
        lines << line;
    return lines;
}
