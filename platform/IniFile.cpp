/*
 * Reads and writes a sectioned settings file by parsing the whole file into sections and entries,
 * changing them in memory and writing every section back. Each read call parses the file again,
 * and each write call loads, edits one entry and saves, so no state is held but the path. Saving
 * goes through QSaveFile, so the old file stays in place until the new text is committed. quoted
 * and unquoted form a pair that lets a value keep outer blanks and enclosing quotes across a write
 * and a later read.
 */
#include "IniFile.h"

#include "AppPaths.h"
#include "TextTrim.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Blanks around a value are dropped on reading and one pair of enclosing quotes is taken
// off, as the settings files of this format have always been read. A value that would lose
// something that way (a password ending in a blank, say) is written inside double quotes.
QString quoted(const QString &value)
{
    if (value.isEmpty())
        return value;
    // Either end counts. Example: "ab " is written as "\"ab \"", and reading trims nothing outside
    // the quotes and takes them off, giving "ab " back; "'x'" is written as "\"'x'\"" and read
    // back as 'x'.
    const bool blankAtEnd = value.front().unicode() <= 0x20 || value.back().unicode() <= 0x20;
    const bool enclosed = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    return blankAtEnd || enclosed ? u'"' + value + u'"' : value;
}

QString unquoted(const QString &value)
{
    // Only a matching pair comes off: "\"x'" stays as it is.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

QVector<IniFile::Section> IniFile::load() const
{
    QVector<Section> sections;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return sections;
    QString text = QString::fromUtf8(f.readAll());
    // A UTF-8 byte order mark would otherwise stick to the start of the first line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QString line : text.split(u'\n')) {
        line = trimBlanks(line);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.push_back({trimBlanks(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // A line without '=', with '=' first, or before any section is skipped; like comment lines
        // it is not kept in sections, so the next write rewrites the file without it.
        if (eq <= 0 || sections.isEmpty())
            continue;
        // Split at the first '=', so a value may itself contain '='.
        sections.back().entries.push_back({trimBlanks(line.left(eq)), unquoted(trimBlanks(line.mid(eq + 1)))});
    }
    return sections;
}

bool IniFile::save(const QVector<Section> &sections) const
{
    if (!makePrivateFolder(QFileInfo(m_path).absolutePath()))
        return false;
    QString text;
    for (const Section &s : sections) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + quoted(e.value) + u'\n';
        text += u'\n';
    }
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set on the temporary file before the text is written, and again on the final
    // path after commit.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(text.toUtf8());
    return f.commit() && QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

// The first matching section and, within it, the first matching key win; later duplicates are
// never read.
bool IniFile::readString(const QString &section, const QString &key, QString &value) const
{
    for (const Section &s : load()) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries) {
            if (sameName(e.key, key)) {
                value = e.value;
                return true;
            }
        }
    }
    return false;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    QString value = fallback;
    readString(section, key, value);
    return value;
}

// value is left unchanged and false returned when the text is not a whole number, such as "12a".
bool IniFile::readInteger(const QString &section, const QString &key, int &value) const
{
    QString text;
    if (!readString(section, key, text))
        return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    QString flat = value;
    // Each entry is one line, so line breaks become blanks: "a\r\nb" is stored as "a  b".
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    QVector<Section> sections = load();
    // A hand-edited file may hold a section twice: reading takes the first, so writing must too.
    Section *target = nullptr;
    for (Section &s : sections) {
        if (sameName(s.name, section)) {
            target = &s;
            break;
        }
    }
    // A missing section is appended after all others.
    if (!target) {
        sections.push_back({section, {}});
        target = &sections.back();
    }
    for (Entry &e : target->entries) {
        if (sameName(e.key, key)) {
            e.value = flat;
            return save(sections);
        }
    }
    target->entries.push_back({key, flat});
    return save(sections);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    QVector<Section> sections = load();
    // Unlike writing, the key is removed from every section of that name, and the file is saved
    // even when nothing matched.
    for (Section &s : sections) {
        if (!sameName(s.name, section))
            continue;
        s.entries.erase(std::remove_if(s.entries.begin(), s.entries.end(),
                                       [&](const Entry &e) { return sameName(e.key, key); }),
                        s.entries.end());
    }
    return save(sections);
}
