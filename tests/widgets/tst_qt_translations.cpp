#include "widgets/translations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

// Qt's own dialogs speak Chinese, whatever language the system has: the
// program runs once with a Chinese and once with an English system locale.
class tst_qt_translations : public QObject {
    Q_OBJECT

    // A button's text without its keyboard accelerator ("保存(&S)" → "保存").
    static QString plain(const QAbstractButton* b) {
        static const QRegularExpression accel(QStringLiteral("\\(&.\\)|&"));
        return b->text().remove(accel);
    }

private slots:
    void initTestCase() { InstallQtTranslations(); }

    void saveDialogButtons() {
        QFileDialog d(nullptr, QStringLiteral("导出"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.show();
        auto* box = d.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QPushButton* save = box->button(QDialogButtonBox::Save);
        if (!save) // the dialog's accept button is Open relabelled by the accept mode
            save = box->button(QDialogButtonBox::Open);
        QVERIFY(save);
        QCOMPARE(plain(save), QStringLiteral("保存"));
        QCOMPARE(plain(box->button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
    }

    void standardButtons() {
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        QCOMPARE(plain(box.button(QDialogButtonBox::Cancel)), QStringLiteral("取消"));
        QCOMPARE(plain(box.button(QDialogButtonBox::Yes)), QStringLiteral("是"));
    }
};

QTEST_MAIN(tst_qt_translations)
#include "tst_qt_translations.moc"
