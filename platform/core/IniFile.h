#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// The content of a settings file: sections of keys and values, read from and written as its
// UTF-8 text. Names match case-insensitively; values are kept verbatim (quoted where blanks
// around them would be lost).
class IniText {
public:
    static IniText parse(const QByteArray &bytes);
    QByteArray toBytes() const;

    // Nothing when the section or the key is missing. A section written twice by hand: the
    // first counts, for reading and writing alike.
    std::optional<QString> value(const QString &section, const QString &key) const;
    // A value is one line of the file: line breaks in it become blanks.
    void setValue(const QString &section, const QString &key, const QString &value);
    void remove(const QString &section, const QString &key);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QVector<Section> m_sections;
};

// A settings file of sections and keys (IniText), every write of which goes to disk at once,
// readable by the user only in a folder of the user only.
class IniFile {
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }
    bool exists() const;

    // A settings file is a few kilobytes. One larger than this is no settings file of this
    // system: it is neither read (as if it held no key) nor written over, and refusalText()
    // says so in a message for the user; empty while the file is fine or missing.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;
    bool refused() const;
    QString refusalText() const;

    // False when the file or the key does not exist; value is then left as it was.
    bool readString(const QString &section, const QString &key, QString &value) const;
    bool readInteger(const QString &section, const QString &key, int &value) const;
    QString readString(const QString &section, const QString &key, const QString &fallback) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool deleteKey(const QString &section, const QString &key);

private:
    IniText load() const;
    bool save(const IniText &text) const;

    QString m_path;
};
