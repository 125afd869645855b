#include "platform/core/IniFile.h"

#include "platform/core/AppPaths.h"
#include "platform/core/TextTrim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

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
// something that way (a password ending in a blank, say) is written inside double quotes, and
// so is one ending in "]", whose line would be read as a section when its key begins with "[".
QString quoted(const QString &value)
{
    if (value.isEmpty())
        return value;
    const bool blankAtEnd = value.front().unicode() <= 0x20 || value.back().unicode() <= 0x20;
    const bool enclosed = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    return blankAtEnd || enclosed || value.back() == u']' ? u'"' + value + u'"' : value;
}

QString unquoted(const QString &value)
{
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

IniText IniText::parse(const QByteArray &bytes)
{
    IniText ini;
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QString line : text.split(u'\n')) {
        line = trimBlanks(line);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            ini.m_sections.push_back({trimBlanks(line.mid(1, line.size() - 2)), {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || ini.m_sections.isEmpty())
            continue;
        ini.m_sections.back().entries.push_back({trimBlanks(line.left(eq)), unquoted(trimBlanks(line.mid(eq + 1)))});
    }
    return ini;
}

QByteArray IniText::toBytes() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry &e : s.entries)
            text += e.key + u'=' + quoted(e.value) + u'\n';
        text += u'\n';
    }
    return text.toUtf8();
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    for (const Section &s : m_sections) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry &e : s.entries)
            if (sameName(e.key, key))
                return e.value;
    }
    return std::nullopt;
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    auto target =
        std::find_if(m_sections.begin(), m_sections.end(), [&](const Section &s) { return sameName(s.name, section); });
    if (target == m_sections.end()) {
        m_sections.push_back({section, {}});
        target = m_sections.end() - 1;
    }
    for (Entry &e : target->entries) {
        if (sameName(e.key, key)) {
            e.value = flat;
            return;
        }
    }
    target->entries.push_back({key, flat});
}

void IniText::remove(const QString &section, const QString &key)
{
    for (Section &s : m_sections) {
        if (sameName(s.name, section))
            s.entries.removeIf([&](const Entry &e) { return sameName(e.key, key); });
    }
}

IniFile::IniFile(QString path) : m_path(std::move(path))
{ }

bool IniFile::exists() const
{
    return QFileInfo(m_path).isFile();
}

bool IniFile::refused() const
{
    return QFileInfo(m_path).size() > MaxFileBytes;
}

QString IniFile::refusalText() const
{
    if (!refused())
        return QString();
    return QStringLiteral(
               "設定ファイル「%1」が大きすぎるため読み込めません。設定ファイルは1MBまでです。ファイルを確認してください。")
        .arg(QDir::toNativeSeparators(m_path));
}

IniText IniFile::load() const
{
    QFile f(m_path);
    if (refused() || !f.open(QIODevice::ReadOnly))
        return IniText();
    return IniText::parse(f.readAll());
}

bool IniFile::save(const IniText &text) const
{
    if (!makePrivateFolder(QFileInfo(m_path).absolutePath()))
        return false;
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(text.toBytes());
    return f.commit() && QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

bool IniFile::readString(const QString &section, const QString &key, QString &value) const
{
    const std::optional<QString> found = load().value(section, key);
    if (found)
        value = *found;
    return found.has_value();
}

QString IniFile::readString(const QString &section, const QString &key, const QString &fallback) const
{
    QString value = fallback;
    readString(section, key, value);
    return value;
}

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
    if (refused())
        return false;
    IniText text = load();
    text.setValue(section, key, value);
    return save(text);
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    if (refused())
        return false;
    IniText text = load();
    text.remove(section, key);
    return save(text);
}
