/*
 * Reads the Japanese eras from ICU's Japanese calendar and formats dates with era-aware picture
 * letters. A per-thread pair of GMT calendars turns a Gregorian day into ICU's era number and era
 * year; loadEras walks the era numbers from that of 1873-01-01 on, taking each name from the
 * locale's symbols and each first Western year from the calendar. eras() caches the list once,
 * eraOf maps an era number to an index into it, and format scans a picture left to right, one run
 * of a letter at a time.
 */
#include "components/controls/JapaneseEra.h"

#include <memory>
#include <unicode/calendar.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace JapaneseEra {

namespace {

const icu::Locale &japaneseLocale()
{
    // The locale keyword selects ICU's Japanese calendar, used both for the calendar and for the
    // era names.
    static const icu::Locale locale("ja_JP@calendar=japanese");
    return locale;
}

// Both calendars work in GMT on plain days, so no time zone shifts a date. ICU calendars
// are not shared between threads.
struct Calendars {
    std::unique_ptr<icu::Calendar> japanese;
    std::unique_ptr<icu::GregorianCalendar> gregorian;
};

Calendars &calendars()
{
    thread_local Calendars c = [] {
        UErrorCode status = U_ZERO_ERROR;
        Calendars made;
        // Each calendar adopts its own clone of the GMT zone. The type check stops the program
        // when the locale did not yield a Japanese calendar, rather than give wrong eras.
        made.japanese.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), japaneseLocale(), status));
        made.gregorian = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
        if (U_FAILURE(status) || !made.japanese || std::string(made.japanese->getType()) != "japanese")
            qFatal("ICU has no Japanese calendar: %s", u_errorName(status));
        return made;
    }();
    return c;
}

// ICU's era number and year within it for a day.
std::pair<int, int> icuEra(const QDate &date)
{
    Calendars &c = calendars();
    UErrorCode status = U_ZERO_ERROR;
    // clear() drops fields left by the previous call; ICU months count from 0, so Qt's month is
    // lowered by one.
    c.gregorian->clear();
    c.gregorian->set(date.year(), date.month() - 1, date.day());
    c.japanese->setTime(c.gregorian->getTime(status), status);
    const int era = c.japanese->get(UCAL_ERA, status);
    const int year = c.japanese->get(UCAL_YEAR, status);
    // A failure gives era -1, which eraOf turns into the empty EraYear.
    return U_FAILURE(status) ? std::pair{-1, 0} : std::pair{era, year};
}

// ICU's era number of 明治: the era of the day Japan took up the Western calendar
// (明治6年1月1日), the first day the programs handle.
int meijiEra()
{
    static const int era = icuEra(QDate(1873, 1, 1)).first;
    return era;
}

QVector<Era> loadEras()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(japaneseLocale(), "japanese", status);
    int32_t count = 0;
    const icu::UnicodeString *names = symbols.getEraNames(count);
    icu::Calendar &calendar = *calendars().japanese;
    const int last = calendar.getMaximum(UCAL_ERA);
    QVector<Era> out;
    // ICU numbers eras consecutively, so the walk goes from 明治 to the calendar's last era, also
    // bounded by the name count and stopping at an empty name.
    for (int era = meijiEra(); era <= last && era < count && U_SUCCESS(status); ++era) {
        calendar.clear();
        calendar.set(UCAL_ERA, era);
        calendar.set(UCAL_YEAR, 1);
        // The last day of era year 1 lies inside the era even when the era began late in that
        // year; its extended year is the Western year, 1989 for 平成.
        calendar.set(UCAL_MONTH, UCAL_DECEMBER);
        calendar.set(UCAL_DATE, 31);
        const int firstYear = calendar.get(UCAL_EXTENDED_YEAR, status);
        const QString name = QString::fromUtf16(names[era].getBuffer(), names[era].length());
        if (name.isEmpty())
            break;
        out.push_back({name, firstYear});
    }
    if (U_FAILURE(status) || out.isEmpty())
        qFatal("ICU's Japanese eras cannot be read: %s", u_errorName(status));
    return out;
}

QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

} // namespace

const QVector<Era> &eras()
{
    static const QVector<Era> list = loadEras();
    return list;
}

EraYear eraOf(const QDate &date)
{
    if (!date.isValid())
        return {};
    const auto [era, year] = icuEra(date);
    // With consecutive numbers, the offset from 明治's number is the index into eras(); an earlier
    // era or one past the list gives the empty EraYear.
    const int index = era - meijiEra();
    if (era < 0 || index < 0 || index >= eras().size())
        return {};
    return {index, year};
}

QString format(const QDate &date, const QString &picture)
{
    // A date alone is formatted at midnight UTC, so h, n and s give 0.
    return format(QDateTime(date, QTime(0, 0), Qt::UTC), picture);
}

QString format(const QDateTime &dateTime, const QString &picture)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const EraYear era = eraOf(date);
    const QString eraName = era.index >= 0 ? eras()[era.index].name : QString();
    const int eraYear = era.index >= 0 ? era.year : date.year();
    static const QString weekdays = QStringLiteral("月火水木金土日");

    QString out;
    bool afterHour = false; // "m" right after an hour means minutes
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == u'\'' || c == u'"') {
            // An unmatched quote copies the rest of the picture.
            const qsizetype end = picture.indexOf(c, i + 1);
            out += picture.mid(i + 1, (end < 0 ? picture.size() : end) - i - 1);
            i = end < 0 ? picture.size() : end + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype n = 1;
        // A run of one letter in either case is one token: "YYYY" and "yyyy" both give the
        // four-digit year.
        while (i + n < picture.size() && picture[i + n].toLower() == lower)
            ++n;
        bool isHour = false;
        switch (lower.unicode()) {
        case 'g':
            // One g gives the first letter; two or more give the whole name.
            out += n == 1 ? eraName.left(1) : eraName;
            break;
        case 'e':
            out += n == 1 ? QString::number(eraYear) : padded(eraYear % 100, 2);
            break;
        case 'y':
            // Up to two y give two digits, three or more give four.
            out += n <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'm':
            // "hh:mm" shows minutes: the colon is a literal and keeps afterHour, as does quoted
            // text, which skips the reset below.
            if (afterHour)
                out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            else
                out += n == 1 ? QString::number(date.month()) : padded(date.month(), 2);
            break;
        // dayOfWeek counts Monday as 1, so the string is read from 月; three d give the weekday
        // letter, four or more add 曜日.
        case 'd':
            if (n <= 2)
                out += n == 1 ? QString::number(date.day()) : padded(date.day(), 2);
            else
                out += weekdays.at(date.dayOfWeek() - 1) + (n == 3 ? QString() : QStringLiteral("曜日"));
            break;
        case 'a':
            // Fewer than three a are copied as they stand.
            if (n < 3) {
                out += picture.mid(i, n);
                break;
            }
            out += weekdays.at(date.dayOfWeek() - 1) + (n == 3 ? QString() : QStringLiteral("曜日"));
            break;
        case 'h':
            out += n == 1 ? QString::number(time.hour()) : padded(time.hour(), 2);
            isHour = true;
            break;
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        default:
            out += picture.mid(i, n);
            i += n;
            continue; // a literal keeps the hour context
        }
        afterHour = isHour;
        i += n;
    }
    return out;
}

} // namespace JapaneseEra
