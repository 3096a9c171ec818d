/*
 * Runs FormatText over a table of formats, arguments and expected texts; a missing argument or an
 * unknown specifier must still give text, not an error.
 */
#include "base/format.h"

#include <QTest>

class tst_format : public QObject {
    Q_OBJECT
private slots:
    void format_data() {
        QTest::addColumn<QString>("fmt");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("caption") << "%s[版本：%s@%s]"
                                 << QVariantList{"Merolan", "WIN64", "2019-08-24 20:11:22"}
                                 << "Merolan[版本：WIN64@2019-08-24 20:11:22]";
        QTest::newRow("int") << "共%d台" << QVariantList{42} << "共42台";
        QTest::newRow("percent") << "%d%%" << QVariantList{7} << "7%";
        QTest::newRow("one decimal") << "%.1f" << QVariantList{13.800689} << "13.8";
        // 5.26 rounds to 5.3, three characters, so a width of 4 puts one blank in front.
        QTest::newRow("width") << "[%4.1f]" << QVariantList{5.26} << "[ 5.3]";
        QTest::newRow("missing argument") << "a%sb" << QVariantList{} << "ab";
        // %x stays as it is and uses up no argument, so %s still gets y.
        QTest::newRow("unknown kept") << "%x%s" << QVariantList{"y"} << "%xy";
        QTest::newRow("trailing percent") << "50%" << QVariantList{} << "50%";
    }
    void format() {
        QFETCH(QString, fmt);
        QFETCH(QVariantList, args);
        QFETCH(QString, expected);
        QCOMPARE(FormatText(fmt, args), expected);
    }
};

QTEST_APPLESS_MAIN(tst_format)
#include "tst_format.moc"
