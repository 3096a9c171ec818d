#include "store/layout_store.h"

#include "plant/factory_layout.h"
#include "plant/sys_tree.h"

#include "db/DM.h"
#include "support/app_fixture.h"
#include "support/test_tree.h"

#include <QTest>

namespace {

// "title(id<parent:type)" per node in the order read, joined by ",".
QString nodes(TSysTree& tree, TSQLConnection* db) {
    QStringList out;
    for (const TSysTreeNode& n : TLayoutStore(db).ReadNodes(tree))
        out << QStringLiteral("%1(%2<%3:%4)").arg(n.Title).arg(n.NodeID).arg(n.ParentID).arg(n.NodeType);
    return out.join(QLatin1Char(','));
}

} // namespace

class tst_sys_tree_store : public QObject {
    Q_OBJECT
    AppFixture F;

private slots:
    void initTestCase() { QVERIFY2(F.SetUp(QStringLiteral("merolan_t_sys_tree")), qPrintable(F.Error)); }
    void cleanupTestCase() { F.TearDown(); }

    void missingTreeGetsItsRoot() {
        TTestTree tree(QStringLiteral("新树"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QVERIFY(tree.RootID() > 0);
        QCOMPARE(F.Scalar(QStringLiteral("select concat(node_id, '|', node_title, '|', node_type, '|', "
                                         "ifnull(parent_id, 'NULL')) from sys_trees where "
                                         "tree_name='新树'")),
                 QStringLiteral("%1|根-新树|7|NULL").arg(tree.RootID()));
        QCOMPARE(nodes(tree, F.DM->AppDB.get()), QStringLiteral("根-新树(%1<0:7)").arg(tree.RootID()));
        // A second tree object finds the root instead of adding one.
        TTestTree again(QStringLiteral("新树"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(again);
        QCOMPARE(again.RootID(), tree.RootID());
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from sys_trees where tree_name='新树'")),
                 QStringLiteral("1"));
    }

    // Roots first, then each parent's children by ord, so a parent is read
    // before its children whenever its own parent sorts earlier.
    void readOrder() {
        F.Exec(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_title, node_type) values "
            "(500, '顺序', NULL, 0, 'R', 0), (503, '顺序', 500, 2, 'C', 1), (501, '顺序', 500, 1, 'A', 1), "
            "(502, '顺序', 501, 0, 'A1', 2), (504, '其他', NULL, 0, 'X', 0)"));
        TTestTree tree(QStringLiteral("顺序"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QCOMPARE(tree.RootID(), 500);
        QCOMPARE(nodes(tree, F.DM->AppDB.get()), QStringLiteral("R(500<0:0),A(501<500:1),C(503<500:1),A1(502<501:2)"));
    }

    // A tree with two roots: the first by ord is the tree's, none is added.
    void twoRoots() {
        F.Exec(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_title) values "
            "(300, '双根', NULL, 0, '甲'), (301, '双根', NULL, 1, '乙'), (302, '双根', 301, 0, '丙')"));
        TTestTree tree(QStringLiteral("双根"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QCOMPARE(tree.RootID(), 300);
        QCOMPARE(F.Scalar(QStringLiteral("select count(*) from sys_trees where tree_name='双根'")),
                 QStringLiteral("3"));
        QCOMPARE(nodes(tree, F.DM->AppDB.get()), QStringLiteral("甲(300<0:0),乙(301<0:0),丙(302<301:0)"));
    }

    // A child whose parent sorts later is read before it, and one whose
    // parent is missing is read all the same (the tree view puts both at the top).
    void childBeforeItsParent() {
        F.Exec(QStringLiteral(
            "insert into sys_trees(node_id, tree_name, parent_id, ord, node_title, node_type) values "
            "(400, '缺父', NULL, 0, 'R', 0), (401, '缺父', 400, 1, 'A', 1), (402, '缺父', 999, 0, 'orphan', "
            "2), "
            "(403, '缺父', 400, 2, 'C', 1), (405, '缺父', 403, 0, 'D', 2), (406, '缺父', 401, 0, 'A1', 2), "
            "(407, '缺父', 401, 1, 'A2', 2), (420, '缺父', 400, 3, 'F', 1), (410, '缺父', 420, 0, 'E', 2), "
            "(404, '缺父', 410, 0, 'late', 2)"));
        TTestTree tree(QStringLiteral("缺父"));
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(tree);
        QCOMPARE(tree.RootID(), 400);
        QCOMPARE(nodes(tree, F.DM->AppDB.get()),
                 QStringLiteral("R(400<0:0),A(401<400:1),C(403<400:1),F(420<400:1),A1(406<401:2),"
                                "A2(407<401:2),D(405<403:2),late(404<410:2),E(410<420:2),orphan(402<999:2)"));
    }

    void layoutTree() {
        TFacoriesLayout layout;
        TLayoutStore(F.DM->AppDB.get()).EnsureRoot(layout);
        QCOMPARE(layout.RootID(), 1);
        QCOMPARE(nodes(layout, F.DM->AppDB.get()),
                 QStringLiteral("Veyra生产布局(1<0:0),车间A(2<1:1),车间B(5<1:1),空区(6<1:1),未规划(7<1:1),"
                                "线1(3<2:2),线10(4<2:2)"));
    }
};

QTEST_MAIN(tst_sys_tree_store)
#include "tst_sys_tree_store.moc"
