#pragma once

// Maps the Windows font faces the forms name to installed faces that look
// alike, so the Chinese interface renders properly elsewhere.
void InstallFontSubstitutions();
