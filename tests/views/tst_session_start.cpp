/*
 * Runs SessionStart and ChangePassword against a fixture that keeps employees, sessions and the
 * operation log in memory. The calls under test show their dialogs themselves, so a case first
 * queues its answers: script.On gives a handler for the next dialog of that name, F.AnswerNext the
 * reply to a question box. Afterwards it checks the result, the current session, the boxes
 * collected in F.Boxes and the log rows. init() resets the fixture before each test function and
 * data row, which is why cases can count rows and boxes from zero.
 */
#include "views/login_sequence.h"

#include "config/log.h"
#include "db/db_errors.h"
#include "store/session_holder.h"
#include "support/dialog_script.h"
#include "support/memory_login_fixture.h"
#include "users/org_employees.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {
// Asked when the privilege is missing before a session exists. privilegeWithdrawnAfterStart
// expects the first sentence alone, without the offer to log in again.
const QString RetryQuestion = QStringLiteral("对不起，您未被授权使用本模块。\r\n需要重新登录吗？");
} // namespace

class tst_session_start : public QObject {
    Q_OBJECT
    MemoryLoginFixture F;

    QStringList opTypes() const { return F.Employees.OpTypes(); }
    const QList<TMemoryOpLogRow>& opLog() const { return F.Employees.OpLog; }
    // Reads the stored row, not an employee object loaded earlier. The ids used here are 3 for
    // user1 and 7 for nopass.
    QString storedPassword(qint32 empID) const { return F.Employees.Row(empID)->login_passwd; }

private slots:
    void initTestCase() { F.SetUp(); }
    void cleanupTestCase() { F.TearDown(); }
    void init() { F.Reset(); }

