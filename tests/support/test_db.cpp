/*
 * Takes the test server's address and login from the environment, opens connections with them and
 * fills databases from SQL files. CreateAppDatabase drops and recreates a database, then loads the
 * schema and, if asked, the fixture. LoadFile cuts each file into statements with SplitSqlScript
 * and runs them in order. WriteGlobalConfig writes the same settings to a file in the form the
 * program's configuration reads.
 */
#include "support/test_db.h"

#include "config/app_cfg.h"
#include "db/mysql_client.h"
#include "platform/db_client.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

#include <stdexcept>

TestServer TestServer::FromEnvironment() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Where the program loads the family's copy of the client library, the
    // tests load the one this build was made with (MEROLAN_TEST_DB_CLIENT).
    const QString client = env.value(QStringLiteral("MEROLAN_TEST_DB_CLIENT"));
    if (!client.isEmpty() && Platform::UsesFamilyDBClient())
        MySqlClient::Load(client);
    TestServer s;
    s.Host = env.value(QStringLiteral("MEROLAN_TEST_DB_HOST"), QStringLiteral("127.0.0.1"));
    // An unset or non-numeric port becomes 0.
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
    // A proxy port wins over everything, as the proxy listens on the loopback address. Without
    // one, the server list replaces the single host when it is set.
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

// Text gathers in current until the delimiter turns up outside quotes and comments. For example,
// SELECT ';'; SET @a = 1 gives two statements: the quoted semicolon does not split, and the second
// is added by the flush at the end.
QList<QByteArray> SplitSqlScript(const QByteArray& script) {
    QList<QByteArray> statements;
    QByteArray delimiter = ";", current;
    // Blank pieces, as between two delimiters in a row, yield no statement.
    const auto flush = [&] {
        const QByteArray stmt = current.trimmed();
        if (!stmt.isEmpty())
            statements.append(stmt);
        current.clear();
    };
    char quote = 0;
    for (qsizetype i = 0; i < script.size();) {
        const char c = script[i];
        if (quote) {
            current += c;
            // A backslash takes the next character along, so an escaped quote does not end the
            // string. Inside backticks it is an ordinary character.
            if (c == '\\' && quote != '`' && i + 1 < script.size()) {
                current += script[i + 1];
                i += 2;
                continue;
            }
            // A doubled quote closes the string here and opens it again at the next character,
            // which copies the text unchanged.
            if (c == quote)
                quote = 0;
            ++i;
            continue;
        }
        // A DELIMITER line, where a statement may begin.
        if (current.trimmed().isEmpty() && (i == 0 || script[i - 1] == '\n') &&
            script.mid(i, 10).toUpper() == "DELIMITER ") {
            const qsizetype end = script.indexOf('\n', i);
            // The new delimiter is the rest of the line after the 10 characters matched above. The
            // line itself is not sent, because DELIMITER is a command of the client program and
            // the server does not know it.
            delimiter = script.mid(i + 10, (end < 0 ? script.size() : end) - i - 10).trimmed();
            current.clear();
            i = end < 0 ? script.size() : end + 1;
            continue;
        }
        if ((c == '-' && script.mid(i, 3) == "-- ") || c == '#' || script.mid(i, 3) == "--\n") {
            const qsizetype end = script.indexOf('\n', i);
            i = end < 0 ? script.size() : end + 1;
            // A line break takes the comment's place, so that the words around it do not run
            // together.
            current += '\n';
            continue;
        }
        if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
            // Block comments are copied whole, delimiters included, because MySQL executes those
            // that begin with an exclamation mark. An unclosed one runs to the end of the script.
            const qsizetype end = script.indexOf("*/", i + 2);
            const qsizetype stop = end < 0 ? script.size() : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (script.mid(i, delimiter.size()) == delimiter) {
            flush();
            i += delimiter.size();
            continue;
        }
        if (c == '\'' || c == '"' || c == '`')
            quote = c;
        current += c;
        ++i;
    }
    // The last statement may lack its delimiter.
    flush();
    return statements;
}

void TestServer::LoadFile(const QString& database, const QString& path) const {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + path).toStdString());
    // Through the program's own connection, statement by statement, as the
    // command-line client would send them: no client program is needed, so
    // the Windows build's tests load their databases the same way.
    auto db = Connect(database);
    // One connection serves the whole file, so session settings made by one statement hold for
    // those after it.
    for (const QByteArray& stmt : SplitSqlScript(f.readAll())) {
        try {
            db->ExecuteDirect(stmt);
        } catch (const std::exception& e) {
            throw std::runtime_error(("loading " + path + " failed: ").toStdString() + e.what() + "\n" +
                                     stmt.left(300).toStdString());
        }
    }
}

void TestServer::WriteGlobalConfig(const QString& familyDir, const QString& database, const QString& password,
                                   quint16 port) const {
    // The file name is appended directly, so familyDir must end with a separator.
    QDir().mkpath(familyDir);
    QFile::remove(familyDir + QStringLiteral("global.cfg"));
    TGlobalConfig cfg(familyDir + QStringLiteral("global.cfg"));
    // A given port belongs to a single address, so Host is written then, even when a server list
    // is set.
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
    // No row, no column and an SQL NULL all give a null QString.
    if (rs.Rows.empty() || rs.Rows[0].empty() || !rs.Rows[0][0])
        return QString();
    return QString::fromUtf8(*rs.Rows[0][0]);
}
