/*
 * Puts the program's globals (session, command line, connection, configuration) into a known state
 * around each case.
 */
#include "support/main_window_fixture.h"

#include "config/app_cfg.h"
#include "config/command_line.h"
#include "config/log.h"
#include "db/DM.h"

#include <QFile>

void MainWindowFixture::TearDown() {
    Sessions->End(QString());
    GuiAppFixture::TearDown();
}

void MainWindowFixture::StartCase() {
    Sessions->End(QString());
    Reset();
    SetCommandLine({QStringLiteral("merolan")});
    DM->AppDB->Close();
}

void MainWindowFixture::Configure(quint16 port) {
    // The configuration object is replaced, not refreshed: the new one is built only once the file
    // it reads is written.
    delete GlobalConfig;
    Server.WriteGlobalConfig(GetFamilyConfigDir(), Database, Server.Password, port);
    GlobalConfig = new TGlobalConfig();
}

QString MainWindowFixture::LogText() const {
    QFile f(LogFileName());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
