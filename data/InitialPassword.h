#pragma once

#include <QString>

// The password that the setup tool gives the initial administrator "admin", and that every
// login with it must replace before the application opens. A setting, read by both programs:
// key INITPASS of section ADMIN in "prjKovoUpd.ini" of the user's settings folder
// (<application-data folder>/OVO2/), else the same file as delivered with the programs.
namespace InitialPassword {

QString settingsPath();
// The settings file as delivered, carried by the programs.
QString defaultSettingsPath();
QString value();

} // namespace InitialPassword
