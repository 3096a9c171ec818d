#pragma once

#include "db/DM.h"
#include "store/store_interfaces.h"

// The data module's connection as the login asks of it.
class TServerAppDatabase : public IAppDatabase {
public:
    explicit TServerAppDatabase(TfmDM& dm) : FDM(dm) {}
    bool EnsureConnected(bool noSplash) const override {
        return FDM.AppDB->Connected() || FDM.ConnectAppDB(noSplash);
    }
    QString ClientID() const override { return FDM.ClientID; }

private:
    TfmDM& FDM;
};
