/*
 * The result is that of the base setup, run last.
 */
#include "support/gui_fixture.h"

#include "config/app_resources.h"
#include "shell/gui_hooks.h"

bool GuiAppFixture::SetUp(const QString& database, bool loadFixture) {
    InstallGuiHooks();
    InitResources();
    return AppFixture::SetUp(database, loadFixture);
}
