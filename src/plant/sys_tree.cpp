#include "plant/sys_tree.h"

#include "db/trans_query.h"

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

QList<TSysTreeNode> TSysTree::ReadNodes() {
    if (FRootID == 0)
        FRootID = EnsureRoot();
    TSQLQueryEx q(FConnection);
    q.SetSQL(
        QStringLiteral("select * from sys_trees where (tree_name = :tree_name) order by parent_id, ord"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(GetTreeName());
    q.Open();
    QList<TSysTreeNode> nodes;
    nodes.reserve(q.RecordCount());
    while (!q.Eof()) {
        TSysTreeNode n;
        n.NodeID = q.FieldByName(QStringLiteral("node_id")).AsInteger();
        n.ParentID = q.FieldByName(QStringLiteral("parent_id")).AsInteger();
        n.Title = q.FieldByName(QStringLiteral("node_title")).AsString();
        n.NodeType = q.FieldByName(QStringLiteral("node_type")).AsInteger();
        nodes.append(std::move(n));
        q.Next();
    }
    q.Free();
    return nodes;
}
