#pragma once

#include "db/sql_connection.h"

#include <QString>

#include <functional>
#include <memory>

// The data module: the one connection to the application database.
class TfmDM {
public:
    TfmDM();
    ~TfmDM();

    // (Re)connects AppDB from the global configuration, behind the splash
    // unless noSplash. On failure the error box has been shown and AppDB is
    // closed; answers false.
    bool ConnectAppDB(bool noSplash);

    // What the screen shows while a connection is made: created (and already
    // painted) before the work starts, destroyed when it ends. The GUI
    // installs it; without one nothing is shown.
    class TConnectingSplash {
    public:
        virtual ~TConnectingSplash() = default;
    };
    using SplashFactory = std::function<std::unique_ptr<TConnectingSplash>()>;
    static void SetSplashFactory(SplashFactory factory);

    std::unique_ptr<TSQLConnection> AppDB;
    // "computer(client address)" of the open connection; empty while closed.
    QString ClientID;
    // Reads the client address the server sees for the connection; whoever
    // creates the data module gives it the store's reading (this layer keeps
    // no statements of the application's). A connect without it fails.
    std::function<QString(TSQLConnection&)> ReadClientHost;

private:
    void loadDBLibOnNeed();
    void AppDBAfterConnect();
    void AppDBAfterDisconnect();
    void AppDBLog(const QString& kind, const QString& msg);
};

QString GetLocalComputerName();
