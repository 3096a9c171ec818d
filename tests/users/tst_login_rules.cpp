/*
 * Checks the login rules, the card number mask, an employee's role lists and the session's log
 * entries on objects built in memory. Both login tests follow one path: person builds the employee
 * a row asks for, the rule turns it and the typed text into an outcome, and checkOutcome compares
 * that outcome with the row. The two therefore share one set of columns, and their rows must
 * follow its order. The remaining tests call the helpers and types directly.
 */
#include "users/login_rules.h"
#include "users/org_employees.h"
#include "users/user_session.h"

#include <QTest>

#include <memory>

namespace {
// The people of the rules' cases, by the name the tables give them.
std::unique_ptr<TOrgEmployee> person(const QString& who) {
    // The null pointer travels on through found.get(), so for such a row the rule gets no employee
    // at all, not one whose Found is false.
    if (who.isEmpty())
        return nullptr;
    auto e = std::make_unique<TOrgEmployee>();
    e->Found = true;
    e->emp_id = 3;
    e->emp_name = QStringLiteral("张三");
    e->login_id = who;
    e->card_no = QStringLiteral("1111");
    e->login_passwd = who == QLatin1String("nopass") ? QString() : QStringLiteral("pw1");
    // Both flags are read off the name: "left1" sets the first, "forbid" the second, "left-forbid"
    // both and "user1" neither. A new name in the tables must keep to this pattern.
    e->left_flag = who.startsWith(QLatin1String("left"));
    e->login_forbidden = who.endsWith(QLatin1String("forbid"));
    return e;
}
} // namespace

// Qt Test runs only the private slots, and feeds each one from the slot of the same name ending in
// _data. The helpers above that section are therefore not run as tests.
class tst_login_rules : public QObject {
    Q_OBJECT

    void outcomeColumns() {
        // Values are streamed into a row by position and must match these types. The password
        // login adds its own column after these six, so the password comes last in its rows.
        QTest::addColumn<QString>("who"); // empty: nobody found
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("logOperator");
        QTest::addColumn<QString>("logDesc");
    }

