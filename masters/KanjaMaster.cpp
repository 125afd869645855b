#include "KanjaMaster.h"

#include "DbQuery.h"
#include "TextTrim.h"

namespace {

void setTextOrNull(DbQuery &q, const QString &name, const QString &value)
{
    const QString text = trimBlanks(value);
    if (text.isEmpty())
        q.setNull(name, DbQuery::Type::Text);
    else
        q.setText(name, text);
}

} // namespace

void InsertKanjaVersion(DbConnection &connection, const TKanjaVersion &version, const QString &userID)
{
    DbQuery q(connection);
    q.add(QStringLiteral(R"(INSERT INTO "OVO2"."M_KANJA")"));
    q.add(QStringLiteral(R"(( "ID", "RNO", "ACTKBN", "KANA", "NAME", "SEX", "BIRTH", "POSTCD", "ADR1", "ADR2")"));
    q.add(QStringLiteral(R"(, "TEL", "KEITAI", "FAX", "MAIL", "BIKO", "DELKBN", "INSUSERID", "INSDTM") VALUES)"));
    q.add(QStringLiteral(R"((:ID,(SELECT (COALESCE(MAX("RNO"),0) + 1) FROM "OVO2"."M_KANJA" WHERE "ID" = :IDSEL))"));
    q.add(QStringLiteral(R"(, 1,:KANA,:NAME,:SEX,TO_TIMESTAMP(:BIRTH,'YYYY-MM-DD'),:POSTCD,:ADR1,:ADR2)"));
    q.add(QStringLiteral(R"(,:TEL,:KEITAI,:FAX,:MAIL,:BIKO, 0,:INSUSERID,NOW()))"));
    q.setInteger(QStringLiteral("ID"), version.ID);
    q.setInteger(QStringLiteral("IDSEL"), version.ID);
    setTextOrNull(q, QStringLiteral("KANA"), version.KANA);
    q.setText(QStringLiteral("NAME"), trimBlanks(version.NAME));
    q.setInteger(QStringLiteral("SEX"), version.SEX);
    q.setText(QStringLiteral("BIRTH"), version.BIRTH.toString(QStringLiteral("yyyy-MM-dd")));
    setTextOrNull(q, QStringLiteral("POSTCD"), version.POSTCD);
    setTextOrNull(q, QStringLiteral("ADR1"), version.ADR1);
    setTextOrNull(q, QStringLiteral("ADR2"), version.ADR2);
    setTextOrNull(q, QStringLiteral("TEL"), version.TEL);
    setTextOrNull(q, QStringLiteral("KEITAI"), version.KEITAI);
    setTextOrNull(q, QStringLiteral("FAX"), version.FAX);
    setTextOrNull(q, QStringLiteral("MAIL"), version.MAIL);
    setTextOrNull(q, QStringLiteral("BIKO"), version.BIKO);
    q.setText(QStringLiteral("INSUSERID"), userID);
    q.execSQL();
}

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
