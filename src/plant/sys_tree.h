#pragma once

#include <QList>
#include <QString>

// One row of a stored tree as a view shows it.
struct TSysTreeNode {
    qint32 NodeID = 0;
    qint32 ParentID = 0; // 0 for a root
    QString Title;
    int NodeType = 0;
};

// One named tree of sys_trees. A concrete tree names itself and its root;
// the store inserts the root row when the tree has none and keeps its id here.
class TSysTree {
public:
    TSysTree() = default;
    virtual ~TSysTree();
    TSysTree(const TSysTree&) = delete;
    TSysTree& operator=(const TSysTree&) = delete;

    virtual QString GetRootTitle() const = 0;
    virtual QString GetTreeName() const = 0;
    virtual int GetRootNodeType() const = 0;

    // node_id of the root; 0 until the store has found or made it.
    qint32 RootID() const { return FRootID; }
    void SetRootID(qint32 id) { FRootID = id; }

private:
    qint32 FRootID = 0;
};

// The node whose location path (the titles from the first level below the
// root down to it, joined by ".") is path; 0 when none is, or for an empty
// path. nodes as the store reads them: a root has ParentID 0.
qint32 FindNodeByLocationPath(const QList<TSysTreeNode>& nodes, const QString& path);
