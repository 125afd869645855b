#include "KanjaMaster.h"

#include "DbQuery.h"
#include "TextTrim.h"

bool KanjaVersionDiffers(const DbQuery &current, const TKanjaVersion &version)
{
    auto differs = [&](const char *column, const QString &value) {
        return current.field(QLatin1String(column)).asString() != trimBlanks(value);
    };
    return differs("KANA", version.KANA) || differs("NAME", version.NAME)
        || current.field(QStringLiteral("SEX")).asInteger() != version.SEX
        || current.field(QStringLiteral("BIRTH")).asDate() != version.BIRTH
        || differs("POSTCD", version.POSTCD) || differs("ADR1", version.ADR1)
        || differs("ADR2", version.ADR2) || differs("TEL", version.TEL)
        || differs("KEITAI", version.KEITAI) || differs("FAX", version.FAX)
        || differs("MAIL", version.MAIL) || differs("BIKO", version.BIKO);
}
