#pragma once

#include <QDate>
#include <QString>

class DbConnection;
class DbQuery;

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
// The caller retires the previous current row first, in the same transaction.
// Throws DbError.
void InsertKanjaVersion(DbConnection &connection, const TKanjaVersion &version, const QString &userID);

// True when the current row of current (a SELECT * of the patient master) differs from
// version in any kept value: the texts (NULL equal to empty, case counts), the sex or the
// birth day. The birth is compared by its day: a midnight that the local zone skipped
// (Tokyo's daylight saving of 1948-1951) is stored as 01:00 of the same day.
bool KanjaVersionDiffers(const DbQuery &current, const TKanjaVersion &version);
