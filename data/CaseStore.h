#pragma once

#include "platform/core/RecordSet.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class DbConnection;
class DbQuery;

// A restraint case as the case entry writes it. An hour of -1 is none; ENDDATE is none when
// no end is planned.
struct TCaseEntry {
    int KNO = 0; // 0: a new case
    qint64 ID = 0;
    QDate DTE;
    QString RIYU;
    QString HOHO;
    QString KDTM;
    QString TOKKI;
    QDate STRDATE;
    int STRTIME = -1;
    std::optional<QDate> ENDDATE;
    int ENDTIME = -1;
    QString SNAME;
    QString DNAME;
    QString BIKO;
};

// A stored case as the windows show it, with the patient's current NAME (empty when the
// patient has no current row). An hour of -1 is none (a NULL hour too); ENDDATE is none
// when no end is planned, ENDDTM while the case is open.
struct TCaseRecord {
    int KNO = 0;
    qint64 ID = 0;
    QString NAME;
    QDate DTE;
    QString RIYU;
    QString HOHO;
    QString KDTM;
    QString TOKKI;
    QDate STRDATE;
    int STRTIME = -1;
    std::optional<QDate> ENDDATE;
    int ENDTIME = -1;
    QString SNAME;
    QString DNAME;
    std::optional<QDateTime> ENDDTM; // wall clock
    int PRNKBN = 0; // 1: explained
    QString BIKO;
    int DELKBN = 0;
};

// Another case of the same patient that a case may not stand beside: a rule that refuses a
// write, returned to the window, which says why.
struct [[nodiscard]] TCaseConflict {
    enum class Rule { None, OpenCase, Overlap };
    Rule rule = Rule::None; // OpenCase: that case is not ended; Overlap: the periods share an hour
    int KNO = 0;
    explicit operator bool() const { return rule != Rule::None; }
};

// What a save did: the case's number, written, or its conflict, and nothing written.
struct [[nodiscard]] TCaseSave {
    int KNO = 0;
    TCaseConflict conflict;
};

// The filters of the list of cases.
struct TCaseListFilter {
    QDate from; // registration day DTE, both ends included
    QDate to;
    bool openOnly = false; // only cases not ended
    bool withDeleted = false; // deleted cases too
    qint64 ID = 0; // one patient's cases; 0 for all
};

namespace CaseStore {

// Case KNO whatever its state; nullopt when there is no such case.
std::optional<TCaseRecord> ReadCase(DbConnection &connection, int KNO);

// The list of cases: every column of the case, the planned and the actual end as
// "YYYY/MM/DD" (empty for none: ENDDATE_D, ENDDTM_D), the patient's current NAME and
// KANA and the explained mark PRNKBNN "〇"; the latest registration first.
void BuildList(DbQuery &query, const TCaseListFilter &filter);
RecordSet ReadList(DbConnection &connection, const TCaseListFilter &filter);

// The first conflict of entry with the patient's other live cases, not counting entry
// itself: an open case of the patient, else a case whose period shares an hour with entry's
// whole planned period. Periods are compared to the hour, both ends included: from the start
// (no hour: midnight) to the end of an ended case, else to the planned end (no hour: the
// whole day), else to the end of 2100.
TCaseConflict FindConflict(DbConnection &connection, const TCaseEntry &entry);

// Saves entry in one transaction, holding the patient's lock while the conflict rules are
// checked again. A new case gets the next case number, which is returned; a changed case
// is written only while it is still open, not explained and not deleted (else a
// WriteRefused says which), and its exclusion days outside the new period go. When a
// conflict is found nothing is written and it is returned with the case's number as given.
// INSID, the login user, is a saved case's writer (the server stamps its own user anyway).
TCaseSave Save(DbConnection &connection, const TCaseEntry &entry, const QString &INSID);

// Ends an open, not deleted case at ENDDTM (to the minute) and removes its exclusion days
// after the end day, in one transaction. WriteRefused when the case is ended or deleted.
// Under the patient's lock, a case whose period the ended period would share an hour with is
// returned as an Overlap conflict and nothing is written.
TCaseConflict End(DbConnection &connection, int KNO, const QDateTime &ENDDTM);

// Takes the end back: the case is open again. WriteRefused when the case is no longer
// ended or is deleted. Under the patient's lock the rules of the case entry are checked for
// the case's planned period (FindConflict): an open case of the patient, or a case whose
// period shares an hour with it, is returned as the conflict and nothing is written.
TCaseConflict CancelEnd(DbConnection &connection, int KNO);

// Marks an open, not deleted case as explained (1) or not (0).
void SetExplained(DbConnection &connection, int KNO, int PRNKBN);

// Deletes a case logically; WriteRefused when it is deleted already.
void Delete(DbConnection &connection, int KNO);

} // namespace CaseStore
