#pragma once

#include <QDate>
#include <QString>

#include <optional>

class DbConnection;
class DbQuery;
class RecordSet;

// One version of a patient as the patient master stores it. Texts are taken without
// blanks at both ends; an empty kana or optional text is stored as NULL.
struct TKanjaVersion {
    int ID = 0;
    QString KANA;
    QString NAME;
    int SEX = 0; // 0 male, 1 female
    QDate BIRTH; // stored at midnight
    QString POSTCD;
    QString ADR1;
    QString ADR2;
    QString TEL;
    QString KEITAI;
    QString FAX;
    QString MAIL;
    QString BIKO;
};

// Inserts version as the patient's new current row, stamped with userID and the server's
// time. Its RNO is computed by the server inside the INSERT as one above every row of the
// number, retired and deleted rows included, so the history goes on after a deletion.
// SaveVersion is the write of the windows; this alone adds a row. Throws DbError.
void InsertKanjaVersion(DbConnection &connection, const TKanjaVersion &version, const QString &userID);

// What the user searches patients by. Blank texts add no condition.
struct TPatientSearch {
    QString kana;
    QString address; // the first address line
    QString telephone; // fixed or mobile number
    bool useBirth = false;
    QDate birth;
    int sexIndex = 0; // 0 all, 1 male (SEX 0), 2 female (SEX 1)
};

// Puts the search statement on the current, not deleted patient rows into query. Every
// text reaches the server as a bound parameter: '%' + text + '%' for each LIKE, so "%" and
// "_" typed by the user keep their wildcard meaning and a quote is only a character.
void BuildPatientSearch(DbQuery &query, const TPatientSearch &search);

namespace PatientStore {

// The current, not deleted patients that search finds: ID, KANA, NAME, SEX, POSTCD, ADR
// (both address lines), TEL, BIRTH and KEITAI.
RecordSet Search(DbConnection &connection, const TPatientSearch &search);

// The current row of a patient: its number in the history and its values (NULL as empty
// text, a missing birth date as an invalid date).
struct TKanjaCurrent {
    int RNO = 0;
    TKanjaVersion version;
};

// The patient in the current row of a query of the patient master (NULL as empty text, a
// missing birth date as an invalid date).
TKanjaVersion KanjaVersionOf(const DbQuery &q);

// The current row of patient ID; nullopt when the number has none.
std::optional<TKanjaCurrent> ReadCurrent(DbConnection &connection, int ID);

// True when typed differs from the stored version in any kept value: the texts taken
// without blanks at both ends (case counts), the sex or the birth day. The birth is
// compared by its day: a midnight that the local zone skipped (Tokyo's daylight saving of
// 1948-1951) is stored as 01:00 of the same day.
bool VersionDiffers(const TKanjaVersion &stored, const TKanjaVersion &typed);

// Every stored row of the patient master, current, superseded and deleted, by number and
// RNO, with DELNM "○" for a deleted row.
RecordSet History(DbConnection &connection);

// Takes the patient's lock for the rest of the transaction and holds its current row;
// returns that row's RNO, 0 when the patient has no current row.
int LockCurrent(DbConnection &connection, int ID);

// Makes version the patient's current row in one transaction: the current row, which must
// still be the one with seenRNO (0: none), is retired and the new row inserted. Another
// current row by now is refused (WriteRefused).
void SaveVersion(DbConnection &connection, const TKanjaVersion &version, int seenRNO, const QString &userID);

// Deletes the patient: its current row, which must still be the one with seenRNO, is
// marked deleted and retired.
void Delete(DbConnection &connection, int ID, int seenRNO, const QString &userID);

} // namespace PatientStore
