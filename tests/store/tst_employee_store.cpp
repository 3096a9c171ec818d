/*
 * Runs the employee store against a real database and checks what comes back, both in the loaded
 * employee object and in the rows a second connection sees. Lookups and privilege checks lead up
 * to the session holder, which takes a loaded employee and writes login and logout rows to op_log.
 * All tests share one fixture database. The tests that count op_log rows expect that table to be
 * empty when they begin, so a test that adds log rows ends by resetting the fixture.
 */
#include "db/DM.h"
#include "db/trans_query.h"
#include "store/employee_store.h"
#include "store/session_holder.h"
#include "support/app_fixture.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QTest>

// Each statement family of the employee store once, against the real server.
class tst_employee_store : public QObject {
    Q_OBJECT
    AppFixture F;
    TSQLConnection* db() { return F.DM->AppDB.get(); }
    // Each call builds a new store, so no state in a store object passes from one statement to the
    // next; what lasts is in the employee object or the database.
    TEmployeeStore store() { return TEmployeeStore(db()); }

private slots:
    // If this check fails, Qt Test runs none of the test functions, so they may rely on F.DM being
    // there.
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_users")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }

    void loadByLoginIdAndCard() {
        TOrgEmployee e;
        QVERIFY(store().LoadByLoginID(e, QStringLiteral("user1")));
        QVERIFY(e.Found);
        QCOMPARE(e.emp_id, 3);
        QCOMPARE(e.login_passwd, QStringLiteral("pw1"));
        QCOMPARE(e.card_no, QStringLiteral("1111"));
        QCOMPARE(e.DisplayName(), QStringLiteral("user1(") + e.emp_name + ')');
        // With an empty name the comparison above would pass on a bare "user1()".
        QVERIFY(!e.emp_name.isEmpty());
        QVERIFY(!e.left_flag && !e.login_forbidden);
        TOrgEmployee c;
        // A person who has left is still found by card. The load only reports left_flag, and
        // refusing the person is up to the caller.
        QVERIFY(store().LoadByCardNo(c, QStringLiteral("2222")));
        QCOMPARE(c.login_id, QStringLiteral("left1"));
        QVERIFY(c.left_flag);
    }

    // A load that finds nothing changes only Found.
    void failedLoadKeepsFields() {
        TOrgEmployee e;
        QVERIFY(store().LoadByLoginID(e, QStringLiteral("user1")));
        // The same object is loaded again on purpose: after a miss it still holds user1's data, so
        // a caller must look at the result or Found before using any field.
        QVERIFY(!store().LoadByLoginID(e, QStringLiteral("nobody")));
        QVERIFY(!e.Found);
        QCOMPARE(e.login_id, QStringLiteral("user1"));
        QCOMPARE(e.emp_id, 3);
        QVERIFY(!store().LoadByCardNo(e, QStringLiteral("9999")));
        QCOMPARE(e.card_no, QStringLiteral("1111"));
    }

    // A login id or card number is matched exactly, case and leading blanks
    // included; trailing blanks are padded away by the columns' collation.
    void lookupMatchesExactly_data() {
        QTest::addColumn<bool>("byCard");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("empID"); // 0: not found
        QTest::newRow("lower-case admin") << false << "admin" << 1;
        // Both spellings exist as separate rows, so a match that ignored case could return
        // employee 1 for 2.
        QTest::newRow("capitalised Admin is another person") << false << "Admin" << 2;
        QTest::newRow("other case") << false << "USER1" << 0;
        QTest::newRow("leading blank") << false << " user1" << 0;
        QTest::newRow("trailing blank") << false << "user1 " << 3;
        QTest::newRow("card") << true << "3333" << 10;
        QTest::newRow("card, trailing blank") << true << "1111 " << 3;
        QTest::newRow("card, prefix") << true << "111" << 0;
        QTest::newRow("empty login id is no NULL") << false << "" << 0;
    }
    void lookupMatchesExactly() {
        QFETCH(bool, byCard);
        QFETCH(QString, key);
        QFETCH(int, empID);
        TOrgEmployee e;
        const bool found = byCard ? store().LoadByCardNo(e, key) : store().LoadByLoginID(e, key);
        QCOMPARE(found, empID != 0);
        // This holds for misses too: e is new, its emp_id starts at 0, and a failed load leaves it
        // there.
        QCOMPARE(e.emp_id, empID);
    }

