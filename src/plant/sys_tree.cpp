#include "plant/sys_tree.h"

#include "db/trans_query.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

TSysTree::TSysTree(TSQLConnection* connection) : FConnection(connection) {}

TSysTree::~TSysTree() = default;

qint32 TSysTree::EnsureRoot() {
    TSQLQueryEx q(FConnection);
    q.SetSQL(QStringLiteral(
        "select node_id from sys_trees where (tree_name = :tree_name) and (parent_id is NULL)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(GetTreeName());
    q.Open();
    qint32 id;
    if (q.IsEmpty())
        id = InsertRoot(GetTreeName(), GetRootTitle(), GetRootNodeType(), q.QueryTransaction());
    else
        id = q.Fields(0).AsInteger();
    q.Free(); // commits the inserted root too
    return id;
}

qint32 TSysTree::InsertRoot(const QString& treeName, const QString& title, int nodeType,
                            TSQLTransaction* transaction) {
    TSQLQueryEx q(FConnection, transaction);
    q.SetSQL(QStringLiteral("insert into sys_trees(tree_name, node_title, node_type) values(:tree_name, "
                            ":node_title, :node_type)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(treeName);
    q.ParamByName(QStringLiteral("node_title")).SetAsString(title);
    q.ParamByName(QStringLiteral("node_type")).SetAsInteger(nodeType);
    q.Execute();
    const qint32 id = qint32(q.LastInsertID());
    q.Free();
    return id;
}

void TSysTree::LoadTree(QTreeWidget* tv, const QList<QIcon>* images) {
    if (FRootID == 0)
        FRootID = EnsureRoot();

    // Whatever happens while loading, the view ends up painting again and
    // shows what was loaded, expanded.
    struct UpdateBracket {
        QTreeWidget* tv;
        explicit UpdateBracket(QTreeWidget* t) : tv(t) { tv->setUpdatesEnabled(false); }
        ~UpdateBracket() {
            tv->setUpdatesEnabled(true);
            tv->expandAll();
        }
    } bracket(tv);
    tv->clear();

    TSQLQueryEx q(FConnection);
    q.SetSQL(
        QStringLiteral("select * from sys_trees where (tree_name = :tree_name) order by parent_id, ord"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(GetTreeName());
    q.Open();

    // Parents come before their children in this order, so each parent is
    // found among the nodes added so far; the map gives the same node that a
    // scan of the view would, without making the load quadratic.
    QHash<qint32, QTreeWidgetItem*> added;
    added.reserve(q.RecordCount());
    while (!q.Eof()) {
        const QString title = q.FieldByName(QStringLiteral("node_title")).AsString();
        const qint32 parentID = q.FieldByName(QStringLiteral("parent_id")).AsInteger();
        const qint32 nodeID = q.FieldByName(QStringLiteral("node_id")).AsInteger();
        QTreeWidgetItem* parent = added.value(parentID, nullptr);
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
        node->setText(0, title);
        node->setData(0, NodeIDRole, nodeID);
        if (images) {
            const int type = q.FieldByName(QStringLiteral("node_type")).AsInteger();
            node->setData(0, ImageIndexRole, type);
            node->setIcon(0, images->value(type));
        }
        if (!added.contains(nodeID))
            added.insert(nodeID, node);
        q.Next();
    }
    q.Free();
}

QTreeWidgetItem* FindNodeByID(QTreeWidget* tv, qint32 id) {
    for (QTreeWidgetItemIterator it(tv); *it; ++it)
        if (NodeIDOf(*it) == id)
            return *it;
    return nullptr;
}

qint32 NodeIDOf(const QTreeWidgetItem* node) {
    return node->data(0, NodeIDRole).toInt();
}
