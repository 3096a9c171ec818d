#pragma once

#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "plant/sys_tree.h"
#include "store/store_interfaces.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TSQLConnection;
class TSQLTransaction;

// The stored trees of sys_trees (the plant layout among them), the plant's
// areas and the latest status of every machine.
class TLayoutStore : public ILayoutStore {
public:
    explicit TLayoutStore(TSQLConnection* db) : FDb(db) {}

    // Finds the tree's root, inserting the root row when the tree has none,
    // and keeps its id in the tree; answers it.
    qint32 EnsureRoot(TSysTree& tree) const override;
    // Inserts a root row in the given transaction; answers its node_id.
    qint32 InsertRoot(const QString& treeName, const QString& title, int nodeType,
                      TSQLTransaction* transaction) const;
    // Every node of the tree, parents before their children (by parent_id,
    // then ord), as a tree view is filled from them; the root is made first
    // when the tree has none yet.
    QList<TSysTreeNode> ReadNodes(TSysTree& tree) const override;
    // The nodes the tree has, without making a root: for readers that must
    // not write.
    QList<TSysTreeNode> ReadExistingNodes(const TSysTree& tree) const override;

    // Fills the area of the node with its sub-areas (one level) or its
    // machines, and the machine numbers at or below it; reads the machine
    // statuses first when the area's status list holds none yet.
    void LoadArea(TArea& area, qint32 nodeID) const override;
    // Rereads every machine status, then the area. An area whose reading
    // fails keeps no children: half of them would draw a part as the whole.
    void ReloadArea(TArea& area) const override;

    // One reading of vwMachineLatestStatus.
    std::vector<std::shared_ptr<TMStatus>> ReadLatestStatuses() const override;

private:
    void loadChildren(TArea& area) const;
    void loadMachineAreas(TArea& area) const;
    void loadMachineNums(TArea& area) const;
    TSQLConnection* FDb; // not owned
};
