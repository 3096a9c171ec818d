/*
 * Tests employee loading, role lists, privilege checks, passwords, the operation log and the login
 * session against a real database. The code under test works on the fixture's application
 * connection, while F.Observer() changes or checks rows from the outside. The current session is
 * global state, so it is ended before each test, and tests that count log rows depend on starting
 * with an empty log, which is why those that write to it finish with F.Reset().
 */
#include "db/DM.h"
#include "db/trans_query.h"
#include "support/app_fixture.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QTest>

class tst_employees_sessions : public QObject {
    Q_OBJECT
    AppFixture F;
    // Looked up on each call, since the fixture's DM is used only after SetUp has run.
    TSQLConnection* db() { return F.DM->AppDB.get(); }

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_users")), qPrintable(F.Error)); }
    void cleanupTestCase() {
        // Comes before TearDown because ending an open session writes a log row, which needs the
        // database.
        EndSession(QString());
        F.TearDown();
    }
    // A test that fails midway returns early and may leave its session open; this ends it so the
    // next test starts without one.
    void init() { EndSession(QString()); }

    void loadByLoginIdAndCard() {
        TOrgEmployee e(db());
        QVERIFY(e.LoadByLoginID(QStringLiteral("user1")));
        QCOMPARE(e.emp_id, 3);
        QCOMPARE(e.login_passwd, QStringLiteral("pw1"));
        QCOMPARE(e.card_no, QStringLiteral("1111"));
        QCOMPARE(e.DisplayName(), QStringLiteral("user1(") + e.emp_name + ')');
        QVERIFY(!e.left_flag && !e.login_forbidden);
        TOrgEmployee c(db());
        // The card lookup also finds an employee who has left; left_flag is for the caller to
        // check.
        QVERIFY(c.LoadByCardNo(QStringLiteral("2222")));
        QCOMPARE(c.login_id, QStringLiteral("left1"));
        QVERIFY(c.left_flag);
    }

    // A load that finds nothing changes only Found.
    void failedLoadKeepsFields() {
        TOrgEmployee e(db(), QStringLiteral("user1"));
        QVERIFY(e.Found);
        QVERIFY(!e.LoadByLoginID(QStringLiteral("nobody")));
        QVERIFY(!e.Found);
        // The fields still describe user1 from the earlier load, so callers must look at Found or
        // the return value, not at the fields, to learn whether a load succeeded.
        QCOMPARE(e.login_id, QStringLiteral("user1"));
        QCOMPARE(e.emp_id, 3);
        QVERIFY(!e.LoadByCardNo(QStringLiteral("9999")));
        QCOMPARE(e.card_no, QStringLiteral("1111"));
    }

    void roles() {
        // Eleven roles are one more than the capacity of 10 seen on the small list below, so the
        // list has to grow, here to 20, without losing an id.
        TOrgEmployee e(db(), QStringLiteral("roles11"));
        QCOMPARE(e.StoredRoleIDs.Count, 11);
        QCOMPARE(e.StoredRoleIDs.Capacity, 20);
        QCOMPARE(e.RoleIDs.Count, 11);
        QCOMPARE(e.RoleIDs.Owner, &e);
        for (int id = 1; id <= 11; ++id)
            QVERIFY(e.RoleIDs.IndexOf(id) >= 0);
        TRoleIDs r(&e);
        r.Add(5);
        r.Add(7);
        // The second 5 is ignored: the list stays 5, 7, so Count is 2 and 7 sits at index 1.
        r.Add(5);
        QCOMPARE(r.Count, 2);
        QCOMPARE(r.IndexOf(7), 1);
        QCOMPARE(r.IndexOf(8), -1);
        r.Clear();
        QCOMPARE(r.Count, 0);
        // Clear empties the list but the capacity reads 10, not 0.
        QCOMPARE(r.Capacity, 10);
    }

