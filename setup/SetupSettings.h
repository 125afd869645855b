#pragma once

#include <QString>

// What the setup tool reads from the settings folder of the user (never writes):
//
// - "ovo2.ini", the application's settings file: the data source name, key SOURCE of
//   section OVODB, offered in the data source field.
// - "prjKovoUpd.ini", the tool's own settings file, written by the administrator when
//   wanted:
//       [ADMIN]
//       INITPASS=<password>
//       [DB]
//       APPROLE=<database user>
//   the password that the initial administrator "admin" gets when the tool creates that
//   user. Missing file, key or an empty value: the value of the same file as delivered
//   with the tool (data/resources/prjKovoUpd.ini, documented in the README). The server
//   keeps it only as its login's verifier; the first user must change it after logging in,
//   and can do nothing else before. APPROLE is the database user that the ward PCs shared in
//   older versions, which the tool offers to retire (delivered: "kovo").
namespace SetupSettings {

// <application-data folder>/OVO2/
QString settingsFolder();
// The application's data source name; empty when the folder, file or key is missing.
QString dataSourceName();
QString toolSettingsPath();
// The tool's settings file as delivered, carried by the program.
QString defaultToolSettingsPath();
QString initialPassword();
// The ward PCs' former shared database user (key APPROLE, the name older files use).
QString formerWardRole();

} // namespace SetupSettings
