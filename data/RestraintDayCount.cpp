#include "RestraintDayCount.h"

#include "DbQuery.h"

#include <algorithm>

int TCountRange::days() const
{
    // A case ended before its own start overlaps the period in the case query but has no day
    // in force; it counts 0, not a negative number.
    return std::max<qint64>(0, first.daysTo(last) + 1);
}

TCountRange CountingRange(const QDate &strDate, const QDate &endDate, const QDateTime &endDtm,
                          const QDate &periodFrom, const QDate &periodTo)
{
    QDate caseEnd = periodTo;
    if (endDtm.date() != ZeroDate)
        caseEnd = endDtm.date();
    else if (endDate != ZeroDate)
        caseEnd = endDate;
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
    query.add(QStringLiteral(" LEFT JOIN \"OVO2\".\"M_KANJA\" Z ON D.\"ID\" = Z.\"ID\" AND Z.\"ACTKBN\" = 1 AND Z.\"DELKBN\" = 0"));
    AddOverlapConditionSql(query);
    query.add(QStringLiteral("ORDER BY D.\"ID\",D.\"STRDATE\""));
}

void AddOverlapConditionSql(DbQuery &query)
{
    query.add(QStringLiteral(" WHERE D.\"DELKBN\" = 0"));
    query.add(QStringLiteral("   AND ((TO_TIMESTAMP(:DTEFR,'YYYYMMDD') <= (CASE WHEN D.\"ENDDATE\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN (CASE WHEN D.\"ENDDTM\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN TO_TIMESTAMP('21000101','YYYYMMDD')"));
    query.add(QStringLiteral(" ELSE TO_TIMESTAMP(TO_CHAR(D.\"ENDDTM\",'YYYYMMDD'),'YYYYMMDD') END) ELSE (CASE WHEN D.\"ENDDTM\" = TO_TIMESTAMP('18991230','YYYYMMDD') THEN D.\"ENDDATE\" ELSE D.\"ENDDTM\" END) END))"));
    query.add(QStringLiteral(" AND (TO_TIMESTAMP(:DTETO,'YYYYMMDD') >= D.\"STRDATE\"))"));
}

QString SqlDay(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}
