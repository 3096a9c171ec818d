#pragma once

#include <QIcon>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;
struct TSysTreeNode;

// Item data roles of the tree items LoadTree fills.
constexpr int NodeIDRole = Qt::UserRole;         // node_id
constexpr int ImageIndexRole = Qt::UserRole + 1; // node_type, only when images are given

// Fills the view with the nodes of a whole tree, parents before their
// children (as the layout store reads them), every node expanded. With
// images, each node shows images[node_type].
void LoadTree(const QList<TSysTreeNode>& nodes, QTreeWidget* tv, const QList<QIcon>* images = nullptr);

// The first item carrying that node id, in display order; nil when none.
QTreeWidgetItem* FindNodeByID(QTreeWidget* tv, qint32 id);
qint32 NodeIDOf(const QTreeWidgetItem* node);
