#pragma once

#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

// A text file exchanged with other systems, read line by line with memory flat in the
// file's size. The decoding is that of Cp932::decodeFile: a byte order mark selects UTF-8
// or UTF-16; without one, a file that is valid UTF-8 with multi-byte sequences is read as
// UTF-8, anything else as CP932. Lines end at CR, LF or CR LF, and a line break at the very
// end starts no further line. Throws std::runtime_error ("<path>: <reason>") when the file
// cannot be read.
class TextFileReader {
public:
    explicit TextFileReader(const QString &path, qsizetype chunkBytes = 256 * 1024);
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

    QFile m_file;
    qsizetype m_chunkBytes;
    Encoding m_encoding = Encoding::Cp932;
    qint64 m_lineCount = 0;
    QStringDecoder m_utf16;
    QByteArray m_carry; // bytes behind the last line feed read so far (8-bit encodings)
    QString m_text;     // decoded text not yet handed out
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    bool m_firstLine = true;
    bool m_oddByte = false; // UTF-16: an odd number of bytes read so far
};

// Every line of the file at once, as TextFileReader reads them.
QStringList readTextFileLines(const QString &path);
