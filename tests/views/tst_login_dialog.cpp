/*
 * Checks the login dialog against employees and configuration held in memory. The tests type,
 * click and swipe as a user would, then look at the prompt, the dialog result, the remembered
 * login id and the op_log rows. Password, card and store-failure cases are tables, with a _data
 * slot feeding the slot of the same name. Refusals are logged by the dialog, while a successful
 * check leaves op_log empty until SessionStart opens the session, which the evdev tests exercise
 * end to end.
 */
#include "views/dlg_user_login.h"

#include "config/app_cfg.h"
#include "db/db_errors.h"
#include "store/session_holder.h"
#include "support/dialog_frame.h"
#include "support/dialog_script.h"
#ifdef MEROLAN_TEST_EVDEV
#include "support/fake_evdev.h"
#endif
#include "support/memory_login_fixture.h"
#include "users/login_rules.h"
#include "users/org_employees.h"
#include "views/login_sequence.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// The fixture is shared by all tests, but Qt Test calls init() before each data row as well as
// each plain test, so no row sees the log entries, message boxes or remembered id of the one
// before it.
class tst_login_dialog : public QObject {
    Q_OBJECT
    MemoryLoginFixture F;

    static QLabel* prompt(QWidget* d) { return d->findChild<QLabel*>(QStringLiteral("lbPrompt")); }
    // Reads the colour from the label's palette, so the tests compare what the prompt is set to
    // and need no rendering.
    static QColor promptColour(QWidget* d) { return prompt(d)->palette().color(QPalette::WindowText); }
    // The name must be the widget's object name, since findChild gives null for a name it does not
    // find.
    static QLineEdit* edit(QWidget* d, const char* name) {
        return d->findChild<QLineEdit*>(QLatin1String(name));
    }
    // This is the live list, by reference. The tests that look at single rows take a copy first.
    const QList<TMemoryOpLogRow>& opLog() const { return F.Employees.OpLog; }
    QString lastLoginID() const { return F.Config->GetValue(QStringLiteral("LOGIN.LAST_LOGIN_ID")); }

private slots:
    void initTestCase() { F.SetUp(); }
    void cleanupTestCase() { F.TearDown(); }
    void init() {
        F.Reset();
        // The forbidden row of cardLogin_data swipes this number, so it must be in place before
        // each test.
        F.Employees.Row(6)->card_no = QStringLiteral("4444"); // forbid1 gets a card
        // An empty remembered id means the dialog opens without a prefilled person, and whatever
        // lastLoginID() returns later was written by the test's own login.
        F.Config->SetValue(QStringLiteral("LOGIN.LAST_LOGIN_ID"), QString());
    }

