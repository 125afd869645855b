#include "platform/core/TextFile.h"

#include "platform/core/Cp932.h"

#include <QBuffer>
#include <QFile>

namespace {

bool isUtf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return !utf8.hasError();
}

// Where 8-bit text can be cut: behind its last line break, which ends every partial
// character (neither CR nor LF is a byte of a CP932 or UTF-8 multi-byte character).
qsizetype afterLastBreak(const QByteArray &bytes)
{
    return std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r')) + 1;
}

TextFileRefused lineTooLong(qint64 line)
{
    return TextFileRefused(
        QStringLiteral("%1行目が長すぎるため読み込めません。1行は%2バイトまでです。ファイルを確認してください。")
            .arg(line)
            .arg(TextFileReader::MaxLineBytes));
}

} // namespace

TextFileRefused TextFileRefused::tooManyColumns(qint64 line)
{
    return TextFileRefused(
        QStringLiteral("%1行目の項目が多すぎるため読み込めません。1行は%2項目までです。ファイルを確認してください。")
            .arg(line)
            .arg(TextFileReader::MaxColumns));
}

TextFileReader::TextFileReader(const QString &path, qsizetype chunkBytes)
    : m_device(std::make_unique<QFile>(path)), m_name(path),
      m_chunkBytes(std::max<qsizetype>(chunkBytes & ~qsizetype(1), 2)) // UTF-16 in whole units
{
    if (!m_device->open(QIODevice::ReadOnly))
        fail();
    examine();
}

TextFileReader::TextFileReader(const QByteArray &bytes, const QString &name, qsizetype chunkBytes)
    : m_device(std::make_unique<QBuffer>()), m_name(name),
      m_chunkBytes(std::max<qsizetype>(chunkBytes & ~qsizetype(1), 2))
{
    static_cast<QBuffer &>(*m_device).setData(bytes);
    m_device->open(QIODevice::ReadOnly);
    examine();
}

void TextFileReader::fail()
{
    throw std::runtime_error((m_name + QStringLiteral(": ") + m_device->errorString()).toStdString());
}

QByteArray TextFileReader::readChunk()
{
    const QByteArray bytes = m_device->read(m_chunkBytes);
    const auto *file = qobject_cast<QFile *>(m_device.get());
    if (file && file->error() != QFileDevice::NoError)
        fail();
    return bytes;
}

// One pass over the bytes before any line is read: the encoding, the number of lines, and
// no line too long. CR and LF bytes stand only for themselves in UTF-8 and CP932, so the
// 8-bit encodings are counted on the bytes; UTF-16 text is counted as it is decoded.
void TextFileReader::examine()
{
    const QByteArray head = m_device->peek(3);
    const bool utf8Mark = head.startsWith("\xEF\xBB\xBF");
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16;
        m_utf16 = QStringDecoder(QStringDecoder::Utf16);
        QString line;
        while (readLine(line))
            ++m_lineCount;
        m_device->seek(0);
        m_linesRead = 0;
        m_utf16 = QStringDecoder(QStringDecoder::Utf16);
        m_text.clear();
        m_pos = 0;
        m_atEnd = false;
        m_firstLine = true;
        m_oddByte = false;
        return;
    }
    m_device->seek(utf8Mark ? 3 : 0); // the mark is no text of the first line
    bool highBytes = false;
    bool validUtf8 = true;
    bool lastWasCr = false;
    char last = '\n';
    qsizetype lineBytes = 0;
    QByteArray carry;
    for (QByteArray chunk = readChunk(); !chunk.isEmpty(); chunk = readChunk()) {
        for (const char c : chunk) {
            if (c == '\n' || c == '\r') {
                if (c == '\r' || !lastWasCr)
                    ++m_lineCount;
                lineBytes = 0;
            } else {
                if (++lineBytes > MaxLineBytes)
                    throw lineTooLong(m_lineCount + 1);
                highBytes = highBytes || (c & 0x80);
            }
            lastWasCr = c == '\r';
        }
        last = chunk.back();
        if (utf8Mark || !validUtf8 || !highBytes)
            continue;
        // Checked up to the last line break: no UTF-8 sequence holds one.
        carry += chunk;
        const qsizetype cut = afterLastBreak(carry);
        validUtf8 = isUtf8(QByteArrayView(carry).first(cut));
        carry.remove(0, cut);
    }
    if (last != '\n' && last != '\r')
        ++m_lineCount;
    if (!utf8Mark && validUtf8 && highBytes && !carry.isEmpty()) {
        validUtf8 = isUtf8(carry);
    }
    m_encoding = utf8Mark || (highBytes && validUtf8) ? Encoding::Utf8 : Encoding::Cp932;
    m_device->seek(utf8Mark ? 3 : 0);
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
    // 8-bit text is decoded up to its last line break.
    m_carry += chunk;
    const qsizetype cut = m_atEnd ? m_carry.size() : afterLastBreak(m_carry);
    const QByteArray whole = m_carry.first(cut);
    m_carry.remove(0, cut);
    m_text += m_encoding == Encoding::Utf8 ? Cp932::decodeUtf8(whole) : Cp932::decode(whole);
}

bool TextFileReader::readLine(QString &line)
{
    // UTF-16 lines are measured here, as they are decoded: two bytes a character.
    const qsizetype maxChars = m_encoding == Encoding::Utf16 ? MaxLineBytes / 2 : MaxLineBytes;
    qsizetype end = m_pos; // the search goes on where it stopped when more is decoded
    for (;;) {
        while (end < m_text.size() && m_text.at(end) != u'\n' && m_text.at(end) != u'\r')
            ++end;
        const bool mark = m_firstLine && m_pos < m_text.size() && m_text.at(m_pos) == QChar(0xFEFF);
        if (end - m_pos - (mark ? 1 : 0) > maxChars)
            throw lineTooLong(m_linesRead + 1);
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
            ++m_linesRead;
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
