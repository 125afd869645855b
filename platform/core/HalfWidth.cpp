#include "platform/core/HalfWidth.h"

QString toHalfWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = u' ';
        else if (u == 0x30FC || u == 0xFF70 || (u >= 0x2010 && u <= 0x2015) || u == 0x2212)
            c = u'-';
    }
    return out;
}
