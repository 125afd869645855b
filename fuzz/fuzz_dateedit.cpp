// The check of a date and time entry: whatever stands in its shown fields, it either refuses
// them (a message, no value) or gives a valid value that, typed in again, checks the same.

#include "fuzz/Fuzz.h"

#include "components/controls/DateEntryCheck.h"
#include "components/controls/JapaneseEra.h"

#include <QDate>

namespace {

// The fields that show in each layout, as the entry lays them out: year, month, day, hour,
// minute, second; the era list shows beside a date, the 午前/午後 list beside a time.
struct Layout {
    bool year, month, day, hour, minute, second;
};
const Layout kLayouts[] = {
    {true, true, true, true, true, true}, // year to second
    {true, true, true, true, true, false}, // year to minute
    {true, true, true, true, false, false}, // year to hour
    {true, true, true, false, false, false}, // date
    {true, true, false, false, false, false}, // year and month
    {true, false, false, false, false, false}, // year
    {false, false, false, true, true, true}, // time with seconds
    {false, false, false, true, true, false}, // hour and minute
    {false, false, false, true, false, false}, // hour
};

QString eraText(int index)
{
    if (index < 0)
        return QString();
    return index == 0 ? QStringLiteral("西暦") : JapaneseEra::eras()[index - 1].name;
}

// The fields a user would type for value: the Western calendar, the hour of 午前/午後 where
// that list shows; hidden fields stay empty.
TDateEntryFields typedAgain(const TDateEntryFields &shape, const QDateTime &value, bool twoDigitYears)
{
    const auto again = [](const TDateEntryPart &part, const QString &text) {
        return TDateEntryPart{part.shown ? text : QString(), part.shown};
    };
    const QDate d = value.date();
    const QTime t = value.time();
    TDateEntryFields f;
    f.era = again(shape.era, QStringLiteral("西暦"));
    f.year = again(shape.year, QString::number(twoDigitYears ? d.year() % 100 : d.year()));
    f.month = again(shape.month, QString::number(d.month()));
    f.day = again(shape.day, QString::number(d.day()));
    f.ampm = again(shape.ampm, t.hour() < 12 ? QStringLiteral("午前") : QStringLiteral("午後"));
    f.hour = again(shape.hour, QString::number(shape.ampm.shown ? t.hour() % 12 : t.hour()));
    f.minute = again(shape.minute, QString::number(t.minute()));
    f.second = again(shape.second, QString::number(t.second()));
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Settings: layout, era list, 午前/午後 list, era years shown, 4-digit years, may be empty,
    // the era chosen (-1 none, 0 西暦), the half of the day chosen (-1 none); then one line
    // each for year, month, day, hour, minute and second.
    const FuzzInput input(data, size);
    const Layout &layout = kLayouts[input.setting(0, 0, 8)];
    const bool eraList = input.setting(1, 0, 1) == 1;
    const bool ampmList = input.setting(2, 0, 1) == 1;
    TDateEntryRules rules;
    rules.eraYears = eraList && input.setting(3, 0, 1) == 1;
    rules.twoDigitYears = input.setting(4, 0, 1) == 0;
    rules.canEmpty = input.setting(5, 0, 1) == 1;
    rules.currentYear = QDate::currentDate().year();
    const int half = input.setting(7, -1, 1);
    const QStringList texts = input.text().split(u'\n');

    TDateEntryFields fields;
    fields.era = {eraList ? eraText(input.setting(6, -1, int(JapaneseEra::eras().size()))) : QString(),
                  eraList && layout.year};
    fields.year = {layout.year ? texts.value(0) : QString(), layout.year};
    fields.month = {layout.month ? texts.value(1) : QString(), layout.month};
    fields.day = {layout.day ? texts.value(2) : QString(), layout.day};
    fields.ampm = {half < 0 ? QString() : (half == 0 ? QStringLiteral("午前") : QStringLiteral("午後")),
                   ampmList && layout.hour};
    fields.hour = {layout.hour ? texts.value(3) : QString(), layout.hour};
    fields.minute = {layout.minute ? texts.value(4) : QString(), layout.minute};
    fields.second = {layout.second ? texts.value(5) : QString(), layout.second};
    if (!fields.ampm.shown)
        fields.ampm.text.clear(); // a hidden list holds nothing a user chose

    const TDateEntryCheck check = CheckDateEntry(fields, rules);
    if (!check.ok) {
        fuzzExpect(!check.message.isEmpty(), "a refusal says why");
        return 0;
    }
    if (check.empty)
        return 0;
    fuzzExpect(check.value.isValid(), "a value is valid");
    // A two-digit year names a year of this century only.
    if (rules.twoDigitYears && layout.year && check.value.date().year() / 100 != rules.currentYear / 100)
        return 0;
    const TDateEntryCheck again = CheckDateEntry(typedAgain(fields, check.value, rules.twoDigitYears), rules);
    fuzzExpect(again.ok && !again.empty, "a value typed in again checks");
    fuzzExpect(again.value == check.value, "a value typed in again checks the same");
    return 0;
}
