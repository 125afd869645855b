#pragma once

#include <QString>

#include <functional>

// Why a write found its rows no longer as the user saw them: another PC changed them since
// they were shown. A store refuses such a write by throwing WriteRefused, so that the write
// rolls back (an enclosing transaction with it) and the window stays as it was. The words the
// user reads are the windows' own: they give them once at program start.
enum class TWriteRefusal {
    ChangedElsewhere, // the row was changed
    Deleted, // the row (a case, a patient's current row, a record) was deleted
    CaseDeletedForRecords, // a record's case was deleted
    CaseEnded, // the case was ended
    AlreadyDeleted, // a delete found its row deleted already
};

// The windows' words for each reason; until they are given, a refusal carries the reason's
// number in plain words.
void SetWriteRefusalWords(std::function<QString(TWriteRefusal)> words);

// Throws WriteRefused with the windows' words for reason.
[[noreturn]] void RefuseWrite(TWriteRefusal reason);
// Throws WriteRefused with a window's own text.
[[noreturn]] void RefuseWrite(const QString &text);
