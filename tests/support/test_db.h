#pragma once

#include "db/sql_connection.h"

#include <QString>

#include <memory>

// The private test server that the ctest fixture starts. Each test works in
// a database of its own, created afresh.
// The statements of an SQL script as the command-line client splits them:
// by ";" or the delimiter a DELIMITER line sets, outside quotes and comments.
QList<QByteArray> SplitSqlScript(const QByteArray& script);

struct TestServer {
    QString Host;
    quint16 Port = 0;
    QString User;
    QString Password;
    QString SqlDir;
    // On a cluster: the nodes as the program is configured with them
    // ("host:port,…"); Host and Port then name the node the tests' own
    // connections use.
    QString ServerList;

    static TestServer FromEnvironment();
    bool Available() const { return Port != 0; }

    // A connection as root to the given database (none: no default database).
    std::unique_ptr<TSQLConnection> Connect(const QString& database = QString()) const;
    // Gives an unopened connection this server's account and database; a
    // proxyPort points it at a test proxy on the loopback instead.
    void Configure(TSQLConnection& db, const QString& database, quint16 proxyPort = 0) const;
    // Drops and creates the database.
    void RecreateDatabase(const QString& name) const;
    // Drops and creates the database with the application schema, and with
    // the tests' fixture data on request.
    void CreateAppDatabase(const QString& name, bool withFixture = false) const;
    // Runs a file of statements through the mariadb client (DELIMITER blocks allowed).
    void LoadFile(const QString& database, const QString& path) const;
    // Writes global.cfg keys for this server into the family directory.
    void WriteGlobalConfig(const QString& familyDir, const QString& database, const QString& password,
                           quint16 port = 0) const;
};

// Runs one statement on a root connection and answers the first column of
// the first row as text (empty for no rows).
QString ScalarQuery(TSQLConnection& db, const QString& sql);

#define REQUIRE_TEST_SERVER(server)                                                                          \
    do {                                                                                                     \
        if (!(server).Available())                                                                           \
            QFAIL("MEROLAN_TEST_DB_PORT is not set: run the tests through ctest, which starts the test "     \
                  "server");                                                                                 \
    } while (0)
