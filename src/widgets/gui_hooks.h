#pragma once

// Gives the lower layers their way onto the screen: message boxes, the
// hourglass and the connecting splash. Called once the application object
// exists, before any of them is needed.
void InstallGuiHooks();
