#pragma once

class KovoApplication;

// Settings folder and data source; asks for the data source when none is stored and
// stores the answer. False when the user cancelled, or when the settings file is refused
// (far larger than any settings file) with a message.
bool PrepareDataSource();

// The whole start of the application up to its message loop; returns the exit code.
int RunKovo(KovoApplication &app);
