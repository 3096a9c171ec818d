#pragma once

// Maps the Windows font faces the forms name to installed faces that look
// alike, so the Chinese interface renders properly where those faces are
// missing (Linux, a Windows without Chinese fonts). Where a face exists,
// Qt uses it and never looks at its substitutes.
void InstallFontSubstitutions();
