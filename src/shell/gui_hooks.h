#pragma once

// Gives the lower layers their way onto the screen through their hooks:
// message boxes, the hourglass and the data module's connecting splash, each
// drawn by the widget kit, which itself knows no database. Called once the
// application object exists, before any of them is needed.
void InstallGuiHooks();