    // Eleven distinct roles, one of them listed twice in the map.
    void roles() {
        TOrgEmployee e;
        QVERIFY(store().LoadByLoginID(e, QStringLiteral("roles11")));
        QCOMPARE(e.StoredRoleIDs.Count, 11);
        QCOMPARE(e.StoredRoleIDs.Capacity, 20);
        QCOMPARE(e.RoleIDs.Count, 11);
        // The list must point back to this very object, not to a temporary the load might have
        // filled.
        QCOMPARE(e.RoleIDs.Owner, &e);
        // The order of the ids is left open. Finding 1 to 11 in a list of exactly 11 proves there
        // are no others.
        for (int id = 1; id <= 11; ++id)
            QVERIFY(e.RoleIDs.IndexOf(id) >= 0);
    }

    void privileges_data() {
        QTest::addColumn<QString>("login");
        // A company-wide grant also answers for a department, as user1 with 5 shows. A grant for
        // department 2 does not answer for 0, as deptonly shows.
        QTest::addColumn<int>("dept");
        QTest::addColumn<bool>("has");
        QTest::newRow("role grants") << "user1" << 0 << true;
        QTest::newRow("company-wide grant in a department") << "user1" << 5 << true;
        QTest::newRow("no grant") << "user2" << 0 << false;
        QTest::newRow("other department only") << "deptonly" << 0 << false;
        QTest::newRow("in its department") << "deptonly" << 2 << true;
        QTest::newRow("Admin in other case is ordinary") << "Admin" << 0 << false;
        QTest::newRow("unknown login") << "nobody" << 0 << false;
        QTest::newRow("left: none") << "left1" << 0 << false;
        // The privilege check takes no notice of login_forbidden, so barring such a person has to
        // happen at login.
        QTest::newRow("forbidden still holds it") << "forbid1" << 0 << true;
    }
    void privileges() {
        QFETCH(QString, login);
        QFETCH(int, dept);
        QFETCH(bool, has);
        TOrgEmployee e;
        // Only login_id is set and nothing is loaded, so the answer must come from the database by
        // login id, including whether the person has left.
        e.login_id = login;
        // The department comes before the privilege id here, while the two-argument form takes the
        // privilege id second. Both are integers, so a swap would compile.
        QCOMPARE(store().HasPrivilege(e, dept, ModulePrivilegeID), has);
    }

    // "admin" needs no statement: it holds even with the database unreachable.
    void adminAsksNothing() {
        TSQLConnection dead;
        dead.HostName = QStringLiteral("127.0.0.1");
        dead.Port = 1;
        const TEmployeeStore unreachable(&dead);
        TOrgEmployee e;
        e.login_id = QStringLiteral("admin");
        QVERIFY(e.IsAdmin());
        QVERIFY(unreachable.HasPrivilege(e, 12345));
        e.login_id = QStringLiteral("ADMIN");
        QVERIFY(!e.IsAdmin());
        // The same call with another spelling does reach for the connection and throws. This shows
        // that the answer for "admin" came without it, and that a database failure is not reported
        // as a missing privilege.
        QVERIFY_THROWS_EXCEPTION(ESQLDatabaseError, unreachable.HasPrivilege(e, 12345));
    }

    // Privileges are asked anew on every call, never cached.
    void privilegeNotCached() {
        TOrgEmployee e;
        QVERIFY(store().LoadByLoginID(e, QStringLiteral("user1")));
        QVERIFY(store().HasPrivilege(e, ModulePrivilegeID));
        // The rows go away through another connection while e keeps its loaded RoleIDs. The next
        // answer turns false only if the check reads the map again instead of trusting that list.
        F.Observer()->ExecuteDirect("delete from org_employee_role_map where emp_id=3");
        QVERIFY(!store().HasPrivilege(e, ModulePrivilegeID));
        F.Reset();
    }

    void setPassword_data() {
        QTest::addColumn<QString>("password");
        // The quotes and the backslash would end or alter the SQL literal if they were not
        // escaped.
        QTest::newRow("plain") << "n3w 'pw'\\";
        QTest::newRow("empty") << "";
    }
    void setPassword() {
        QFETCH(QString, password);
        TOrgEmployee e;
        QVERIFY(store().LoadByLoginID(e, QStringLiteral("user2")));
        store().SetPassword(e, password);
        // The object in memory must follow the row, so no reload is needed after a change.
        QCOMPARE(e.login_passwd, password);
        QCOMPARE(ScalarQuery(*F.Observer(),
                             QStringLiteral("select login_passwd from org_employees where emp_id=4")),
                 password);
        // A null QString equals an empty one, so the comparison above can't tell NULL from an
        // empty password; this count can.
        QCOMPARE(ScalarQuery(*F.Observer(),
                             QStringLiteral("select count(*) from org_employees where login_passwd is null")),
                 QStringLiteral("0"));
    }

