#pragma once

#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class TSQLConnection;
class TSQLTransaction;

// Item data roles of the tree items LoadTree fills.
constexpr int NodeIDRole = Qt::UserRole;         // node_id
constexpr int ImageIndexRole = Qt::UserRole + 1; // node_type, only when images are given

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
    // Fills the view with the whole tree, every node expanded. With images,
    // each node shows images[node_type].
    virtual void LoadTree(QTreeWidget* tv, const QList<QIcon>* images = nullptr);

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

// The first item carrying that node id, in display order; nil when none.
QTreeWidgetItem* FindNodeByID(QTreeWidget* tv, qint32 id);
qint32 NodeIDOf(const QTreeWidgetItem* node);
