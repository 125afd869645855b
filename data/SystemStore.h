#pragma once

#include <QString>

#include <optional>

class DbConnection;

// Single values of the system table M_SYSTEM.
namespace SystemStore {

// The stored facility name (CODE 20000; NULL as ""), nullopt when the row is missing.
std::optional<QString> FacilityName(DbConnection &connection);

// Creates the facility-name row (CODE 20000) unless it exists, also when another PC
// creates it at the same moment.
void EnsureFacilityNameRow(DbConnection &connection);

// Stores name as the facility name, while the stored one is still seen (NULL counts as
// ""); WriteRefused otherwise. A missing row is created first, as its window's showing
// creates it: that showing may have found the server taking no writes.
void SaveFacilityName(DbConnection &connection, const QString &seen, const QString &name);

// Whether the login window offers the user who logged in last: unless the login setting
// (CODE 40) has NUM1 1; also when the row is missing.
bool OffersLastUser(DbConnection &connection);

// The customer type (CODE 5000, NUM1); 0 when the row is missing.
int ReadCustomerType(DbConnection &connection);

// The stored E-file addend text (CODE 1, STR2); empty when the row or the value is missing.
QString ReadEfileAddend(DbConnection &connection);

// Stores the E-file addend (CODE 1, STR2) as text, creating the row when it is missing,
// while the stored text is still seen (no row and NULL count as ""); WriteRefused
// otherwise.
void SaveEfileAddend(DbConnection &connection, const QString &seen, const QString &addend);

} // namespace SystemStore
