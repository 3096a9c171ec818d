#include "widgets/space_wrap_label.h"

#include <QTest>

// The refresh time's label beside a scroll bar: where one line does not fit
// it breaks at the spaces only, each part whole.
class tst_space_wrap_label : public QObject {
    Q_OBJECT

private slots:
    void breaksAtSpaces_data() {
        QTest::addColumn<QString>("widthOf"); // the widest line the label is given room for
        QTest::addColumn<QStringList>("lines");
        const QString text = QStringLiteral(" 2027-01-04 15:56:29 刷新");
        QTest::newRow("room for all") << text << QStringList{text};
        QTest::newRow("all but the word")
            << QStringLiteral(" 2027-01-04 15:56:29")
            << QStringList{QStringLiteral(" 2027-01-04 15:56:29"), QStringLiteral("刷新")};
        QTest::newRow("the time and the word")
            << QStringLiteral("15:56:29 刷新")
            << QStringList{QStringLiteral(" 2027-01-04"), QStringLiteral("15:56:29 刷新")};
        QTest::newRow("less than a word")
            << QStringLiteral(" 20")
            << QStringList{QStringLiteral(" 2027-01-04"), QStringLiteral("15:56:29"), QStringLiteral("刷新")};
    }
    void breaksAtSpaces() {
        QFETCH(QString, widthOf);
        QFETCH(QStringList, lines);
        TSpaceWrapLabel l(nullptr);
        l.setText(QStringLiteral(" 2027-01-04 15:56:29 刷新"));
        const int width = l.fontMetrics().horizontalAdvance(widthOf);
        QCOMPARE(l.Lines(width), lines);
        QCOMPARE(l.heightForWidth(width),
                 l.fontMetrics()
                     .boundingRect(QRect(0, 0, width, 1000), 0, lines.join(QLatin1Char('\n')))
                     .height());
        // Never narrower than its widest part, which then stands alone.
        QCOMPARE(l.minimumSizeHint().width(),
                 l.fontMetrics().horizontalAdvance(QStringLiteral(" 2027-01-04")));
    }
};

QTEST_MAIN(tst_space_wrap_label)
#include "tst_space_wrap_label.moc"
