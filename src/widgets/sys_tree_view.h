#pragma once

#include <QIcon>
#include <QList>

#include <optional>

class QTreeWidget;
class QWidget;
class QTreeWidgetItem;
struct TSysTreeNode;

// Item data roles of the tree items LoadTree fills.
constexpr int NodeIDRole = Qt::UserRole;         // node_id
constexpr int ImageIndexRole = Qt::UserRole + 1; // node_type, only when images are given

// Fills the view with the nodes of a whole tree, parents before their
// children (as the layout store reads them), every node expanded, its title
// also its tooltip. With images, each node shows images[node_type].
void LoadTree(const QList<TSysTreeNode>& nodes, QTreeWidget* tv, const QList<QIcon>* images = nullptr);

// The first item carrying that node id, in display order; nil when none.
QTreeWidgetItem* FindNodeByID(QTreeWidget* tv, qint32 id);
qint32 NodeIDOf(const QTreeWidgetItem* node);

// The layout tree as the views show it ("tvLayouts", announced as 厂区布局):
// no header, read-only, one item selected at a time, the selection shown
// only while the tree has the focus.
QTreeWidget* NewLayoutTree(QWidget* parent);
// The node id of the selected item when it is an area (below the tree's
// first level, the layout root); nothing otherwise.
std::optional<qint32> SelectedAreaID(const QTreeWidget* tv);
