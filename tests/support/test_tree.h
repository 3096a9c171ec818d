#pragma once

#include "plant/sys_tree.h"

// A stored tree of any name, for trees the fixture does not hold.
class TTestTree : public TSysTree {
public:
    explicit TTestTree(QString name) : FName(std::move(name)) {}
    QString GetRootTitle() const override { return QStringLiteral("根-") + FName; }
    QString GetTreeName() const override { return FName; }
    int GetRootNodeType() const override { return 7; }

private:
    QString FName;
};
