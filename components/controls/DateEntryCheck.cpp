/*
 * Checks what the fields of a date and time entry hold and returns either the value or a refusal
 * carrying error bits, a message and the field to focus. CheckDateEntry works in a fixed order:
 * all fields empty, then blank shown fields, then era or two-digit years turned into Western
 * years, the time when the hour shows, the date when the year shows, and last the join through
 * wallClock. A failing step returns at once, so each later check assumes the earlier ones passed.
 * RefuseSetValue builds the refusal for a value no entry can show.
 */
#include "components/controls/DateEntryCheck.h"

#include "components/controls/JapaneseEra.h"
#include "platform/core/TextTrim.h"

namespace {

const QString kAllEmpty = QStringLiteral("入力欄が全て空白です．　　");
const QString kPartEmpty = QStringLiteral("空白の入力欄があります．　　");
const QString kAmpmLimit = QStringLiteral("時刻の入力可能な値は11時59分59秒までです．　　");
const QString kHourLimit = QStringLiteral("時刻の入力可能な値は23時59分59秒までです．　　");
const QString kBadTime = QStringLiteral("時刻が正しくありません．　　");
const QString kBadDate = QStringLiteral("日付に変換できない値です.　　　");
const QString kBeforeBase = QStringLiteral("1873年1月1日(明治6年1月1日)より前の日付は処理できません．　　");
const QString kNoEra = QStringLiteral("2088年(平成100年)以降は元号に変換できません．　　");
const QString kBadDateTime = QStringLiteral("日付または時刻が正しくありません．　　");
const QString kBadValueSet = QStringLiteral("正しくない日付時刻型の値がセットされました．　　");

const int kLastEraYear = 2088; // beyond the years an era can be given for

// Builds a refusal; ok stays false and value stays invalid, so a caller reads only kinds, message
// and focus.
TDateEntryCheck refuse(unsigned kinds, const QString &message, TDateEntryField focus)
{
    TDateEntryCheck check;
    check.kinds = kinds;
    check.message = message;
    check.focus = focus;
    return check;
}

// Reads a base-10 integer, or gives fallback when the text is none (empty, letters, beyond int);
// "07" gives 7.
int number(const QString &text, int fallback)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : fallback;
}

// 0 for 西暦 and for a text that names no era, else the era's place counted from 1.
int eraIndex(const QString &text)
{
    const QVector<JapaneseEra::Era> &eras = JapaneseEra::eras();
    for (int i = 0; i < eras.size(); ++i)
        if (eras[i].name == text)
            return i + 1;
    return 0;
}

} // namespace

namespace DateEntry {

QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

} // namespace DateEntry

TDateEntryCheck CheckDateEntry(const TDateEntryFields &fields, const TDateEntryRules &rules)
{
    using namespace DateEntryError;
    using F = TDateEntryField;
    const TDateEntryPart *parts[] = {&fields.era,  &fields.year, &fields.month,  &fields.day,
                                     &fields.ampm, &fields.hour, &fields.minute, &fields.second};
    const F names[] = {F::Era, F::Year, F::Month, F::Day, F::Ampm, F::Hour, F::Minute, F::Second};

    // Tests the raw text of every field, shown or not: a field of blanks alone makes the entry not
    // all empty, and the blank check below then refuses it.
    bool allEmpty = true;
    for (const TDateEntryPart *part : parts)
        allEmpty = allEmpty && part->text.isEmpty();
    if (allEmpty) {
        if (!rules.canEmpty)
            return refuse(AllEmpty, kAllEmpty, F::First);
        TDateEntryCheck check;
        check.ok = true;
        check.empty = true;
        return check;
    }

    // Every shown field must be filled, but for the era list: empty, it stands for the
    // Western calendar, and counts only beside another empty field.
    const auto blank = [](const TDateEntryPart &part) { return part.shown && trimBlanks(part.text).isEmpty(); };
    // Parallel to parts; the era slot carries YearEmpty, as the era has no bit of its own.
    const unsigned emptyKinds[] = {YearEmpty, YearEmpty, MonthEmpty,  DayEmpty,
                                   AmpmEmpty, HourEmpty, MinuteEmpty, SecondEmpty};
    unsigned kinds = 0;
    F first = F::First;
    bool beyondEra = false;
    // Walks backward so first ends on the earliest blank field: blank month and second give
    // MonthEmpty|SecondEmpty with focus Month. A blank era alone leaves beyondEra false and
    // passes; beside another blank it adds YearEmpty and takes the focus.
    for (int i = 7; i >= 0; --i) {
        if (!blank(*parts[i]))
            continue;
        kinds |= emptyKinds[i];
        first = names[i];
        beyondEra = beyondEra || i > 0;
    }
    if (beyondEra)
        return refuse(kinds, kPartEmpty, first);

    const QString eraText = trimBlanks(fields.era.text);
    // Empty text or a name eras() does not hold gives 0, read as a Western year.
    const int era = eraIndex(eraText);
    int year = number(trimBlanks(fields.year.text), 0);
    if (era == 0) {
        // A two-digit year takes today's century: with currentYear 2024, "5" becomes 2005.
        if (rules.twoDigitYears)
            year += rules.currentYear / 100 * 100;
    } else {
        // Era year to Western year: 平成 31 gives 1989 + 31 - 1 = 2019.
        year += JapaneseEra::eras()[era - 1].firstYear - 1;
    }
    const int month = number(trimBlanks(fields.month.text), 1), day = number(trimBlanks(fields.day.text), 1);
    int hour = number(trimBlanks(fields.hour.text), 0);
    const int minute = number(trimBlanks(fields.minute.text), 0), second = number(trimBlanks(fields.second.text), 0);

    QTime time(0, 0);
    if (fields.hour.shown) {
        const bool ampmMode = fields.ampm.shown;
        const QString &limit = ampmMode ? kAmpmLimit : kHourLimit;
        // The 12-hour limit is checked before 午後 adds 12, so 午後 11 becomes 23 and 午後 12 is
        // refused.
        if (hour >= (ampmMode ? 12 : 24))
            return refuse(TimeError, limit, F::Hour);
        if (minute > 59 || second > 59)
            return refuse(TimeError, limit, F::Minute);
        if (ampmMode && trimBlanks(fields.ampm.text) == QStringLiteral("午後"))
            hour += 12;
        time = QTime(hour, minute, second);
        // Catches what the bounds above let through, such as a negative number.
        if (!time.isValid())
            return refuse(TimeError, kBadTime, ampmMode ? F::Ampm : F::Hour);
    }

    QDate date = DateEntry::kTimeDay;
    if (fields.year.shown) {
        date = QDate(year, month, day);
        if (!date.isValid() || year > DateEntry::kLastYear) // 明治9999年 is no date either
            return refuse(DateError, kBadDate, F::Year);
        // kBaseDate is a January 1, so comparing years is enough.
        if (year < DateEntry::kBaseDate.year())
            return refuse(BeforeBaseDate, kBeforeBase, F::Year);
        // Applies to years typed in the Western calendar too whenever eraYears is set.
        if (rules.eraYears && year >= kLastEraYear)
            return refuse(ChangeGengo, kNoEra, F::Year);
    }

    const QDateTime value = DateEntry::wallClock(date, time);
    if (!value.isValid())
        return refuse(DateTimeError, kBadDateTime, F::First);
    TDateEntryCheck check;
    check.ok = true;
    check.value = value;
    return check;
}

TDateEntryCheck RefuseSetValue()
{
    return refuse(DateEntryError::SetDateTimeError, kBadValueSet, TDateEntryField::First);
}
