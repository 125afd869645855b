#pragma once

#include "KanjaMaster.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

class DbConnection;

// The rows of a patient CSV file, checked and written to the patient master.

// The thirteen patient fields in the order of the mapping lists.
enum class TPatientField { ID, KANA, NAME, SEX, BIRTH, POSTCD, ADR1, ADR2, TEL, KEITAI, FAX, MAIL, BIKO };
constexpr int PatientFieldCount = 13;

// For each field the file's column that holds it, counted from 1; 0 when not mapped.
using TPatientMapping = std::array<int, PatientFieldCount>;

struct TPatientRows {
    QVector<TKanjaVersion> accepted; // in file order
    QStringList log;                 // one reason per rejected row
    QString failure; // why the check ended early (a row shorter than a mapped column); else empty
};

// Checks every data line (the first is a header and skipped when header is true); a row
// that fails a check is logged as "<row number>件目の..." and left out. A line with fewer
// fields than a mapped column ends the check: failure says so, and nothing may be written.
TPatientRows CheckPatientRows(const QStringList &lines, bool header, const TPatientMapping &mapping);

// Writes the accepted rows in one transaction (the caller's, when one is open), each
// under its patient's lock: a new patient, or one with
// only retired or deleted rows, gets a new current row; an existing patient is changed
// only when overwrite is set and a kept value differs, by retiring the current row and
// adding the new version. progress is told how many rows are done after each one.
// Throws DbError.
void WritePatientRows(DbConnection &connection, const QVector<TKanjaVersion> &rows, bool overwrite,
                      const QString &userID, const std::function<void(int done)> &progress = {});
