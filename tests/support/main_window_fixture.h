#pragma once

#include "support/gui_fixture.h"

#include <QString>

// For tests of the whole program window: every case starts logged out, with
// the plain command line and the connection closed, on fresh data.
class MainWindowFixture : public GuiAppFixture {
public:
    void TearDown();
    void StartCase();
    // Writes global.cfg for the test server (port 0: its own port) and reads it.
    void Configure(quint16 port);
    QString LogText() const;
};
