#pragma once

#include <QString>
#include <QVector>

// A settings file of sections and keys. Names match case-insensitively, the file is UTF-8,
// values are kept verbatim (quoted where blanks around them would be lost), and every write goes
// to disk at once, readable by the user only in a folder of the user only.
class IniFile {
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }
    bool exists() const;

    // False when the file or the key does not exist; value is then left as it was.
    bool readString(const QString &section, const QString &key, QString &value) const;
    bool readInteger(const QString &section, const QString &key, int &value) const;
    QString readString(const QString &section, const QString &key, const QString &fallback) const;

    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool deleteKey(const QString &section, const QString &key);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QVector<Entry> entries;
    };
    QVector<Section> load() const;
    bool save(const QVector<Section> &sections) const;

    QString m_path;
};
