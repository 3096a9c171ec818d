#include "plant/sys_tree.h"

#include <QHash>
#include <QStringList>

TSysTree::~TSysTree() = default;

qint32 FindNodeByLocationPath(const QList<TSysTreeNode>& nodes, const QString& path) {
    if (path.isEmpty())
        return 0;
    QHash<qint32, const TSysTreeNode*> byID;
    for (const TSysTreeNode& n : nodes)
        byID.insert(n.NodeID, &n);
    for (const TSysTreeNode& n : nodes) {
        if (n.ParentID == 0)
            continue;
        // Built from the node up; a title may itself hold a dot, so whole
        // paths are compared, never their parts.
        QStringList titles{n.Title};
        const TSysTreeNode* p = byID.value(n.ParentID);
        for (int depth = 0; p && p->ParentID != 0 && depth < nodes.size(); ++depth) {
            titles.prepend(p->Title);
            p = byID.value(p->ParentID);
        }
        if (p && titles.join(QLatin1Char('.')) == path)
            return n.NodeID;
    }
    return 0;
}
