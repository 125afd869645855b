#pragma once

#include "ui/WindowOpeners.h"

// Points every entry of the window table at its window; the program calls it once at start.
void FillWindowOpeners();
