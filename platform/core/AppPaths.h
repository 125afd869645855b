#pragma once

#include <QString>

// The user's application-data folder ($XDG_CONFIG_HOME, by default ~/.config), without a
// trailing separator.
QString appDataFolder();

// Creates the folder (and its parents) readable by the user only. False on failure.
bool makePrivateFolder(const QString &path);

// A file that comes with the programs, such as the help file: the one beside the program
// (a build tree, or a copy put there by hand) or else the one in the installed data folder
// (<prefix>/share/kovo). Empty when neither exists.
QString programDataFile(const QString &name);
