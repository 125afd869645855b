#pragma once

#include <QDate>
#include <QString>

#include <optional>

class DbConnection;

// Tables of the nursing-need system that share the schema "OVO2" where it is installed:
// its ward master and its admissions.
namespace NursingNeedStore {

// True when the ward master M_BYOTO exists in the schema.
bool WardMasterExists(DbConnection &connection);

// The name of ward BYOCD; nullopt when the ward master has no such ward.
std::optional<QString> WardName(DbConnection &connection, int BYOCD);

// True when the admissions table holds an admission (NKBN 1) of patient ID, past or present.
bool HasAdmission(DbConnection &connection, int ID);

// True when the admissions table holds an admission (NKBN 1) of patient ID on day: from
// its admission day to its discharge day, both included; without a discharge, every day from the admission on.
bool AdmittedOn(DbConnection &connection, qint64 ID, const QDate &day);

// True when the admissions table D_NTDATA exists in the schema.
bool AdmissionsTableExists(DbConnection &connection);

} // namespace NursingNeedStore