    void privileges_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("has");
        QTest::newRow("role grants") << "user1" << true;
        QTest::newRow("no grant") << "user2" << false;
        QTest::newRow("other department only") << "deptonly" << false;
        QTest::newRow("Admin in other case is ordinary") << "Admin" << false;
        QTest::newRow("unknown login") << "nobody" << false;
    }
    void privileges() {
        QFETCH(QString, login);
        QFETCH(bool, has);
        TOrgEmployee e(db());
        // Only the login id is set and nothing is loaded, so the check has to work from that id
        // alone; an unknown one gives false rather than an error.
        e.login_id = login;
        QCOMPARE(e.HasPrivilege(ModulePrivilegeID), has);
    }

    // "admin" needs no statement: it holds even with the database unreachable.
    void adminAsksNothing() {
        TSQLConnection dead;
        dead.HostName = QStringLiteral("127.0.0.1");
        // Nothing is expected to listen on port 1, so any statement sent over this connection
        // fails.
        dead.Port = 1;
        TOrgEmployee e(&dead);
        e.login_id = QStringLiteral("admin");
        QVERIFY(e.IsAdmin());
        QVERIFY(e.HasPrivilege(12345));
        e.login_id = QStringLiteral("ADMIN");
        QVERIFY(!e.IsAdmin());
        // The name is compared with case, so "ADMIN" takes the ordinary path, reaches for the
        // database and throws. This also proves that the connection above really is dead.
        QVERIFY_THROWS_EXCEPTION(ESQLDatabaseError, e.HasPrivilege(12345));
    }

    // Privileges are asked anew on every call, never cached.
    void privilegeNotCached() {
        TOrgEmployee e(db(), QStringLiteral("user1"));
        QVERIFY(e.HasPrivilege(ModulePrivilegeID));
        // Employee 3 is user1. The row goes away through the other connection while e stays
        // loaded, so the second answer can only change if the database is asked again.
        F.Observer()->ExecuteDirect("delete from org_employee_role_map where emp_id=3");
        QVERIFY(!e.HasPrivilege(ModulePrivilegeID));
        F.Reset();
    }

    void setPassword_data() {
        QTest::addColumn<QString>("password");
        // The quotes and the trailing backslash would break or alter a statement that pasted the
        // password in unescaped.
        QTest::newRow("plain") << "n3w 'pw'\\";
        QTest::newRow("empty") << "";
    }
    void setPassword() {
        QFETCH(QString, password);
        TOrgEmployee e(db(), QStringLiteral("user2"));
        e.SetPassword(password);
        QCOMPARE(e.login_passwd, password);
        QCOMPARE(ScalarQuery(*F.Observer(),
                             QStringLiteral("select login_passwd from org_employees where emp_id=4")),
                 password);
        // QString compares null and empty as equal, so the check above could miss a NULL; an empty
        // password has to be stored as an empty string.
        QCOMPARE(ScalarQuery(*F.Observer(),
                             QStringLiteral("select count(*) from org_employees where login_passwd is null")),
                 QStringLiteral("0"));
    }

    void passwordComparison_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "pw1"
                              << "pw1" << true;
        QTest::newRow("case counts") << "PW1"
                                     << "pw1" << false;
        // The trailing blank matters here, whereas SQL comparisons under many collations ignore
        // it.
        QTest::newRow("blank counts") << "pw1 "
                                      << "pw1" << false;
        QTest::newRow("both empty") << ""
                                    << "" << true;
        QTest::newRow("prefix") << "pw"
                                << "pw1" << false;
        QTest::newRow("unicode") << "密码"
                                 << "密码" << true;
    }
    void passwordComparison() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, equal);
        QCOMPARE(PasswordsEqual(typed, stored), equal);
    }

    void addOpLogNullDescription() {
        const qint64 a = AddOpLog(F.DM->AppDB.get(), nullptr, QStringLiteral("x"), QStringLiteral("c"),
                                  QStringLiteral("登录失败"), QStringLiteral("why"));
        const qint64 b = AddOpLog(F.DM->AppDB.get(), nullptr, QStringLiteral("y"), QStringLiteral("c"),
                                  QStringLiteral("登录失败"), QString());
        // The returned ids are consecutive, one for each row written.
        QCOMPARE(b, a + 1);
        const auto rows = F.OpLog();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].Desc, QStringLiteral("why"));
        QVERIFY(!rows[0].DescNull);
        // A null QString is stored as SQL NULL, not as an empty text.
        QVERIFY(rows[1].DescNull);
        F.Reset();
    }

    // The start row and the last-login stamp commit together and agree.
    void sessionStartAndReplace() {
        StartSession(db(), QStringLiteral("user1"));
        QVERIFY(CurrentSession);
        QCOMPARE(CurrentSession->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
        QVERIFY(CurrentSession->StartTime > 40000);
        auto obs = F.Observer();
        // The join matches only when the employee's stamp and the log row carry the same time and
        // client, so a count of 1 shows that both were written with identical values.
        QCOMPARE(ScalarQuery(
                     *obs, QStringLiteral("select count(*) from op_log L join org_employees E on "
                                          "E.last_login_time=L.op_time and E.last_login_client=L.client "
                                          "where E.emp_id=3 and L.op_type='登录成功' and L.op_desc is null")),
                 QStringLiteral("1"));
        StartSession(db(), QStringLiteral("user2"));
        const auto rows = F.OpLog();
        // Starting user2 while user1 is logged in gives three rows: user1's login, user1's logout,
        // then user2's login. The logout is logged under the user who leaves.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].Type, QStringLiteral("登录注销"));
        QVERIFY(rows[1].Operator.startsWith(QStringLiteral("user1(")));
        QVERIFY(rows[1].DescNull);
        QCOMPARE(rows[2].Type, QStringLiteral("登录成功"));
        QVERIFY(rows[2].Operator.startsWith(QStringLiteral("user2(")));
        EndSession(QStringLiteral("用户注销登录"));
        QVERIFY(!CurrentSession);
        QCOMPARE(F.OpLog().last().Desc, QStringLiteral("用户注销登录"));
        EndSession(QStringLiteral("again")); // no session: nothing written
        // Three rows plus the one logout make 4; the second EndSession adds none.
        QCOMPARE(F.OpLog().size(), 4);
        F.Reset();
    }

    // An unknown login id still yields a session with an empty display name.
    void sessionOfUnknownLogin() {
        StartSession(db(), QStringLiteral("ghost"));
        QVERIFY(!CurrentSession->Employee->Found);
        // The operator text has the form login(name). The load found nobody, so both parts are
        // empty and only the brackets remain.
        QCOMPARE(F.OpLog().last().Operator, QStringLiteral("()"));
        EndSession(QString());
        F.Reset();
    }
};

QTEST_MAIN(tst_employees_sessions)
#include "tst_employees_sessions.moc"
