#pragma once

#include <QString>

// The user's application-data folder ($XDG_CONFIG_HOME, by default ~/.config), without a
// trailing separator.
QString appDataFolder();

// Creates the folder (and its parents) readable by the user only. False on failure.
bool makePrivateFolder(const QString &path);
