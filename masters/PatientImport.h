#pragma once

#include "data/PatientStore.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

class DbConnection;
class TextFileReader;

// The rows of a patient CSV file, checked and written to the patient master.

// The thirteen patient fields in the order of the mapping lists.
enum class TPatientField { ID, KANA, NAME, SEX, BIRTH, POSTCD, ADR1, ADR2, TEL, KEITAI, FAX, MAIL, BIKO };
constexpr int PatientFieldCount = 13;

// For each field the file's column that holds it, counted from 1; 0 when not mapped.
using TPatientMapping = std::array<int, PatientFieldCount>;

struct TPatientRows {
    QVector<TKanjaVersion> accepted; // in file order
    QStringList log; // one reason per rejected row
    QString failure; // why the check ended early (a row shorter than a mapped column); else empty
};

// Checks the lines of a file one after another, the first one being a header (skipped, not
// counted) when header is true. A data row that fails a check is logged as
// "<row number>件目の..." and left out; a row with fewer fields than a mapped column ends the
// check, and then nothing of the file may be written.
class TPatientRowCheck {
public:
    TPatientRowCheck(bool header, const TPatientMapping &mapping);
    // True when line is an accepted data row, which is then in patient.
    bool check(const QString &line, TKanjaVersion &patient);
    const QStringList &log() const { return m_log; }
    // Why the check ended (the row too short); empty while it goes on.
    const QString &failure() const { return m_failure; }

private:
    bool m_headerPending;
    TPatientMapping m_mapping;
    int m_row = 0;
    QStringList m_fields;
    QStringList m_log;
    QString m_failure;
};

// Reads, checks and writes the lines of file in one transaction (the caller's, when one is
// open), as the import window does; progress is told how many lines are read. False, with
// nothing written, when a row shorter than a mapped column ended the check (check.failure()).
// Throws DbError, and std::runtime_error when the file cannot be read.
bool ImportPatientFile(DbConnection &connection, TextFileReader &file, TPatientRowCheck &check, bool overwrite,
                       const QString &userID, const std::function<void(qint64 linesRead)> &progress);

// Every line of a file checked at once.
TPatientRows CheckPatientRows(const QStringList &lines, bool header, const TPatientMapping &mapping);
