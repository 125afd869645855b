// The date and time entry: whatever stands in its shown fields, reading the value either refuses
// it (a message, no value) or gives a value that, shown again, reads back unchanged.

#include "Fuzz.h"

#include "DbError.h"
#include "JapaneseEra.h"
#include "plDateEdit.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

bool read(TplDateEdit &edit, QDateTime &value)
{
    try {
        value = edit.dateTime();
        return true;
    } catch (const SilentAbort &) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Settings: style, era list, 午前/午後 list, era years shown, 4-digit years, may be empty,
    // the era chosen (-1 none, 0 西暦), the half of the day chosen (-1 none); then one line
    // each for year, month, day, hour, minute and second.
    const FuzzInput input(data, size);
    // One entry serves every input (making one costs more than the reading): it starts empty.
    static TplDateEdit &edit = *new TplDateEdit;
    edit.setEditEmpty();
    edit.setDisplayError(false);
    edit.setEditGengo(input.setting(1, 0, 1) == 1);
    edit.setEditAmpm(input.setting(2, 0, 1) == 1);
    edit.setGengo(input.setting(3, 0, 1) == 1);
    edit.setYeardigit(input.setting(4, 0, 1) == 1 ? TplDateEdit::yddigit4 : TplDateEdit::yddigit2);
    edit.setCanEmpty(input.setting(5, 0, 1) == 1);
    edit.setEditStyle(TplDateEdit::TplDateEditStyle(input.setting(0, 0, TplDateEdit::desHour)));
    edit.gengoCombo()->setCurrentIndex(input.setting(6, -1, int(JapaneseEra::eras().size())));
    edit.ampmCombo()->setCurrentIndex(input.setting(7, -1, 1));
    const QStringList texts = input.text().split(u'\n');
    QLineEdit *fields[] = {edit.yearEdit(), edit.monthEdit(), edit.dayEdit(),
                           edit.hourEdit(), edit.minuteEdit(), edit.secondEdit()};
    for (int i = 0; i < 6; ++i)
        if (!fields[i]->isHidden()) // what a user can type into
            fields[i]->setText(texts.value(i));

    QDateTime value;
    if (!read(edit, value))
        return 0;
    fuzzExpect(value.isValid(), "a value read is valid");
    // A two-digit year shows a year of another century as one of this century.
    const bool sameCentury = value.date().year() / 100 == QDate::currentDate().year() / 100;
    if (edit.yeardigit() == TplDateEdit::yddigit2 && !edit.yearEdit()->isHidden() && !sameCentury)
        return 0;
    edit.setDateTime(value);
    QDateTime again;
    fuzzExpect(read(edit, again), "a value shown again reads");
    fuzzExpect(again == value, "a value shown again reads the same");
    return 0;
}
