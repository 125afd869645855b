#include "SearchText.h"

QString likeContains(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return u'%' + escaped + u'%';
}

// Normalised before escaping: NFKC turns a full-width backslash into the escape character.
QString likeContainsKana(const QString &text)
{
    return likeContains(text.normalized(QString::NormalizationForm_KC));
}