    void privilegedLogin() {
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        QVERIFY(SessionStart(F.Context(), nullptr));
        // Done() holds only when the queued dialog handlers have been used, so this proves that
        // the login dialog was really shown.
        QVERIFY(script.Done());
        QVERIFY(F.Sessions->Current());
        QCOMPARE(F.Sessions->Current()->Employee->login_id, QStringLiteral("user1"));
        QCOMPARE(opTypes(), QStringList{QStringLiteral("登录成功")});
        QCOMPARE(opLog()[0].Operator, QStringLiteral("user1(用户一)"));
        QCOMPARE(opLog()[0].Client, F.Sessions->Current()->ClientID);
        // The description of a start row is null, which a comparison with an empty string would
        // not tell apart.
        QVERIFY(opLog()[0].DescNull);
        // Opened without QIODevice::Text, so the \r\n at the end of the line is compared as it
        // stands in the file.
        QFile log(LogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral(" Info] TUserSession.startSession\r\n")));
        // With a session, nothing is asked again.
        QVERIFY(SessionStart(F.Context(), nullptr));
        // Still the one row: the second call returns true without starting another session.
        QCOMPARE(opLog().size(), 1);
        QVERIFY(F.Boxes.isEmpty());
    }

    void refusedWithoutRetry() {
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user2"), QStringLiteral("pw2")));
        // Set before the call, because the question comes up inside SessionStart.
        F.AnswerNext(false);
        QVERIFY(!SessionStart(F.Context(), nullptr));
        QVERIFY(!F.Sessions->Current());
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, RetryQuestion);
        // The refusal comes before the session is started, so not even a start row is written.
        QVERIFY(opLog().isEmpty());
    }

    // OK to the retry question shows the same dialog with its contents.
    void refusedThenRetry() {
        DialogScript script;
        QString shownAgainWith;
        script.On(LoginDialogName, LogIn(QStringLiteral("user2"), QStringLiteral("pw2")));
        // Reads the fields first, as LogIn then overwrites them. Capturing by reference works
        // because the handler runs inside SessionStart, while shownAgainWith still exists.
        script.On(LoginDialogName, [&](QWidget* d) {
            shownAgainWith = TextOf(d, "leLoginID") + '|' + TextOf(d, "lbPrompt");
            LogIn(QStringLiteral("user1"), QStringLiteral("pw1"))(d);
        });
        F.AnswerNext(true);
        QVERIFY(SessionStart(F.Context(), nullptr));
        QCOMPARE(shownAgainWith, QStringLiteral("user2|请刷卡或输入登录名、密码"));
        QCOMPARE(F.Sessions->Current()->Employee->login_id, QStringLiteral("user1"));
    }

    void cancelledDialog() {
        DialogScript script;
        script.On(LoginDialogName, Cancel);
        QVERIFY(!SessionStart(F.Context(), nullptr));
        QVERIFY(!F.Sessions->Current());
        QVERIFY(opLog().isEmpty());
    }

    // Without the database the dialog is not shown and nothing is written.
    void databaseUnreachable() {
        F.Database.Reachable = false;
        DialogScript script;
        script.On(LoginDialogName, Cancel);
        QVERIFY(!SessionStart(F.Context(), nullptr));
        // The handler is still waiting, so no login dialog appeared. Had one been shown, Cancel
        // would have closed it and the count would be 0.
        QCOMPARE(script.Pending(), 1);
        QVERIFY(!F.Sessions->Current());
        QVERIFY(opLog().isEmpty());
    }

    // A start row that cannot be written: the error goes to the caller's
    // error box, nobody is logged in, and the next login goes through.
    void startRowFails() {
        // The failure applies to one StartSession call only. The first login dialog is answered
        // before the error is thrown, so the second SessionStart needs a handler of its own.
        F.Employees.FailNext(ESQLDatabaseError(CR_SERVER_GONE, QStringLiteral("MySQL server has gone away")),
                             TEmployeeCall::StartSession);
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        QVERIFY_THROWS_EXCEPTION(ESQLDatabaseError, SessionStart(F.Context(), nullptr));
        QVERIFY(!F.Sessions->Current());
        QVERIFY(opLog().isEmpty());
        QVERIFY(SessionStart(F.Context(), nullptr));
        QVERIFY(script.Done());
        QCOMPARE(opTypes(), QStringList{QStringLiteral("登录成功")});
    }

    // The privilege is asked again once the session runs: withdrawn in
    // between, the session ends at once with both rows written.
    void privilegeWithdrawnAfterStart() {
        // Takes the roles from user1 at the moment the session is being started. The check before
        // the start has passed by then and the one after it fails; clearing them earlier would
        // lead to the retry question instead.
        F.Employees.BeforeCall = [this](TEmployeeCall call) {
            if (call == TEmployeeCall::StartSession)
                F.Employees.Row(3)->Roles.clear();
        };
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("user1"), QStringLiteral("pw1")));
        QVERIFY(!SessionStart(F.Context(), nullptr));
        QVERIFY(!F.Sessions->Current());
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("对不起，您未被授权使用本模块。"));
        const auto rows = opLog();
        // The order matters: the start row is written first, then the logout row that carries the
        // reason.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].Type, QStringLiteral("登录成功"));
        QCOMPARE(rows[1].Type, QStringLiteral("登录注销"));
        QCOMPARE(rows[1].Desc, QStringLiteral("用户[3(用户一)]没被授权使用模块：Merolan"));
        // An ended session stays in the list and is marked, not removed.
        QCOMPARE(F.Employees.Sessions.size(), 1);
        QVERIFY(F.Employees.Sessions[0].Ended);
    }

    // There is no row for a declined offer with a change, since without acceptance the password
    // dialog is not shown.
    void emptyPasswordOffer_data() {
        QTest::addColumn<bool>("acceptOffer");
        QTest::addColumn<bool>("changeIt");
        QTest::newRow("declined") << false << false;
        QTest::newRow("dialog cancelled") << true << false;
        QTest::newRow("changed") << true << true;
    }
    void emptyPasswordOffer() {
        QFETCH(bool, acceptOffer);
        QFETCH(bool, changeIt);
        DialogScript script;
        script.On(LoginDialogName, LogIn(QStringLiteral("nopass"), QString()));
        // Queued only when the dialog will come. With the offer declined, a handler left over
        // would make script.Done() false.
        if (acceptOffer)
            script.On(QStringLiteral("dlgChangePasswd"), [changeIt](QWidget* d) {
                if (!changeIt) {
                    Click(d, "bbtCancel");
                    return;
                }
                SetText(d, "leNewPasswd", QStringLiteral("s3cret"));
                SetText(d, "leNewPasswd2", QStringLiteral("s3cret"));
                Click(d, "bbtOK");
            });
        F.AnswerNext(acceptOffer);
        // The login succeeds in all three rows; declining the offer or cancelling the dialog does
        // not end the session.
        QVERIFY(SessionStart(F.Context(), nullptr));
        QVERIFY(F.Sessions->Current());
        QVERIFY(script.Done());
        QCOMPARE(F.Boxes[0].Text, QStringLiteral("您还没有设置登录密码，这样很不安全。\r\n现在设置密码吗？"));
        // The offer is the first box and the success note the second, so a cancelled dialog leaves
        // one.
        QCOMPARE(F.Boxes.size(), changeIt ? 2 : 1);
        if (changeIt) {
            QCOMPARE(F.Boxes[1].Text, QStringLiteral("密码修改成功"));
            QCOMPARE(F.Boxes[1].Title, QStringLiteral("提示"));
        }
        QCOMPARE(storedPassword(7), changeIt ? QStringLiteral("s3cret") : QString());
    }

    void changePasswordChecks_data() {
        QTest::addColumn<QString>("oldPw");
        QTest::addColumn<QString>("newPw");
        QTest::addColumn<QString>("newPw2");
        QTest::addColumn<QString>("error");
        // Two errors at once: the old password differs in case only and the new ones differ from
        // each other. The old password is reported, so it is checked first and with regard to
        // case.
        QTest::newRow("wrong old before mismatch") << "PW1"
                                                   << "a"
                                                   << "b"
                                                   << "原密码输入错误";
        QTest::newRow("mismatch") << "pw1"
                                  << "a"
                                  << "b"
                                  << "两次输入的新密码不一致";
        QTest::newRow("changed") << "pw1"
                                 << "n3w"
                                 << "n3w"
                                 << "";
        // An empty new password is accepted and stored when both fields agree.
        QTest::newRow("empty new password") << "pw1"
                                            << ""
                                            << ""
                                            << "";
    }
    void changePasswordChecks() {
        QFETCH(QString, oldPw);
        QFETCH(QString, newPw);
        QFETCH(QString, newPw2);
        QFETCH(QString, error);
        TOrgEmployee e;
        // e is an object of its own beside the stored row. ChangePassword has to bring both to the
        // new password, or leave both as they were.
        QVERIFY(F.Employees.LoadByLoginID(e, QStringLiteral("user1")));
        DialogScript script;
        script.On(QStringLiteral("dlgChangePasswd"), [&](QWidget* d) {
            SetText(d, "leOldPasswd", oldPw);
            SetText(d, "leNewPasswd", newPw);
            SetText(d, "leNewPasswd2", newPw2);
            Click(d, "bbtOK");
            if (!error.isEmpty()) {
                QVERIFY(d->isVisible()); // stays open after an error
                // An error leaves the dialog open, so it has to be cancelled for ChangePassword to
                // return, with false.
                Click(d, "bbtCancel");
            }
        });
        QCOMPARE(ChangePassword(F.Context(), &e, nullptr), error.isEmpty());
        // Holds for success too, which is also reported in a box.
        QVERIFY(!F.Boxes.isEmpty());
        if (!error.isEmpty()) {
            QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
            QCOMPARE(F.Boxes[0].Title, QStringLiteral("错误"));
            QCOMPARE(F.Boxes[0].Text, error);
        }
        // After an error the old pw1 must still be stored; in the row with the empty password the
        // expected value is the empty newPw.
        QCOMPARE(storedPassword(3), error.isEmpty() ? newPw : QStringLiteral("pw1"));
        QCOMPARE(e.login_passwd, storedPassword(3));
    }
};

QTEST_MAIN(tst_session_start)
#include "tst_session_start.moc"
