#pragma once

#include <QIODevice>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <memory>
#include <stdexcept>

// A text file exchanged with other systems, read line by line with memory flat in the
// file's size. The decoding is that of Cp932::decodeFile: a byte order mark selects UTF-8
// or UTF-16; without one, a file that is valid UTF-8 with multi-byte sequences is read as
// UTF-8, anything else as CP932. Lines end at CR, LF or CR LF, and a line break at the very
// end starts no further line. Throws std::runtime_error ("<path>: <reason>") when the file
// cannot be read, and TextFileRefused, before any line is handed out, when a line is longer
// than MaxLineBytes: no file exchanged with this system has such lines, so reading stops
// there instead of holding the rest of the file in memory.
class TextFileReader {
public:
    static constexpr qsizetype MaxLineBytes = 65536;
    // The readers that split lines into columns (patient CSV, E-file) refuse a line of more
    // columns than this with TextFileRefused::tooManyColumns.
    static constexpr qsizetype MaxColumns = 1000;

    explicit TextFileReader(const QString &path, qsizetype chunkBytes = 256 * 1024);
    // The same reading of bytes already in memory; name stands for the file in messages.
    TextFileReader(const QByteArray &bytes, const QString &name, qsizetype chunkBytes = 256 * 1024);
    TextFileReader(const TextFileReader &) = delete;
    TextFileReader &operator=(const TextFileReader &) = delete;

    // The next line; false at the end of the file.
    bool readLine(QString &line);
    // How many lines the file holds, counted before the first is read.
    qint64 lineCount() const { return m_lineCount; }

private:
    enum class Encoding { Utf8, Utf16, Cp932 };
    void examine();
    QByteArray readChunk();
    void decodeMore();
    [[noreturn]] void fail();

    std::unique_ptr<QIODevice> m_device;
    QString m_name;
    qsizetype m_chunkBytes;
    Encoding m_encoding = Encoding::Cp932;
    qint64 m_lineCount = 0;
    qint64 m_linesRead = 0;
    QStringDecoder m_utf16;
    QByteArray m_carry; // bytes behind the last line break read so far (8-bit encodings)
    QString m_text; // decoded text not yet handed out
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_firstLine = true;
    bool m_oddByte = false; // UTF-16: an odd number of bytes read so far
};

// A file refused for a line that no real file of this kind has; what() is the Japanese
// message for the user, naming the line.
class TextFileRefused : public std::runtime_error {
public:
    explicit TextFileRefused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) { }
    QString text() const { return m_text; }

    // "<line>行目の項目が多すぎるため読み込めません…": a line of more than MaxColumns fields.
    static TextFileRefused tooManyColumns(qint64 line);

private:
    QString m_text;
};

// Every line of the file at once, as TextFileReader reads them.
QStringList readTextFileLines(const QString &path);
