/*
 * Checks the name that FileDialogs::AskSaveFileName returns, by two routes. The first test lets
 * the real dialog open and works it from a timer, because the call blocks until the dialog closes;
 * the timer's callback records the question asked, and the result is checked afterwards. The
 * second puts a handler in the dialog's place and looks at the returned name alone. Both pass the
 * same two-kind filter, whose order decides which suffix a bare name gets.
 */
#include "widgets/file_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// The order matters: csv is the kind used when none is chosen, and the checks below pick an entry
// by its index, 0 for csv and 1 for png.
const QString Filter = QStringLiteral("CSV 文件 (*.csv);;PNG 图片 (*.png)");
} // namespace

// The save dialog itself: a name typed without a suffix is the file of the
// chosen kind, and it is that file the dialog asks about replacing.
class tst_file_dialogs : public QObject {
    Q_OBJECT
private slots:
    void suffixAddedBeforeTheQuestion_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("png");       // the second kind chosen in the dialog
        QTest::addColumn<bool>("replace");   // the answer to the question, if one comes
        QTest::addColumn<QString>("asked");  // the file asked about; empty: no question
        QTest::addColumn<QString>("chosen"); // empty: nothing chosen
        QTest::newRow("bare name, its csv there, replaced")
            << QStringList{"name.csv"} << "name" << false << true << "name.csv"
            << "name.csv";
        // After "No" the dialog is still open, so the next tick cancels it and the call returns an
        // empty name.
        QTest::newRow("bare name, its csv there, kept")
            << QStringList{"name.csv"} << "name" << false << false << "name.csv"
            << "";
        QTest::newRow("bare name, nothing there") << QStringList{"name"} << "new" << false << true << ""
                                                  << "new.csv";
        QTest::newRow("bare name, png chosen, its png there")
            << QStringList{"name.csv", "name.png"} << "name" << true << true << "name.png"
            << "name.png";
        // The existing name.csv must not raise a question here, since the file to be written is
        // name.png.
        QTest::newRow("bare name, png chosen, only the csv there")
            << QStringList{"name.csv"} << "name" << true << true << ""
            << "name.png";
        QTest::newRow("a suffix of its own")
            << QStringList{"name.txt"} << "name.txt" << false << true << "name.txt"
            << "name.txt";
    }
    void suffixAddedBeforeTheQuestion() {
        QFETCH(QStringList, existing);
        QFETCH(QString, typed);
        QFETCH(bool, png);
        QFETCH(bool, replace);
        QFETCH(QString, asked);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        // Opening for writing is enough to create each file, empty; the directory removes them
        // when it goes out of scope.
        for (const QString& name : existing) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }

        // Acts on whichever modal window is up: types into the dialog and
        // accepts, answers the question, and cancels a dialog answered "no".
        bool typedIn = false;
        QString question;
        // Started before the blocking call, the timer fires inside the dialog's own event loop. It
        // is declared after the locals its callback refers to, so it is destroyed before them.
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                question = box->text();
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                // The dialog is up again after its name was accepted, as when replacing was
                // refused. Without this the call would never return.
                if (typedIn) {
                    dialog->reject();
                    return;
                }
                typedIn = true;
                if (png)
                    QTest::keyClick(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")),
                                    Qt::Key_Down);
                // Replaces the proposed name, and comes after the change of kind so that the typed
                // text is what gets accepted.
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                // Accepted as by its Save button, in its own loop.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        poll.start();
        QString kind;
        const QString answer = FileDialogs::AskSaveFileName(
            nullptr, QStringLiteral("导出"), dir.filePath(QStringLiteral("proposed.csv")), Filter, &kind);
        poll.stop();
        QVERIFY(typedIn);
        // First whether a question came at all, then which file it named.
        QCOMPARE(question.isEmpty(), asked.isEmpty());
        if (!asked.isEmpty())
            QVERIFY2(question.contains(asked), qPrintable(question));
        QCOMPARE(answer, chosen.isEmpty() ? QString() : dir.filePath(chosen));
        // The kind comes back as the whole filter entry: for png, section 1 is "PNG 图片 (*.png)".
        if (!chosen.isEmpty())
            QCOMPARE(kind, Filter.section(QStringLiteral(";;"), png ? 1 : 0, png ? 1 : 0));
    }

    // A test's answer stands for the dialog's: a bare name gets the suffix.
    void handlerAnswersAsTheDialog_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bare, first kind") << "/x/name"
                                          << ""
                                          << "/x/name.csv";
        QTest::newRow("bare, png") << "/x/name"
                                   << "PNG 图片 (*.png)"
                                   << "/x/name.png";
        QTest::newRow("own suffix") << "/x/name.txt"
                                    << ""
                                    << "/x/name.txt";
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "";
    }
    void handlerAnswersAsTheDialog() {
        QFETCH(QString, answer);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // The handler refers to the local answer, so it must not outlive this function.
        FileDialogs::SetSaveHandler([&](const QString&, const QString&) { return answer; });
        const QString got = FileDialogs::AskSaveFileName(nullptr, QStringLiteral("导出"),
                                                         QStringLiteral("a.csv"), Filter, &kind);
        // Cleared before the comparison, because a failing QCOMPARE returns at once and would
        // leave the handler set.
        FileDialogs::SetSaveHandler(nullptr);
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(tst_file_dialogs)
#include "tst_file_dialogs.moc"
