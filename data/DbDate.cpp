/*
 * Converts dates to the digit texts that statements parse with TO_TIMESTAMP, and reads date
 * columns back. NULL, an invalid value and the zero date all become nullopt, so a none written
 * through dayText(optional) as the zero date reads back as none.
 */
#include "data/DbDate.h"

#include "platform/core/RecordSet.h"

namespace DbDate {

QString zeroText()
{
    return dayText(Zero);
}

QString zeroSql()
{
    return u'\'' + zeroText() + u'\'';
}

QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

QString dayText(const std::optional<QDate> &day)
{
    return dayText(day.value_or(Zero));
}

QString minuteText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyyMMddHHmm"));
}

std::optional<QDate> optionalDay(const DbField &field)
{
    const QDate day = field.asDate();
    // The zero date is checked after a valid conversion, so a stored 1899-12-30 reads back as
    // nullopt and not as a day.
    if (field.isNull() || !day.isValid() || day == Zero)
        return std::nullopt;
    return day;
}

std::optional<QDateTime> optionalDateTime(const DbField &field)
{
    const QDateTime moment = field.asDateTime();
    if (field.isNull() || !moment.isValid() || moment.date() == Zero)
        return std::nullopt;
    return moment;
}

} // namespace DbDate
