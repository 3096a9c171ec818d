#include "widgets/stats_list.h"

#include "base/named_colours.h"

#include <QHeaderView>

TStatsList::TStatsList(const QString& objectName, const QString& accessibleName, const QStringList& header,
                       QWidget* parent)
    : QTreeWidget(parent) {
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setColumnCount(int(header.size()));
    setHeaderLabels(header);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    this->header()->setStretchLastSection(false);
    this->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The last column takes what is left, never more: on a narrow panel its
    // cells elide rather than push the column out of sight (as the stretched
    // last section it would stay at least 100 wide).
    this->header()->setSectionResizeMode(int(header.size()) - 1, QHeaderView::Stretch);
    this->header()->setMinimumSectionSize(
        QFontMetrics(this->header()->font()).horizontalAdvance(header.last()) + 12);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, NamedColours::Lime);
    setPalette(p);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
    hide();
}

void TStatsList::FitRows() {
    // Row 0 stands for all rows in the height below: a 20 pixel header and 5 rows of 16 give 20 +
    // 5 * 16 + 2 = 102.
    const int rows = topLevelItemCount();
    setVisible(rows > 0);
    // As tall as its rows: the page scrolls, not the list.
    if (rows > 0)
        setFixedHeight(header()->sizeHint().height() + rows * sizeHintForRow(0) + 2);
}
