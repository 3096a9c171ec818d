#pragma once

#include "support/app_fixture.h"

// AppFixture for tests of windows and dialogs: the program's pictures and
// its ways onto the screen (hourglass, splash, boxes) are installed first.
class GuiAppFixture : public AppFixture {
public:
    bool SetUp(const QString& database, bool loadFixture = true);
};
