#pragma once

#include "config/app_cfg.h"
#include "store/session_holder.h"
#include "support/memory_fixture.h"

#include <QTemporaryDir>

#include <memory>

// The memory fixture with what a login needs besides the stores: the
// configuration (the last login id, the card reader's name) in a folder of
// the test's own, and the user session over the employees held in memory,
// who are the test plant's people.
class MemoryLoginFixture : public MemoryGuiFixture {
public:
    void SetUp() {
        MemoryGuiFixture::SetUp();
        Config = std::make_unique<TGlobalConfig>(FDir.filePath(QStringLiteral("global.cfg")));
        Sessions = std::make_unique<TSessionHolder>(Employees);
        Reset();
    }
    void TearDown() {
        Sessions.reset();
        Config.reset();
        MemoryGuiFixture::TearDown();
    }
    // Nobody logged in, the test plant's people as loaded, no log rows, no
    // boxes, the database there.
    void Reset() {
        // The hooks go first, so that ending a session left running cannot fail.
        Employees.LoadTestPlant();
        Sessions->End(QString());
        Employees.LoadTestPlant();
        Database.Reachable = true;
        Boxes.clear();
    }

    TModuleContext Context() const {
        TModuleContext c = MemoryGuiFixture::Context();
        c.Config = Config.get();
        c.Session = Sessions.get();
        return c;
    }

    std::unique_ptr<TGlobalConfig> Config;
    std::unique_ptr<TSessionHolder> Sessions;

private:
    QTemporaryDir FDir;
};