    void addOpLogNullDescription() {
        const qint64 a = store().AddOpLog(
            {QStringLiteral("x"), QStringLiteral("c"), QStringLiteral("登录失败"), QStringLiteral("why")});
        // A null QString as description has to arrive as SQL NULL, which DescNull checks below.
        const qint64 b = store().AddOpLog(
            {QStringLiteral("y"), QStringLiteral("c"), QStringLiteral("登录失败"), QString()});
        // The ids are the rows' own (a cluster's node steps them by more than one).
        QVERIFY(b > a);
        QCOMPARE(F.Scalar(QStringLiteral("select log_id from op_log where operator='x'")),
                 QString::number(a));
        QCOMPARE(F.Scalar(QStringLiteral("select log_id from op_log where operator='y'")),
                 QString::number(b));
        const auto rows = F.OpLog();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].Operator, QStringLiteral("x"));
        QCOMPARE(rows[0].Client, QStringLiteral("c"));
        QCOMPARE(rows[0].Type, QStringLiteral("登录失败"));
        QCOMPARE(rows[0].Desc, QStringLiteral("why"));
        QVERIFY(!rows[0].DescNull);
        QVERIFY(rows[1].DescNull);
        F.Reset();
    }

    // The start row and the last-login stamp commit together and agree; a
    // new start ends the running session first.
    void sessionStartAndReplace() {
        TSessionHolder sessions(*F.Employees);
        // The holder takes ownership of the employee, so each start needs a newly loaded one.
        auto person = [this](const char* login) {
            auto e = std::make_unique<TOrgEmployee>();
            store().LoadByLoginID(*e, QLatin1String(login));
            return e;
        };
        sessions.Start(person("user1"));
        QVERIFY(sessions.Current());
        QCOMPARE(sessions.LoginID(), QStringLiteral("user1"));
        QCOMPARE(sessions.Current()->ClientID, GetLocalComputerName() + QStringLiteral("(127.0.0.1)"));
        QVERIFY(sessions.Current()->StartTime > 40000);
        auto obs = F.Observer();
        // The join finds its one row only if the stamp and the log row carry the same time and
        // client; times taken separately could differ by a second.
        QCOMPARE(ScalarQuery(
                     *obs, QStringLiteral("select count(*) from op_log L join org_employees E on "
                                          "E.last_login_time=L.op_time and E.last_login_client=L.client "
                                          "where E.emp_id=3 and L.op_type='登录成功' and L.op_desc is null")),
                 QStringLiteral("1"));
        sessions.Start(person("user2"));
        const auto rows = F.OpLog();
        // Row 0 is user1's login, row 1 the logout that the second start wrote for user1, and row
        // 2 user2's login.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1].Type, QStringLiteral("登录注销"));
        QVERIFY(rows[1].Operator.startsWith(QStringLiteral("user1(")));
        QVERIFY(rows[1].DescNull);
        QCOMPARE(rows[2].Type, QStringLiteral("登录成功"));
        QVERIFY(rows[2].Operator.startsWith(QStringLiteral("user2(")));
        // A reason given to End becomes the description, unlike the NULL left when a new start
        // replaces the session.
        sessions.End(QStringLiteral("用户注销登录"));
        QVERIFY(!sessions.Current());
        QVERIFY(sessions.LoginID().isEmpty());
        QCOMPARE(F.OpLog().last().Desc, QStringLiteral("用户注销登录"));
        sessions.End(QStringLiteral("again")); // no session: nothing written
        QCOMPARE(F.OpLog().size(), 4);
        F.Reset();
    }

    // A person without a row still yields a session, with an empty display name.
    void sessionOfUnknownLogin() {
        {
            // The inner block makes the holder's destructor run before the log is read below.
            TSessionHolder sessions(*F.Employees);
            auto ghost = std::make_unique<TOrgEmployee>();
            QVERIFY(!store().LoadByLoginID(*ghost, QStringLiteral("ghost")));
            sessions.Start(std::move(ghost));
            QVERIFY(!sessions.Current()->Employee->Found);
            // DisplayName puts the name in parentheses after the login id. The failed load filled
            // in neither, so only "()" is left.
            QCOMPARE(F.OpLog().last().Operator, QStringLiteral("()"));
        } // a session still running when the holder goes is ended
        const auto rows = F.OpLog();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].Type, QStringLiteral("登录注销"));
        QVERIFY(rows[1].DescNull);
        F.Reset();
    }
};

QTEST_MAIN(tst_employee_store)
#include "tst_employee_store.moc"
