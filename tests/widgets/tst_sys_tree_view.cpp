#include "widgets/sys_tree_view.h"

#include "store/layout_store.h"
#include "plant/factory_layout.h"
#include "plant/sys_tree.h"

#include "db/DM.h"
#include "support/gui_fixture.h"
#include "support/test_tree.h"

#include <QTest>
#include <QTreeWidget>

namespace {

// "title(id)[children]" in display order, top-level nodes joined by ",".
QString shape(QTreeWidgetItem* item) {
    QString s = QStringLiteral("%1(%2)").arg(item->text(0)).arg(NodeIDOf(item));
    if (item->childCount() > 0) {
        QStringList kids;
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += QLatin1Char('[') + kids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return s;
}
QString shape(QTreeWidget& tv) {
    QStringList top;
    for (int i = 0; i < tv.topLevelItemCount(); ++i)
        top << shape(tv.topLevelItem(i));
    return top.join(QLatin1Char(','));
}
bool allExpanded(QTreeWidget& tv) {
    for (QTreeWidgetItemIterator it(&tv); *it; ++it)
        if ((*it)->childCount() > 0 && !(*it)->isExpanded())
            return false;
    return true;
}

} // namespace

class tst_sys_tree_view : public QObject {
    Q_OBJECT
    GuiAppFixture F;

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_sys_tree_view")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }

    void twoRoots() {
        F.Exec(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_title) values "
            "(300, '双根', NULL, 0, '甲'), (301, '双根', NULL, 1, '乙'), (302, '双根', 301, 0, '丙')"));
        TTestTree tree(QStringLiteral("双根"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QCOMPARE(tree.RootID(), 300);
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from sys_trees where tree_name='双根'")),
                 QStringLiteral("3"));
        QTreeWidget tv;
        LoadTree(TLayoutStore(F.DM->AppDB.get()).ReadNodes(tree), &tv);
        QCOMPARE(shape(tv), QStringLiteral("甲(300),乙(301)[丙(302)]"));
    }

    // A parent not (yet) in the view when its child is read leaves the child at the top.
    void missingParents() {
        F.Exec(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_title, node_type) values "
            "(400, '缺父', NULL, 0, 'R', 0), (401, '缺父', 400, 1, 'A', 1), (402, '缺父', 999, 0, 'orphan', "
            "2), "
            "(403, '缺父', 400, 2, 'C', 1), (405, '缺父', 403, 0, 'D', 2), (406, '缺父', 401, 0, 'A1', 2), "
            "(407, '缺父', 401, 1, 'A2', 2), (420, '缺父', 400, 3, 'F', 1), (410, '缺父', 420, 0, 'E', 2), "
            "(404, '缺父', 410, 0, 'late', 2)"));
        TTestTree tree(QStringLiteral("缺父"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QTreeWidget tv;
        LoadTree(TLayoutStore(F.DM->AppDB.get()).ReadNodes(tree), &tv);
        // "late" is read (parent 410) before its parent E, whose own parent 420 sorts after 410.
        QCOMPARE(shape(tv),
                 QStringLiteral("R(400)[A(401)[A1(406),A2(407)],C(403)[D(405)],F(420)[E(410)]],late(404),"
                                "orphan(402)"));
        QVERIFY(allExpanded(tv));
        QCOMPARE(tv.topLevelItem(0)->data(0, ImageIndexRole), QVariant()); // no images given
    }

    void findNodeByID_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("root") << 400 << "R";
        QTest::newRow("deep") << 405 << "D";
        QTest::newRow("orphan at top") << 402 << "orphan";
        QTest::newRow("absent") << 999 << "";
        QTest::newRow("zero") << 0 << "";
    }
    void findNodeByID() {
        QFETCH(int, id);
        QFETCH(QString, title);
        TTestTree tree(QStringLiteral("缺父"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QTreeWidget tv;
        LoadTree(TLayoutStore(F.DM->AppDB.get()).ReadNodes(tree), &tv);
        QTreeWidgetItem* node = FindNodeByID(&tv, id);
        QCOMPARE(node ? node->text(0) : QString(), title);
        if (node)
            QCOMPARE(NodeIDOf(node), id);
    }

    void imagesByNodeType() {
        TFacoriesLayout layout;
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(layout);
        QCOMPARE(layout.RootID(), 1);
        QList<QIcon> images;
        for (int i = 0; i < 3; ++i) {
            QPixmap p(8, 8);
            p.fill(QColor(i * 100, 0, 0));
            images << QIcon(p);
        }
        QTreeWidget tv;
        tv.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("stale")}));
        LoadTree(TLayoutStore(F.DM->AppDB.get()).ReadNodes(layout), &tv, &images);
        QCOMPARE(shape(tv),
                 QStringLiteral("Veyra生产布局(1)[车间A(2)[线1(3),线10(4)],车间B(5),空区(6),未规划(7)]"));
        QCOMPARE(FindNodeByID(&tv, 1)->data(0, ImageIndexRole).toInt(), 0);
        QCOMPARE(FindNodeByID(&tv, 2)->data(0, ImageIndexRole).toInt(), 1);
        QCOMPARE(FindNodeByID(&tv, 4)->data(0, ImageIndexRole).toInt(), 2);
        QVERIFY(!FindNodeByID(&tv, 4)->icon(0).isNull());
        QVERIFY(allExpanded(tv));
    }
};

QTEST_MAIN(tst_sys_tree_view)
#include "tst_sys_tree_view.moc"
