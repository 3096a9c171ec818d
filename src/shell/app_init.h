#pragma once

// Module-level parts of the program, brought up and torn down in a fixed
// order around the main window.
void InitModule();
// Registers the pictures built into the library; before any window.
void InitResources();
void FinalizeModule();
