#include "data/RestraintDayCount.h"

#include "data/CurrentVersion.h"
#include "data/DbDate.h"
#include "platform/core/DbQuery.h"

#include <algorithm>

int TCountRange::days() const
{
    // A case ended before its own start overlaps the period in the case query but has no day
    // in force; it counts 0, not a negative number.
    return std::max<qint64>(0, first.daysTo(last) + 1);
}

TCountRange CountingRange(const QDate &strDate, const std::optional<QDate> &endDate,
                          const std::optional<QDateTime> &endDtm, const QDate &periodFrom, const QDate &periodTo)
{
    const QDate caseEnd = endDtm ? endDtm->date() : endDate.value_or(periodTo);
    return {std::max(strDate, periodFrom), std::min(caseEnd, periodTo)};
}

void TDayCounts::addDay(bool noRestraintDay, bool ayuDay, bool excludedFeeDay)
{
    ++KDAY;
    NODAY += noRestraintDay ? 1 : 0;
    JRIYU1 += ayuDay ? 1 : 0;
    JSANTEI += excludedFeeDay ? 1 : 0;
    KDAY6 += (noRestraintDay || ayuDay) && excludedFeeDay ? 1 : 0;
}

void AddOverlappingCasesSql(DbQuery &query)
{
    query.add(QStringLiteral("SELECT D.*,Z.\"NAME\""));
    query.add(QStringLiteral("  FROM \"OVO2\".\"D_RESTRAINT\" D"));
    query.add(QStringLiteral(" LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND ")
              + CurrentVersionSql(QStringLiteral("Z")));
    AddOverlapConditionSql(query);
    query.add(QStringLiteral("ORDER BY D.\"ID\",D.\"STRDATE\",D.\"KNO\""));
}

void AddOverlapConditionSql(DbQuery &query)
{
    query.add(QStringLiteral(" WHERE D.\"DELKBN\" = 0"));
    query.add(QStringLiteral("   AND ((TO_TIMESTAMP(:DTEFR,'YYYYMMDD') <= (") + CaseEndSql(QStringLiteral("D"))
              + QStringLiteral("))"));
    query.add(QStringLiteral(" AND (TO_TIMESTAMP(:DTETO,'YYYYMMDD') >= D.\"STRDATE\"))"));
}

QString CaseEndSql(const QString &alias)
{
    return QStringLiteral(
               "CASE WHEN %1.\"ENDDATE\" = TO_TIMESTAMP(%2,'YYYYMMDD') THEN (CASE WHEN %1.\"ENDDTM\" = TO_TIMESTAMP(%2,'YYYYMMDD') THEN TO_TIMESTAMP('21000101','YYYYMMDD')"
               " ELSE TO_TIMESTAMP(TO_CHAR(%1.\"ENDDTM\",'YYYYMMDD'),'YYYYMMDD') END) ELSE (CASE WHEN %1.\"ENDDTM\" = TO_TIMESTAMP(%2,'YYYYMMDD') THEN %1.\"ENDDATE\" ELSE %1.\"ENDDTM\" END) END")
        .arg(alias, DbDate::zeroSql());
}

QString CountingRangeSql()
{
    return QStringLiteral("GREATEST(CAST(D.\"STRDATE\" AS date), TO_DATE(:DTEFR,'YYYYMMDD')) AS \"FIRST\","
                          " LEAST(CASE WHEN CAST(D.\"ENDDTM\" AS date) <> DATE %1 THEN CAST(D.\"ENDDTM\" AS date)"
                          " WHEN CAST(D.\"ENDDATE\" AS date) <> DATE %1 THEN CAST(D.\"ENDDATE\" AS date)"
                          " ELSE TO_DATE(:DTETO,'YYYYMMDD') END, TO_DATE(:DTETO,'YYYYMMDD')) AS \"LAST\"")
        .arg(DbDate::zeroSql());
}
