#pragma once

#include <QDate>
#include <QString>

class DbConnection;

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

namespace PatientStore {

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
