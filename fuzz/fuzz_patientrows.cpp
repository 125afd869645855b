// The rows of a patient CSV file with a column mapping the import window accepts: every
// data row is either taken, with values that pass the checks, or logged with its reason;
// a row too short for a mapped column stops the import with a message.

#include "fuzz/Fuzz.h"

#include "masters/PatientImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Settings: the column of each of the thirteen fields (0: not mapped), then 1 when the
    // first line is a header.
    const FuzzInput input(data, size);
    TPatientMapping mapping{};
    for (int f = 0; f < PatientFieldCount; ++f)
        mapping[f] = input.setting(f, 0, 24);
    for (TPatientField required : {TPatientField::ID, TPatientField::NAME, TPatientField::SEX, TPatientField::BIRTH})
        if (mapping[int(required)] == 0)
            return 0; // the window asks for these first
    const bool header = input.setting(PatientFieldCount, 0, 1) == 1;
    const QStringList lines = input.text().split(u'\n');

    const TPatientRows rows = CheckPatientRows(lines, header, mapping);
    if (!rows.failure.isEmpty())
        return 0;
    const qsizetype dataRows = header ? lines.size() - 1 : lines.size();
    fuzzExpect(rows.accepted.size() + rows.log.size() == dataRows, "every row is taken or logged");
    for (const TKanjaVersion &p : rows.accepted) {
        fuzzExpect(!p.NAME.isEmpty() && p.NAME.toUcs4().size() <= 50, "a taken name fits");
        fuzzExpect(p.SEX == 0 || p.SEX == 1, "a taken sex is 0 or 1");
        fuzzExpect(p.BIRTH.isValid(), "a taken birth date is a date");
    }
    return 0;
}
