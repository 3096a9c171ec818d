#include "support/test_db.h"

#include "config/app_cfg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <stdexcept>

TestServer TestServer::FromEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    TestServer s;
    s.Host = env.value(QStringLiteral("MEROLAN_TEST_DB_HOST"), QStringLiteral("127.0.0.1"));
    s.Port = quint16(env.value(QStringLiteral("MEROLAN_TEST_DB_PORT")).toUInt());
    s.User = env.value(QStringLiteral("MEROLAN_TEST_DB_USER"), QStringLiteral("root"));
    s.Password = env.value(QStringLiteral("MEROLAN_TEST_DB_PASSWORD"));
    s.SqlDir = env.value(QStringLiteral("MEROLAN_SQL_DIR"));
    s.ServerList = env.value(QStringLiteral("MEROLAN_TEST_DB_SERVER_LIST"));
    return s;
}

std::unique_ptr<TSQLConnection> TestServer::Connect(const QString& database) const {
    auto db = std::make_unique<TSQLConnection>();
    Configure(*db, database);
    db->Open();
    return db;
}

void TestServer::Configure(TSQLConnection& db, const QString& database, quint16 proxyPort) const {
    db.HostName = proxyPort ? QStringLiteral("127.0.0.1") : ServerList.isEmpty() ? Host : ServerList;
    db.Port = proxyPort ? proxyPort : Port;
    db.UserName = User;
    db.Password = Password;
    db.DatabaseName = database;
}

void TestServer::RecreateDatabase(const QString& name) const {
    auto db = Connect();
    db->ExecuteDirect("DROP DATABASE IF EXISTS `" + name.toUtf8() + "`");
    db->ExecuteDirect("CREATE DATABASE `" + name.toUtf8() + "` CHARACTER SET utf8mb4");
}

void TestServer::CreateAppDatabase(const QString& name, bool withFixture) const {
    RecreateDatabase(name);
    LoadFile(name, SqlDir + QStringLiteral("/schema.sql"));
    if (withFixture)
        LoadFile(name, SqlDir + QStringLiteral("/test_fixture.sql"));
}

void TestServer::LoadFile(const QString& database, const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), Password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("mariadb"),
            {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("-h"), Host,
             QStringLiteral("-P"), QString::number(Port), QStringLiteral("-u"), User, database});
    p.write(f.readAll());
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        throw std::runtime_error(
            ("loading " + path + " failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString());
}

void TestServer::WriteGlobalConfig(const QString& familyDir, const QString& database, const QString& password,
                                   quint16 port) const {
    QDir().mkpath(familyDir);
    QFile::remove(familyDir + QStringLiteral("global.cfg"));
    TGlobalConfig cfg(familyDir + QStringLiteral("global.cfg"));
    cfg.SetValue(QStringLiteral("APPDB.SERVER"), !port && !ServerList.isEmpty() ? ServerList : Host);
    cfg.SetValue(QStringLiteral("APPDB.PORT"), QString::number(port ? port : Port));
    cfg.SetValue(QStringLiteral("APPDB.NAME"), database);
    cfg.SetValue(QStringLiteral("APPDB.USER"), User);
    cfg.SetValue(QStringLiteral("APPDB.PASSWORD"), EncodeConfigText(password, 0x5A));
    cfg.Save();
}

QString ScalarQuery(TSQLConnection& db, const QString& sql) {
    TResultSet rs;
    db.ExecuteDirect(sql.toUtf8(), &rs);
    if (rs.Rows.empty() || rs.Rows[0].empty() || !rs.Rows[0][0])
        return QString();
    return QString::fromUtf8(*rs.Rows[0][0]);
}
