#pragma once

// The programs hold database passwords in memory: a crash must not write them to a core
// file, and no other process of the user may read the memory or attach to it. Called first
// thing in main(); true when both settings took effect.
bool forbidCoreDumps();