    // QFETCH finds the expected values by column name in the current row, so this works for any
    // test whose data began with outcomeColumns. A failed comparison returns from this helper
    // only; the calling test still runs on.
    static void checkOutcome(const TLoginOutcome& o) {
        QFETCH(bool, success);
        QFETCH(QString, prompt);
        QFETCH(QString, logOperator);
        QFETCH(QString, logDesc);
        QCOMPARE(o.Success, success);
        QCOMPARE(o.Prompt, prompt);
        QCOMPARE(o.Kind, success ? TPromptKind::Information : TPromptKind::Refusal);
        // A success has no failure row to compare, so the empty log columns of the success rows
        // are never looked at.
        if (success)
            return;
        const TOpLogEntry row = o.FailureEntry(QStringLiteral("PC7(10.0.0.7)"));
        QCOMPARE(row.Operator, logOperator);
        QCOMPARE(row.Client, QStringLiteral("PC7(10.0.0.7)"));
        QCOMPARE(row.OpType, QStringLiteral("登录失败"));
        QCOMPARE(row.OpDesc, logDesc);
    }

private slots:
    void passwordLogin_data() {
        outcomeColumns();
        QTest::addColumn<QString>("password");
        QTest::newRow("success") << "user1" << "user1" << true << "登录成功" << "" << "" << "pw1";
        QTest::newRow("empty stored, empty typed") << "nopass" << "nopass" << true << "登录成功" << "" << "" << "";
        // With no employee to name, the log's operator is the text as typed; the other refusals
        // name the person as login_id(emp_name).
        QTest::newRow("unknown") << "" << "nobody" << false << "登录名不存在" << "nobody" << "用户[nobody]不存在"
                                 << "x";
        QTest::newRow("case counts") << "user1" << "user1" << false << "密码错误" << "user1(张三)" << "密码错误"
                                     << "PW1";
        QTest::newRow("trailing blank counts") << "user1" << "user1" << false << "密码错误" << "user1(张三)"
                                               << "密码错误" << "pw1 ";
        QTest::newRow("empty typed, stored one") << "user1" << "user1" << false << "密码错误" << "user1(张三)"
                                                 << "密码错误" << "";
        // Fixes the order of the checks: the same person gets "密码错误" with "bad" but the notice of
        // having left with "pw1", so the password is judged before the flags.
        QTest::newRow("left, wrong password") << "left1" << "left1" << false << "密码错误" << "left1(张三)"
                                              << "密码错误" << "bad";
        QTest::newRow("left") << "left1" << "left1" << false << "此人已离职，被禁止登录" << "left1(张三)"
                              << "用户已离职，被禁止登录" << "pw1";
        QTest::newRow("forbidden") << "forbid" << "forbid" << false << "用户已被禁止登录" << "forbid(张三)"
                                   << "用户已被禁止登录" << "pw1";
        QTest::newRow("left and forbidden: left") << "left-forbid" << "left-forbid" << false
                                                  << "此人已离职，被禁止登录" << "left-forbid(张三)"
                                                  << "用户已离职，被禁止登录" << "pw1";
    }
    void passwordLogin() {
        QFETCH(QString, who);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, prompt);
        const auto found = person(who);
        const TLoginOutcome o = CheckPasswordLogin(found.get(), typed, password);
        checkOutcome(o);
        // Only a wrong password sends the person back to the password box.
        QCOMPARE(o.RetypePassword, prompt == QStringLiteral("密码错误"));
    }

    void cardLogin_data() {
        outcomeColumns();
        QTest::newRow("known") << "user1" << "1111" << true << "登录成功" << "" << "";
        QTest::newRow("known, empty password") << "nopass" << "1111" << true << "登录成功" << "" << "";
        // Here the card number itself stands in the log as the operator.
        QTest::newRow("unknown") << "" << "9999" << false << "此卡号没有被授权使用本软件" << "9999"
                                 << "未授权的卡号";
        // The typed number differs from the card_no "1111" that person gives everybody, yet the
        // outcome expected is the one for the employee's flags.
        QTest::newRow("left") << "left1" << "2222" << false << "此人已离职，被禁止登录" << "left1(张三)"
                              << "用户已离职，被禁止登录";
        QTest::newRow("forbidden") << "forbid" << "4444" << false << "用户已被禁止登录" << "forbid(张三)"
                                   << "用户已被禁止登录";
        QTest::newRow("left and forbidden: left") << "left-forbid" << "5555" << false
                                                  << "此人已离职，被禁止登录" << "left-forbid(张三)"
                                                  << "用户已离职，被禁止登录";
    }
    // A card needs no password.
    void cardLogin() {
        QFETCH(QString, who);
        QFETCH(QString, typed);
        const auto found = person(who);
        const TLoginOutcome o = CheckCardLogin(found.get(), typed);
        checkOutcome(o);
        QVERIFY(!o.RetypePassword);
    }

    void passwordComparison_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same") << "pw1" << "pw1" << true;
        QTest::newRow("case counts") << "PW1" << "pw1" << false;
        QTest::newRow("blank counts") << "pw1 " << "pw1" << false;
        QTest::newRow("both empty") << "" << "" << true;
        // Catches a comparison that stops at the end of the shorter text.
        QTest::newRow("prefix") << "pw" << "pw1" << false;
        QTest::newRow("unicode") << "密码" << "密码" << true;
    }
    void passwordComparison() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, equal);
        QCOMPARE(PasswordsEqual(typed, stored), equal);
    }

    // Only the last two characters of a card number are shown.
    void maskedCardNumber_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("shown");
        // The mask keeps the length: ten characters give eight dots and "78", three give one dot
        // and "23". With two or fewer nothing is hidden.
        QTest::newRow("ten digits") << "0012345678"
                                    << "••••••••78";
        QTest::newRow("three") << "123"
                               << "•23";
        QTest::newRow("two") << "12"
                             << "12";
        QTest::newRow("none") << ""
                              << "";
    }
    void maskedCardNumber() {
        QFETCH(QString, card);
        QFETCH(QString, shown);
        QCOMPARE(MaskedCardNumber(card), shown);
    }

    void displayNameAndAdmin() {
        TOrgEmployee e;
        QCOMPARE(e.DisplayName(), QStringLiteral("()"));
        e.login_id = QStringLiteral("user1");
        e.emp_name = QStringLiteral("张三");
        QCOMPARE(e.DisplayName(), QStringLiteral("user1(张三)"));
        QVERIFY(!e.IsAdmin());
        e.login_id = QStringLiteral("admin");
        QVERIFY(e.IsAdmin());
        // The administrator is recognised by the exact login_id, so case counts here too.
        e.login_id = QStringLiteral("ADMIN");
        QVERIFY(!e.IsAdmin());
    }

    // Each id once; the list grows in steps of ten and counts down when searched.
    void roleList() {
        TOrgEmployee e;
        QCOMPARE(e.RoleIDs.Owner, &e);
        QCOMPARE(e.StoredRoleIDs.Owner, &e);
        // A reference, so the calls below change the employee's own list.
        TRoleIDs& r = e.StoredRoleIDs;
        QCOMPARE(r.Capacity, 10);
        r.Add(5);
        r.Add(7);
        // Adding 5 again changes nothing: Count stays 2 and 7 keeps index 1.
        r.Add(5);
        QCOMPARE(r.Count, 2);
        QCOMPARE(r.IndexOf(7), 1);
        QCOMPARE(r.IndexOf(8), -1);
        r.Clear();
        QCOMPARE(r.Count, 0);
        QCOMPARE(r.Capacity, 10);
        // The eleventh id no longer fits the ten places, so Capacity goes to 20. Ids start at 1,
        // which puts id 11 at index 10.
        for (int id = 1; id <= 11; ++id)
            r.Add(id);
        QCOMPARE(r.Count, 11);
        QCOMPARE(r.Capacity, 20);
        // The copy is expected to take over the grown capacity along with the ids.
        r.CopyTo(e.RoleIDs);
        QCOMPARE(e.RoleIDs.Count, 11);
        QCOMPARE(e.RoleIDs.Capacity, 20);
        QCOMPARE(e.RoleIDs[10], 11);
    }

    void sessionEntries() {
        TUserSession s;
        s.Employee = person(QStringLiteral("user1"));
        s.ClientID = QStringLiteral("PC7(10.0.0.7)");
        const TOpLogEntry start = s.StartEntry();
        QCOMPARE(start.Operator, QStringLiteral("user1(张三)"));
        QCOMPARE(start.Client, s.ClientID);
        QCOMPARE(start.OpType, QStringLiteral("登录成功"));
        QVERIFY(start.OpDesc.isEmpty());
        // Must be set before EndEntry is called, which takes its description from it; the start
        // entry has none.
        s.EndReason = QStringLiteral("用户注销登录");
        const TOpLogEntry end = s.EndEntry();
        QCOMPARE(end.Operator, QStringLiteral("user1(张三)"));
        QCOMPARE(end.OpType, QStringLiteral("登录注销"));
        QCOMPARE(end.OpDesc, QStringLiteral("用户注销登录"));
    }
};

// Creates no application object, so tests added here cannot rely on an event loop or widgets.
QTEST_APPLESS_MAIN(tst_login_rules)
#include "tst_login_rules.moc"
