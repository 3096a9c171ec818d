#pragma once

#include <QStringList>
#include <QTreeWidget>

// A read-only list under a view's statistics, small lime text on black, as
// tall as its rows and as wide as its page: the columns share the width, the
// page never scrolls sideways for it. Hidden while empty.
class TStatsList : public QTreeWidget {
    Q_OBJECT
public:
    TStatsList(const QString& objectName, const QString& accessibleName, const QStringList& header,
               QWidget* parent);
    // Shows the list as tall as its rows now hold, or hides it when it holds none.
    void FitRows();
};
