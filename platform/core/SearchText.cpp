#include "platform/core/SearchText.h"

QString likeContains(const QString &text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    return u'%' + escaped + u'%';
}

namespace {

// Hiragana ぁ to ゖ and the iteration marks ゝ ゞ, and the katakana in the same order.
QString hiraganaLetters()
{
    QString letters;
    for (char16_t c = 0x3041; c <= 0x3096; ++c)
        letters += QChar(c);
    return letters + QChar(0x309D) + QChar(0x309E);
}

QString katakanaLetters()
{
    QString letters;
    for (QChar c : hiraganaLetters())
        letters += QChar(char16_t(c.unicode() + 0x60));
    return letters;
}

QString hiraganaToKatakana(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E)
            c = QChar(char16_t(u + 0x60));
    }
    return text;
}

} // namespace

// Normalised before escaping: NFKC turns a full-width backslash into the escape character.
QString likeContainsKana(const QString &text)
{
    return likeContains(hiraganaToKatakana(text.normalized(QString::NormalizationForm_KC)));
}

QString kanaSearchKey(const QString &column)
{
    return QStringLiteral("translate(normalize(%1, NFKC), '%2', '%3')")
        .arg(column, hiraganaLetters(), katakanaLetters());
}