    // The dialog is built but not shown here, so this covers what the constructor alone sets up.
    void layout() {
        TdlgUserLogin d(F.Context());
        QCOMPARE(d.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(d.size(), QSize(406, 318));
        QCOMPARE(DialogFrameFault(d), QString());
        QCOMPARE(edit(&d, "leLoginID")->geometry(), QRect(88, 24, 288, 36));
        QCOMPARE(edit(&d, "lePasswd")->geometry(), QRect(88, 168, 288, 36));
        QCOMPARE(edit(&d, "lePasswd")->echoMode(), QLineEdit::Password);
        QVERIFY(edit(&d, "leUserName")->isReadOnly());
        QVERIFY(edit(&d, "leCardID")->isReadOnly());
        QVERIFY(d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->isDefault());
        // isHidden() tells whether the label itself is hidden. isVisible() would be false for
        // every child here, as the dialog is not shown.
        QVERIFY(prompt(&d)->isHidden());
        // FormCreate asks for the reader's device text, which stores the default.
        QCOMPARE(F.Config->GetValue(QStringLiteral("INPUT_DEV.CARD_READER")),
                 QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035"));
    }

    // The column names and types must match the QFETCH calls in passwordLogin().
    void passwordLogin_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("promptText");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logOperator"); // empty: no op_log row
        QTest::addColumn<QString>("logDesc");
        QTest::newRow("success") << "user1"
                                 << "pw1"
                                 << "登录成功" << true << ""
                                 << "";
        // Login ids are trimmed of blanks and tabs; the row with a trailing blank in the password
        // shows that passwords are not.
        QTest::newRow("trimmed login id") << " \tuser1  "
                                          << "pw1"
                                          << "登录成功" << true << ""
                                          << "";
        // An empty password is accepted when the stored one is empty too.
        QTest::newRow("empty stored password") << "nopass"
                                               << ""
                                               << "登录成功" << true << ""
                                               << "";
        // With no person found, the op_log operator is the login id as typed; the other refusals
        // name the person, starting with the id and a bracket.
        QTest::newRow("unknown") << "nobody"
                                 << "x"
                                 << "登录名不存在" << false << "nobody"
                                 << "用户[nobody]不存在";
        // The stored password is pw1, so this differs in case alone and must still be refused.
        QTest::newRow("wrong password") << "user1"
                                        << "PW1"
                                        << "密码错误" << false << "user1("
                                        << "密码错误";
        QTest::newRow("trailing blank in password") << "user1"
                                                    << "pw1 "
                                                    << "密码错误" << false << "user1("
                                                    << "密码错误";
        // The password is checked before the person's standing: left1 with a wrong password is
        // told only that the password is wrong, and learns of the login ban only with the right
        // one, as in the next row.
        QTest::newRow("left, wrong password") << "left1"
                                              << "bad"
                                              << "密码错误" << false << "left1("
                                              << "密码错误";
        QTest::newRow("left") << "left1"
                              << "pw"
                              << "此人已离职，被禁止登录" << false << "left1("
                              << "用户已离职，被禁止登录";
        QTest::newRow("forbidden") << "forbid1"
                                   << "pw"
                                   << "用户已被禁止登录" << false << "forbid1("
                                   << "用户已被禁止登录";
    }
    void passwordLogin() {
        QFETCH(QString, typed);
        QFETCH(QString, password);
        QFETCH(QString, promptText);
        QFETCH(bool, ok);
        QFETCH(QString, logOperator);
        QFETCH(QString, logDesc);
        TdlgUserLogin d(F.Context());
        // Shown without exec(), so the click below returns straight to the test and isVisible()
        // can tell a closed dialog from one that stayed open.
        d.show();
        edit(&d, "leLoginID")->setText(typed);
        edit(&d, "lePasswd")->setText(password);
        d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->click();
        // The trimmed id is written back to the box, even when the login is refused.
        QCOMPARE(edit(&d, "leLoginID")->text(), typed.trimmed());
        QCOMPARE(prompt(&d)->text(), promptText);
        QCOMPARE(promptColour(&d), ok ? QColor(0, 128, 0) : QColor(255, 0, 0));
        QCOMPARE(d.result() == QDialog::Accepted, ok);
        QCOMPARE(d.isVisible(), !ok);
        // A refused login must not become the remembered id, so the value stays as init() left it.
        QCOMPARE(lastLoginID(), ok ? typed.trimmed() : QString());
        const auto log = opLog();
        // An empty operator column marks the successful rows: the dialog writes no row for them.
        if (logOperator.isEmpty()) {
            QVERIFY(log.isEmpty());
            return;
        }
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].Operator.startsWith(logOperator), qPrintable(log[0].Operator));
        QCOMPARE(log[0].Type, QStringLiteral("登录失败"));
        QCOMPARE(log[0].Desc, logDesc);
        QCOMPARE(log[0].Client, F.Database.ClientID());
        // A known person's name stays in view after a refusal; for an unknown login id there is
        // nobody to show, so the boxes must be empty.
        if (promptText == QStringLiteral("登录名不存在")) {
            QVERIFY(edit(&d, "leUserName")->text().isEmpty());
            QVERIFY(edit(&d, "leCardID")->text().isEmpty());
        } else {
            QVERIFY(!edit(&d, "leUserName")->text().isEmpty());
        }
    }

    void cardLogin_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("promptText");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logOperator");
        QTest::addColumn<QString>("logDesc");
        QTest::newRow("known") << "1111"
                               << "登录成功" << true << ""
                               << "";
        QTest::newRow("left") << "2222"
                              << "此人已离职，被禁止登录" << false << "left1("
                              << "用户已离职，被禁止登录";
        QTest::newRow("forbidden") << "4444"
                                   << "用户已被禁止登录" << false << "forbid1("
                                   << "用户已被禁止登录";
        // An unknown card has no person to name, so the log's operator is the whole card number,
        // although the dialog shows it masked.
        QTest::newRow("unknown") << "9999"
                                 << "此卡号没有被授权使用本软件" << false << "9999"
                                 << "未授权的卡号";
    }
    // A card needs no password; the reader's number is checked at once.
    void cardLogin() {
        QFETCH(QString, card);
        QFETCH(QString, promptText);
        QFETCH(bool, ok);
        QFETCH(QString, logOperator);
        QFETCH(QString, logDesc);
        TdlgUserLogin d(F.Context());
        d.show();
        // Another person's id and a password are typed first, to prove that the swipe replaces
        // them: card 1111 must end with user1 in the box, not user2.
        edit(&d, "leLoginID")->setText(QStringLiteral("user2"));
        edit(&d, "lePasswd")->setText(QStringLiteral("typed"));
        d.CardNumberRead(card);
        QCOMPARE(prompt(&d)->text(), promptText);
        // The swiped number is checked whole and shown masked.
        QCOMPARE(edit(&d, "leCardID")->text(), MaskedCardNumber(card));
        // Checked apart from MaskedCardNumber(), so a helper that returned the number unmasked
        // would still fail here.
        QVERIFY(!edit(&d, "leCardID")->text().startsWith(card.left(2)));
        QCOMPARE(d.result() == QDialog::Accepted, ok);
        const auto log = opLog();
        if (ok) {
            QVERIFY(log.isEmpty());
            QCOMPARE(edit(&d, "leLoginID")->text(), QStringLiteral("user1"));
            // On success the password box carries a message in place of a password, so its echo
            // mode must be normal for the text to be readable.
            QCOMPARE(edit(&d, "lePasswd")->echoMode(), QLineEdit::Normal);
            QCOMPARE(edit(&d, "lePasswd")->text(), QStringLiteral("刷卡验证通过"));
            QCOMPARE(lastLoginID(), QStringLiteral("user1"));
            // The person found is the one handed on; the dialog keeps an empty record.
            const std::unique_ptr<TOrgEmployee> found = d.TakeEmployee();
            QCOMPARE(found->login_id, QStringLiteral("user1"));
            QCOMPARE(found->card_no, card);
            QVERIFY(!d.Employee()->Found);
            return;
        }
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].Operator.startsWith(logOperator), qPrintable(log[0].Operator));
        QCOMPARE(log[0].Desc, logDesc);
        // An unknown card clears the typed id and password, so nothing of the earlier entry is
        // left beside the refusal. A card whose owner is known but barred gets a fixed run of ten
        // asterisks, which hides the typed text without revealing its length.
        if (card == QLatin1String("9999")) {
            QVERIFY(edit(&d, "leLoginID")->text().isEmpty());
            QVERIFY(edit(&d, "leUserName")->text().isEmpty());
            QVERIFY(edit(&d, "lePasswd")->text().isEmpty());
        } else {
            QCOMPARE(edit(&d, "lePasswd")->text(), QStringLiteral("**********"));
        }
    }

    // A swipe while another modal window stands over the dialog is ignored;
    // once it is gone the next swipe logs in.
    void swipeUnderAnotherModalIgnored() {
        TdlgUserLogin d(F.Context());
        d.show();
        QDialog box;
        box.setModal(true);
        box.show();
        // The swipe must wait until Qt reports the box as the active modal widget; sent earlier,
        // it might still be accepted.
        QTRY_COMPARE(QApplication::activeModalWidget(), &box);
        d.CardNumberRead(QStringLiteral("1111"));
        QVERIFY(edit(&d, "leCardID")->text().isEmpty());
        // An ignored swipe leaves no trace: the card box stays empty and the dialog is not
        // accepted.
        QVERIFY(d.result() != QDialog::Accepted);
        box.close();
        d.CardNumberRead(QStringLiteral("1111"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // Leaving the login id box looks the person up.
    void editingDoneLooksUp() {
        TdlgUserLogin d(F.Context());
        d.show();
        auto* id = edit(&d, "leLoginID");
        id->setText(QStringLiteral(" user1 "));
        // Called directly, so the test does not depend on the window system moving the focus.
        d.leLoginIDEditingDone();
        QCOMPARE(id->text(), QStringLiteral("user1"));
        // A colleague's card number is not given away to whoever types the login id.
        QCOMPARE(edit(&d, "leCardID")->text(), QStringLiteral("••11"));
        QVERIFY(!edit(&d, "leUserName")->text().isEmpty());
        id->setText(QStringLiteral("nobody"));
        d.leLoginIDEditingDone();
        QVERIFY(edit(&d, "leUserName")->text().isEmpty());
        QVERIFY(edit(&d, "leCardID")->text().isEmpty());
        // Looking up an unknown id only clears the boxes. The same id confirmed with OK is a
        // refused login and does write a row, as in the unknown row of passwordLogin_data().
        QVERIFY(opLog().isEmpty());
    }

    void prefilledFromLastLogin() {
        // Must be set before the dialog is built, for the id to be there when it opens. The filled
        // name shows that the person is looked up without any typing.
        F.Config->SetValue(QStringLiteral("LOGIN.LAST_LOGIN_ID"), QStringLiteral("user2"));
        TdlgUserLogin d(F.Context());
        d.show();
        QCOMPARE(edit(&d, "leLoginID")->text(), QStringLiteral("user2"));
        QVERIFY(!edit(&d, "leUserName")->text().isEmpty());
        QVERIFY(edit(&d, "leCardID")->text().isEmpty());
    }

    // Shown again after a refused authorisation: contents kept, prompt reset, password masked.
    void shownAgain() {
        TdlgUserLogin d(F.Context());
        d.show();
        d.CardNumberRead(QStringLiteral("1111"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The first show() ended in acceptance, which left the password box readable with its
        // message in it; showing the dialog again must undo that echo mode.
        d.show();
        QCOMPARE(edit(&d, "leLoginID")->text(), QStringLiteral("user1"));
        QCOMPARE(prompt(&d)->text(), QStringLiteral("请刷卡或输入登录名、密码"));
        // Green serves for the neutral prompt as well as for success; red is for refusals.
        QCOMPARE(promptColour(&d), QColor(0, 128, 0));
        QCOMPARE(edit(&d, "lePasswd")->echoMode(), QLineEdit::Password);
    }

#ifdef MEROLAN_TEST_EVDEV
    // Through Linux's evdev backend; the Windows backend's own test is tst_keyboard_input_win.
    void cardSwipe_data() {
        QTest::addColumn<QString>("swipe");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("logOperator");
        QTest::addColumn<QString>("logType");
        QTest::addColumn<QString>("logDesc");
        QTest::newRow("known card starts a session") << "1111" << true << "user1("
                                                     << "登录成功"
                                                     << "";
        QTest::newRow("unknown card is refused") << "9999" << false << "9999"
                                                 << "登录失败"
                                                 << "未授权的卡号";
    }
    // A swipe on the reader, through the evdev backend and the reader's thread,
    // logs the person in without the OK button.
    void cardSwipe() {
        QFETCH(QString, swipe);
        QFETCH(bool, ok);
        QFETCH(QString, logOperator);
        QFETCH(QString, logType);
        QFETCH(QString, logDesc);
        FakeEvdevTree tree;
        // The ordinary keyboard is there to show that the dialog picks out the reader. The
        // reader's ids, ffff and 0035, are those in the default device text that layout() checks.
        tree.Add(QStringLiteral("event0"), FakeEvdevTree::Device(0x046d, 0xc31c, QStringLiteral("Keyboard")));
        tree.Add(QStringLiteral("event1"),
                 FakeEvdevTree::Device(0xffff, 0x0035, QStringLiteral("Card Reader")));
        DialogScript script;
        // The handler must be registered before SessionStart(), which does not return until the
        // dialog is closed.
        script.On(QStringLiteral("dlgUserLogin"), [&](QWidget* w) {
            QCOMPARE(tree.Held(), QStringList{QStringLiteral("event1")});
            tree.Type(QStringLiteral("event1"), swipe);
            // The swipe arrives through the reader's thread, so the result has to be waited for.
            // It shows in one of two ways: a known card closes the dialog, an unknown one leaves
            // its masked number in the card box.
            QTRY_VERIFY(!w->isVisible() || TextOf(w, "leCardID") == MaskedCardNumber(swipe));
            // After a refusal the dialog stays open for another try, so it is cancelled here to
            // let SessionStart() return false.
            if (w->isVisible())
                Click(w, "bbtCancel");
        });
        QCOMPARE(SessionStart(F.Context(), nullptr), ok);
        QVERIFY(script.Done());
        QVERIFY(tree.Held().isEmpty()); // the dialog is gone, and with it the reader's hold
        QCOMPARE(bool(F.Sessions->Current()), ok);
        if (ok)
            QCOMPARE(F.Sessions->LoginID(), QStringLiteral("user1"));
        const auto log = opLog();
        // One row in both cases: a session's start for the known card, the dialog's refusal for
        // the unknown one. The cancel that follows the refusal adds none.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].Operator.startsWith(logOperator), qPrintable(log[0].Operator));
        QCOMPARE(log[0].Type, logType);
        QCOMPARE(log[0].Desc, logDesc);
        // A refusal names the data module's client; a session's start, the address the server sees.
        QCOMPARE(log[0].Client,
                 ok ? GetLocalComputerName() + QStringLiteral("(127.0.0.1)") : F.Database.ClientID());
        // Closes the session of the successful row, so that the next test starts with nobody
        // logged in.
        F.Sessions->End(QString());
    }
#endif

    void cancelWritesNothing() {
        TdlgUserLogin d(F.Context());
        DialogScript script;
        // A login id is typed first, so the test shows that cancelling discards an entry already
        // begun.
        script.On(QStringLiteral("dlgUserLogin"), [](QWidget* w) {
            SetText(w, "leLoginID", QStringLiteral("user1"));
            Click(w, "bbtCancel");
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(script.Done());
        QVERIFY(opLog().isEmpty());
    }

    // The store fails under a check (the connection lost): the error box says
    // why, nobody is logged in and the dialog stays for another try, which
    // goes through. A refusal whose row cannot be written is still refused.
    void storeFailure_data() {
        // The enum travels through the table as an int and is cast back where the failure is set
        // up.
        QTest::addColumn<int>("failing");  // TEmployeeCall
        QTest::addColumn<QString>("card"); // empty: login id and password
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("promptText"); // empty: no prompt shown
        QTest::newRow("lookup by login id") << int(TEmployeeCall::LoadByLoginID) << ""
                                            << "pw1"
                                            << "";
        // The prompt is set before the lookup, so when the lookup fails it is still the one saying
        // that the card is being checked.
        QTest::newRow("lookup by card") << int(TEmployeeCall::LoadByCardNo) << "1111"
                                        << ""
                                        << "正在验证卡号";
        // The wrong password is found first and its prompt shown; only then does writing the row
        // fail. The prompt must therefore stand although op_log remains empty.
        QTest::newRow("refusal's row") << int(TEmployeeCall::AddOpLog) << ""
                                       << "PW1"
                                       << "密码错误";
    }
    void storeFailure() {
        QFETCH(int, failing);
        QFETCH(QString, card);
        QFETCH(QString, password);
        QFETCH(QString, promptText);
        const QString lost = QStringLiteral("Lost connection to server during query");
        // Only the next call of the chosen kind fails, which is why the second attempt can succeed
        // with nothing reset in between.
        F.Employees.FailNext(ESQLDatabaseError(CR_LOST_DURING_QUERY, lost), TEmployeeCall(failing));
        TdlgUserLogin d(F.Context());
        d.show();
        // With a card the password argument plays no part, so the second attempt simply swipes the
        // same card again.
        auto attempt = [&](const QString& pw) {
            if (!card.isEmpty()) {
                d.CardNumberRead(card);
                return;
            }
            edit(&d, "leLoginID")->setText(QStringLiteral("user1"));
            edit(&d, "lePasswd")->setText(pw);
            d.findChild<QPushButton*>(QStringLiteral("bbtOK"))->click();
        };
        attempt(password);
        // The failure must reach the user as exactly one error box, with the store's own text
        // unchanged.
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(F.Boxes[0].Kind, MessageBox::Kind::Error);
        QCOMPARE(F.Boxes[0].Text, lost);
        QCOMPARE(prompt(&d)->isVisible(), !promptText.isEmpty());
        if (!promptText.isEmpty())
            QCOMPARE(prompt(&d)->text(), promptText);
        QVERIFY(d.result() != QDialog::Accepted);
        QVERIFY(d.isVisible());
        QVERIFY(opLog().isEmpty());
        QVERIFY(lastLoginID().isEmpty());

        attempt(QStringLiteral("pw1"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Still one box, the one from the first attempt: the retry raised no new error.
        QCOMPARE(F.Boxes.size(), 1);
        QCOMPARE(lastLoginID(), QStringLiteral("user1"));
    }
};

// QTEST_MAIN supplies the QApplication that the dialogs need. The moc include after it is required
// because a class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_login_dialog)
#include "tst_login_dialog.moc"
