#pragma once

// Registers the pictures built into the core library (the module icon, the
// forms' images); before the first of them is read. Repeating it is harmless.
void InitResources();
