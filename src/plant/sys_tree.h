#pragma once

#include <QList>
#include <QString>

class TSQLConnection;
class TSQLTransaction;

// One row of a stored tree as a view shows it.
struct TSysTreeNode {
    qint32 NodeID = 0;
    qint32 ParentID = 0; // 0 for a root
    QString Title;
    int NodeType = 0;
};

// One named tree of sys_trees. A concrete tree names itself and its root;
// the root row is inserted when the tree has none.
class TSysTree {
public:
    virtual ~TSysTree();
    TSysTree(const TSysTree&) = delete;
    TSysTree& operator=(const TSysTree&) = delete;

    virtual QString GetRootTitle() const = 0;
    virtual QString GetTreeName() const = 0;
    virtual int GetRootNodeType() const = 0;
    // Every node of the tree, parents before their children (by parent_id,
    // then ord), as a tree view is filled from them.
    virtual QList<TSysTreeNode> ReadNodes();

    // node_id of the root, inserting the root row when the tree has none.
    qint32 EnsureRoot();
    // Inserts a root row in the given transaction; answers its node_id.
    qint32 InsertRoot(const QString& treeName, const QString& title, int nodeType,
                      TSQLTransaction* transaction);

    qint32 RootID() const { return FRootID; }

protected:
    // Subclasses call Initialize() at the end of their constructor: the
    // root lookup needs their answers, which a base constructor cannot reach.
    explicit TSysTree(TSQLConnection* connection);
    void Initialize() { FRootID = EnsureRoot(); }

    TSQLConnection* FConnection; // not owned
    qint32 FRootID = 0;
};
