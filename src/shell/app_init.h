#pragma once

#include "config/app_resources.h"

// Module-level parts of the program, brought up and torn down in a fixed
// order around the main window.
void InitModule();
void FinalizeModule();
