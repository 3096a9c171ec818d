/*
 * Each test fills a real QTreeWidget from a fixed node list through LoadTree, then checks what the
 * widget holds. The shape helpers flatten the whole tree into one string, so a single comparison
 * covers titles, ids, nesting and sibling order. The lookup, image and selection tests read single
 * items back through FindNodeByID, NodeIDOf and SelectedAreaID. The tests share only the constant
 * lists; each run builds its own widget, so order between tests does not matter.
 */
#include "widgets/sys_tree_view.h"

#include "plant/sys_tree.h"

#include <QTest>
#include <QTreeWidget>

namespace {

// The nodes of a tree as the layout store reads them (tests/store/
// tst_sys_tree_store reads these from the server): roots first, then each
// parent's children by ord.
const QList<TSysTreeNode> TwoRoots{{300, 0, QStringLiteral("甲"), 0},
                                   {301, 0, QStringLiteral("乙"), 0},
                                   {302, 301, QStringLiteral("丙"), 0}};
// "late" comes (parent 410) before its parent E, whose own parent 420 sorts
// after 410; "orphan"'s parent 999 is not in the tree.
const QList<TSysTreeNode> MissingParents{
    {400, 0, QStringLiteral("R"), 0},    {401, 400, QStringLiteral("A"), 1},
    {403, 400, QStringLiteral("C"), 1},  {420, 400, QStringLiteral("F"), 1},
    {406, 401, QStringLiteral("A1"), 2}, {407, 401, QStringLiteral("A2"), 2},
    {405, 403, QStringLiteral("D"), 2},  {404, 410, QStringLiteral("late"), 2},
    {410, 420, QStringLiteral("E"), 2},  {402, 999, QStringLiteral("orphan"), 2}};
// The test plant's layout.
const QList<TSysTreeNode> PlantLayout{
    {1, 0, QStringLiteral("Veyra生产布局"), 0}, {2, 1, QStringLiteral("车间A"), 1},
    {5, 1, QStringLiteral("车间B"), 1},         {6, 1, QStringLiteral("空区"), 1},
    {7, 1, QStringLiteral("未规划"), 1},        {3, 2, QStringLiteral("线1"), 2},
    {4, 2, QStringLiteral("线10"), 2}};

// "title(id)[children]" in display order, top-level nodes joined by ",".
QString shape(QTreeWidgetItem* item) {
    QString s = QStringLiteral("%1(%2)").arg(item->text(0)).arg(NodeIDOf(item));
    // Brackets appear only when there are children: a leaf gives "丙(302)", its parent
    // "乙(301)[丙(302)]".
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
// Leaves are skipped because they have nothing to expand; a tree without any parent item therefore
// passes.
bool allExpanded(QTreeWidget& tv) {
    for (QTreeWidgetItemIterator it(&tv); *it; ++it)
        if ((*it)->childCount() > 0 && !(*it)->isExpanded())
            return false;
    return true;
}

} // namespace

class tst_sys_tree_view : public QObject {
    Q_OBJECT

private slots:
    void twoRoots() {
        QTreeWidget tv;
        LoadTree(TwoRoots, &tv);
        QCOMPARE(shape(tv), QStringLiteral("甲(300),乙(301)[丙(302)]"));
        QCOMPARE(FindNodeByID(&tv, 302)->toolTip(0), QStringLiteral("丙"));
    }

    // A parent not (yet) in the view when its child is read leaves the child at the top.
    void missingParents() {
        QTreeWidget tv;
        LoadTree(MissingParents, &tv);
        // 404 is read before its parent 410, so it stays at the top even though 410 appears later.
        // 410 itself nests, because 420 was read earlier.
        QCOMPARE(shape(tv),
                 QStringLiteral("R(400)[A(401)[A1(406),A2(407)],C(403)[D(405)],F(420)[E(410)]],late(404),"
                                "orphan(402)"));
        QVERIFY(allExpanded(tv));
        // An invalid QVariant means the role holds no value at all, which differs from a stored
        // index of 0.
        QCOMPARE(tv.topLevelItem(0)->data(0, ImageIndexRole), QVariant()); // no images given
    }

    void findNodeByID_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("root") << 400 << "R";
        QTest::newRow("deep") << 405 << "D";
        QTest::newRow("orphan at top") << 402 << "orphan";
        QTest::newRow("absent") << 999 << "";
        // Roots carry 0 as their parent id, but no node has that id, so the lookup must give null.
        QTest::newRow("zero") << 0 << "";
    }
    void findNodeByID() {
        QFETCH(int, id);
        QFETCH(QString, title);
        QTreeWidget tv;
        LoadTree(MissingParents, &tv);
        QTreeWidgetItem* node = FindNodeByID(&tv, id);
        // A null node becomes a null QString, which compares equal to the empty title in the rows
        // that expect no match.
        QCOMPARE(node ? node->text(0) : QString(), title);
        if (node)
            QCOMPARE(NodeIDOf(node), id);
    }

    void imagesByNodeType() {
        QList<QIcon> images;
        for (int i = 0; i < 3; ++i) {
            QPixmap p(8, 8);
            p.fill(QColor(i * 100, 0, 0));
            images << QIcon(p);
        }
        QTreeWidget tv;
        // LoadTree must drop items already in the widget; if this one survived, its title would
        // show up in the shape string below.
        tv.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("stale")}));
        LoadTree(PlantLayout, &tv, &images);
        QCOMPARE(shape(tv),
                 QStringLiteral("Veyra生产布局(1)[车间A(2)[线1(3),线10(4)],车间B(5),空区(6),未规划(7)]"));
        // The stored index matches the last field of each PlantLayout entry: node 1 has 0, node 2
        // has 1 and node 4 has 2, all within the three images.
        QCOMPARE(FindNodeByID(&tv, 1)->data(0, ImageIndexRole).toInt(), 0);
        QCOMPARE(FindNodeByID(&tv, 2)->data(0, ImageIndexRole).toInt(), 1);
        QCOMPARE(FindNodeByID(&tv, 4)->data(0, ImageIndexRole).toInt(), 2);
        QVERIFY(!FindNodeByID(&tv, 4)->icon(0).isNull());
        QVERIFY(allExpanded(tv));
    }

    // The views load an area only for a selected node below the layout root.
    void selectedAreaID_data() {
        QTest::addColumn<int>("selected"); // 0: nothing selected
        QTest::addColumn<int>("areaID");   // 0: no area
        QTest::newRow("nothing selected") << 0 << 0;
        QTest::newRow("the layout root") << 1 << 0;
        QTest::newRow("a workshop") << 2 << 2;
        QTest::newRow("a line in a workshop") << 4 << 4;
    }
    void selectedAreaID() {
        QFETCH(int, selected);
        QFETCH(int, areaID);
        QWidget parent;
        QTreeWidget* tv = NewLayoutTree(&parent);
        QCOMPARE(tv->objectName(), QStringLiteral("tvLayouts"));
        LoadTree(PlantLayout, tv);
        // Ids other than 0 must exist in PlantLayout, since the lookup result is used without a
        // null check. Only the selection is set here, not the current item.
        if (selected)
            FindNodeByID(tv, selected)->setSelected(true);
        const std::optional<qint32> id = SelectedAreaID(tv);
        // An empty optional turns into 0, which can stand for "no area" because no node in
        // PlantLayout has that id.
        QCOMPARE(id.value_or(0), areaID);
    }
};

// The macro supplies main() with the application object that widgets and pixmaps need. The moc
// include must follow the class, as Q_OBJECT is used in a .cpp file.
QTEST_MAIN(tst_sys_tree_view)
#include "tst_sys_tree_view.moc"
