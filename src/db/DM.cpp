/*
 * Ties the single application connection to the configuration, the client library, the log and the
 * screen. The constructor hangs callbacks on AppDB, so a connect loads the library first and then
 * fills ClientID, whether ConnectAppDB or a later statement opened it; a close empties ClientID
 * again. ReadClientHost must be set before the first connect.
 */
#include "db/DM.h"

#include "config/app_cfg.h"
#include "config/log.h"
#include "base/user_messages.h"
#include "db/mysql_client.h"
#include "platform/computer_name.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <stdexcept>


namespace {
TfmDM::SplashFactory g_splashFactory;
} // namespace

void TfmDM::SetSplashFactory(SplashFactory factory) {
    g_splashFactory = std::move(factory);
}

QString GetLocalComputerName() {
    return Platform::ComputerName();
}

TfmDM::TfmDM() : AppDB(std::make_unique<TSQLConnection>()) {
    AppDB->CharSet = QStringLiteral("utf8");
    AppDB->BeforeConnect = [this] { loadDBLibOnNeed(); };
    AppDB->AfterConnect = [this] { AppDBAfterConnect(); };
    AppDB->AfterDisconnect = [this] { AppDBAfterDisconnect(); };
    AppDB->OnLog = [this](const QString& kind, const QString& msg) { AppDBLog(kind, msg); };
}

TfmDM::~TfmDM() {
    // Closed here because AfterDisconnect clears ClientID, which is destroyed before AppDB and
    // would be gone if AppDB's own destructor closed the connection.
    AppDB->Close(); // the client library stays loaded until the process ends
}

void TfmDM::loadDBLibOnNeed() {
    MySqlClient::EnsureLoaded();
}

void TfmDM::AppDBAfterConnect() {
    // An exception from here leaves through Open(), which closes the new connection and passes the
    // error on.
    if (!ReadClientHost)
        throw std::logic_error("data module without a reading of the client address");
    const QString hostIP = ReadClientHost(*AppDB);
    ClientID = QStringLiteral("%1(%2)").arg(GetLocalComputerName(), hostIP);
    // With several servers configured, which one serves this run matters
    // when one of them is being looked at.
    LogInfo(QStringLiteral("已连接应用数据库：%1").arg(AppDB->ConnectedNode()));
}

void TfmDM::AppDBAfterDisconnect() {
    ClientID.clear();
}

void TfmDM::AppDBLog(const QString& kind, const QString& msg) {
    LogDebugFmt(QStringLiteral("[%s:%s] %s"), AppDB->DatabaseName, kind, msg);
}

bool TfmDM::ConnectAppDB(bool noSplash) {
    auto hourglass = std::make_unique<THourglass>();
    std::unique_ptr<TConnectingSplash> splash;
    if (!noSplash && g_splashFactory)
        splash = g_splashFactory();
    // Started once the splash exists, so the time spent connecting counts towards its minimum
    // display.
    QElapsedTimer t0;
    t0.start();
    QString errorText;
    try {
        // Open() returns at once on a live connection, so without this close the new parameters
        // would not be used.
        if (AppDB->Connected())
            AppDB->Close();
        try {
            TDBParams params;
            GlobalConfig->GetAppDBParams(params);
            AppDB->HostName = params.Server;
            AppDB->Port = params.Port;
            AppDB->DatabaseName = params.DBName;
            AppDB->UserName = params.User;
            AppDB->Password = params.Password;
            AppDB->Timeout = params.Timeout;
            AppDB->Open();
        } catch (const std::exception& e) {
            const auto* ex = dynamic_cast<const Exception*>(&e);
            // The prefix keeps errorText from being empty, which the test below would take for
            // success.
            throw Exception(QStringLiteral("连接应用数据库失败\r\n") +
                            (ex ? ex->Message() : QString::fromUtf8(e.what())));
        }
        // A connect that took 300 ms waits about 200 more; a failure skips the wait.
        if (!noSplash)
            while (t0.elapsed() < 500)
                QThread::msleep(1);
    } catch (const Exception& e) {
        errorText = e.Message();
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
    }
    splash.reset();
    hourglass.reset(); // the error box comes with the normal cursor
    if (!errorText.isEmpty()) {
        MessageBox::ShowError(errorText);
        AppDB->Close();
        return false;
    }
    return true;
}
