#include "widgets/sys_tree_view.h"

#include "plant/sys_tree.h"

#include <QHash>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

void LoadTree(const QList<TSysTreeNode>& nodes, QTreeWidget* tv, const QList<QIcon>* images) {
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

    // Parents come before their children in this order, so each parent is
    // found among the nodes added so far; the map gives the same node that a
    // scan of the view would, without making the load quadratic.
    QHash<qint32, QTreeWidgetItem*> added;
    added.reserve(nodes.size());
    for (const TSysTreeNode& n : nodes) {
        QTreeWidgetItem* parent = added.value(n.ParentID, nullptr);
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tv);
        node->setText(0, n.Title);
        // A title the narrow tree cuts off shows whole on hover.
        node->setToolTip(0, n.Title);
        node->setData(0, NodeIDRole, n.NodeID);
        if (images) {
            node->setData(0, ImageIndexRole, n.NodeType);
            node->setIcon(0, images->value(n.NodeType));
        }
        if (!added.contains(n.NodeID))
            added.insert(n.NodeID, node);
    }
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

QTreeWidget* NewLayoutTree(QWidget* parent) {
    auto* tv = new QTreeWidget(parent);
    tv->setObjectName(QStringLiteral("tvLayouts"));
    tv->setAccessibleName(QStringLiteral("厂区布局"));
    tv->setHeaderHidden(true);
    tv->setColumnCount(1);
    tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv->setRootIsDecorated(true);
    tv->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette p = tv->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Base));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::Text));
    tv->setPalette(p);
    return tv;
}

std::optional<qint32> SelectedAreaID(const QTreeWidget* tv) {
    const QList<QTreeWidgetItem*> selected = tv->selectedItems();
    if (selected.isEmpty() || !selected.first()->parent())
        return std::nullopt;
    return NodeIDOf(selected.first());
}
