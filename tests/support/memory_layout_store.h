#pragma once

#include "db/db_errors.h"
#include "plant/env_thresholds.h"
#include "plant/factory_layout.h"
#include "plant/humidity.h"
#include "plant/machine_latest_status.h"
#include "store/store_interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

// The plant's layout and the machines' latest statuses held in memory,
// answered as the layout store answers them from sys_trees, machines and
// vwMachineLatestStatus (tests/store/tst_layout_store reads the same plant
// from the server): nodes by parent then ord, an area's sub-areas by ord or
// else its machines by class (case ignored) then number, locations as the
// dotted titles below the root.
class TMemoryLayoutStore : public ILayoutStore {
public:
    // One row of sys_trees. A node without a rectangle reads as 0 0 0 0.
    struct Node {
        qint32 NodeID = 0;
        qint32 ParentID = 0; // 0 for a root
        QString Title;
        TLayoutRect Rect; // relative to the parent
        int Ord = 0;
        int NodeType = 0;
        QString TreeName = TFacoriesLayout().GetTreeName();
    };

    // The interface's calls are const, as the server's store keeps no state
    // of its own; these tables are this one's state.
    mutable std::vector<Node> Nodes;
    // Each machine as a row of the status view: its place (class, location,
    // rectangle in its area, sensor) and its latest reading. A machine
    // without a sensor reads no values, and the absolute humidity follows
    // from the two readings, as in the view.
    std::vector<TMStatus> Machines;
    // When given, the alert codes follow the machines' thresholds there (the
    // defaults for a machine it lacks), as the view derives them from
    // j_attr; otherwise the codes held in Machines are answered.
    const IThresholdsStore* Thresholds = nullptr;

    // Each call as it came ("LoadArea(3)", "ReadLatestStatuses()"), oldest first.
    mutable QStringList Calls;
    // Called with the call's entry before it reads anything; what it throws
    // is that call's failure.
    std::function<void(const QString& call)> BeforeCall;

    // The next calls fail as after a lost connection that could not be made
    // again: that many of them, or every one until Reconnect.
    void Disconnect(int calls = -1) { FFailing = calls; }
    void Reconnect() { FFailing = 0; }
    // What the server's store raises when the link went and connecting
    // again failed too.
    static ESQLDatabaseError LostConnectionError() {
        return ESQLDatabaseError(
            2003, ConnectionLostText() + QStringLiteral("\r\nCan't connect to server on '127.0.0.1' (111)"),
            false, true);
    }

    TMStatus* Machine(const QString& num) {
        for (TMStatus& m : Machines)
            if (m.MachineNum == num)
                return &m;
        return nullptr;
    }

    // The plant of sql/test_fixture.sql, with its latest readings and the
    // alert codes they have against its thresholds (TestPlantThresholds).
    void LoadTestPlant();
    static std::map<QString, TEnvThresholds> TestPlantThresholds();

    // ------------------------------------------------------------ ILayoutStore

    qint32 EnsureRoot(TSysTree& tree) const override {
        call(QStringLiteral("EnsureRoot(%1)").arg(tree.GetTreeName()));
        const Node* root = rootOf(tree.GetTreeName());
        if (!root) {
            qint32 id = 0;
            for (const Node& n : Nodes)
                id = std::max(id, n.NodeID);
            Node made;
            made.NodeID = id + 1;
            made.Title = tree.GetRootTitle();
            made.NodeType = tree.GetRootNodeType();
            made.TreeName = tree.GetTreeName();
            Nodes.push_back(made);
            root = &Nodes.back();
        }
        tree.SetRootID(root->NodeID);
        return root->NodeID;
    }

    QList<TSysTreeNode> ReadNodes(TSysTree& tree) const override {
        if (tree.RootID() == 0)
            EnsureRoot(tree);
        return ReadExistingNodes(tree);
    }

    QList<TSysTreeNode> ReadExistingNodes(const TSysTree& tree) const override {
        call(QStringLiteral("ReadExistingNodes(%1)").arg(tree.GetTreeName()));
        std::vector<const Node*> rows;
        for (const Node& n : Nodes)
            if (n.TreeName == tree.GetTreeName())
                rows.push_back(&n);
        std::stable_sort(rows.begin(), rows.end(), [](const Node* a, const Node* b) {
            return a->ParentID != b->ParentID ? a->ParentID < b->ParentID : a->Ord < b->Ord;
        });
        QList<TSysTreeNode> nodes;
        for (const Node* n : rows)
            nodes.append({n->NodeID, n->ParentID, n->Title, n->NodeType});
        return nodes;
    }

    void LoadArea(TArea& area, qint32 nodeID) const override {
        if (!area.FStatuses)
            throw std::logic_error("no machine status list for this area");
        call(QStringLiteral("LoadArea(%1)").arg(nodeID));
        if (!area.FStatuses->Loaded())
            area.FStatuses->Replace(ReadLatestStatuses());
        area.FNodeID = nodeID;
        const Node* node = find(nodeID);
        area.FTitle = node ? node->Title : QString();
        area.FRect = node ? node->Rect : TLayoutRect{};
        area.FLocation = area.FTitle;
        // The titles of the ancestors below the root, as fnCompareNodes
        // climbs (at most 256 steps, so a circle ends).
        const Node* up = node ? find(node->ParentID) : nullptr;
        for (int steps = 0; up && up->ParentID != 0 && steps < 256; ++steps) {
            area.FLocation = up->Title + QLatin1Char('.') + area.FLocation;
            up = find(up->ParentID);
        }
        loadChildren(area);
        loadMachineNums(area);
    }

    void ReloadArea(TArea& area) const override {
        if (!area.FStatuses)
            throw std::logic_error("no machine status list for this area");
        call(QStringLiteral("ReloadArea(%1)").arg(area.FNodeID));
        area.FStatuses->Replace(ReadLatestStatuses());
        try {
            LoadArea(area, area.FNodeID);
        } catch (...) {
            area.FChildren.clear();
            throw;
        }
    }

    std::vector<std::shared_ptr<TMStatus>> ReadLatestStatuses() const override {
        call(QStringLiteral("ReadLatestStatuses()"));
        std::vector<std::shared_ptr<TMStatus>> items;
        items.reserve(Machines.size());
        for (const TMStatus& m : Machines)
            items.push_back(std::make_shared<TMStatus>(viewRow(m)));
        return items;
    }

private:
    static constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    mutable int FFailing = 0; // calls still to fail; -1: all

    void call(const QString& entry) const {
        Calls.append(entry);
        if (FFailing != 0) {
            if (FFailing > 0)
                --FFailing;
            throw LostConnectionError();
        }
        if (BeforeCall)
            BeforeCall(entry);
    }
    const Node* find(qint32 nodeID) const {
        for (const Node& n : Nodes)
            if (n.NodeID == nodeID)
                return &n;
        return nullptr;
    }
    const Node* rootOf(const QString& treeName) const {
        for (const Node& n : Nodes)
            if (n.TreeName == treeName && n.ParentID == 0)
                return &n;
        return nullptr;
    }
    // Machines by class as the server collates it (case ignored), then by number.
    static bool machineOrder(const TMStatus* a, const TMStatus* b) {
        const int byClass = a->MachineClass.compare(b->MachineClass, Qt::CaseInsensitive);
        return byClass != 0 ? byClass < 0 : a->MachineNum < b->MachineNum;
    }
    std::vector<const TMStatus*> machinesWhere(const std::function<bool(const TMStatus&)>& where) const {
        std::vector<const TMStatus*> found;
        for (const TMStatus& m : Machines)
            if (where(m))
                found.push_back(&m);
        std::stable_sort(found.begin(), found.end(), machineOrder);
        return found;
    }
    static int alert(double value, double min, double max) {
        if (std::isnan(value))
            return 0;
        return value < min ? -1 : value > max ? 1 : 0;
    }
    TMStatus viewRow(const TMStatus& m) const {
        TMStatus s = m;
        if (!s.HasSensor)
            s.Temperature = s.RH = NaN;
        s.AbsH = std::isnan(s.Temperature) || std::isnan(s.RH) ? NaN : RHToAbsH(s.Temperature, s.RH);
        if (Thresholds) {
            const TEnvThresholds t = Thresholds->Read(s.MachineNum);
            s.AlertT = alert(s.Temperature, t.Limits.TempMin, t.Limits.TempMax);
            s.AlertRH = alert(s.RH, t.Limits.RHMin, t.Limits.RHMax);
            s.AlertAbsH = alert(s.AbsH, t.AbsHMin, t.AbsHMax);
        }
        return s;
    }

    void loadChildren(TArea& area) const {
        area.FChildren.clear();
        std::vector<const Node*> rows;
        for (const Node& n : Nodes)
            if (n.ParentID == area.FNodeID && area.FNodeID != 0)
                rows.push_back(&n);
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Node* a, const Node* b) { return a->Ord < b->Ord; });
        if (rows.empty()) {
            loadMachineAreas(area);
            return;
        }
        area.FMachineLevel = false;
        for (const Node* n : rows) {
            auto child = std::make_unique<TArea>(area.FStatuses);
            child->FParent = &area;
            child->FNodeID = n->NodeID;
            child->FTitle = n->Title;
            child->FLocation = area.FLocation + QLatin1Char('.') + child->FTitle;
            child->FRect = n->Rect;
            area.FChildren.push_back(std::move(child));
        }
    }

    void loadMachineAreas(TArea& area) const {
        area.FMachineLevel = true;
        area.FChildren.clear();
        for (const TMStatus* s :
             machinesWhere([&](const TMStatus& m) { return m.MachineLocation == area.FLocation; })) {
            auto m = std::make_unique<TMachineArea>(area.FStatuses);
            m->FParent = &area;
            m->FNodeID = -1;
            m->FTitle = s->MachineNum;
            m->FLocation = area.FLocation;
            m->FRect = {s->LayoutTop, s->LayoutLeft, s->LayoutWidth, s->LayoutHeight};
            m->FStatus = area.FStatuses->FindByNum(m->FTitle);
            area.FChildren.push_back(std::move(m));
        }
    }

    void loadMachineNums(TArea& area) const {
        area.FMachineNums.clear();
        area.FSensorMachineNums.clear();
        const QString below = area.FLocation + QLatin1Char('.');
        for (const TMStatus* s : machinesWhere([&](const TMStatus& m) {
                 return m.MachineLocation == area.FLocation || m.MachineLocation.startsWith(below);
             })) {
            area.FMachineNums.append(s->MachineNum);
            if (s->HasSensor)
                area.FSensorMachineNums.append(s->MachineNum);
        }
    }
};

inline std::map<QString, TEnvThresholds> TMemoryLayoutStore::TestPlantThresholds() {
    std::map<QString, TEnvThresholds> t;
    for (const char* num : {"A1-01", "A1-02", "A1-03", "A1-04", "A1-05", "A10-01", "A10-02", "A-99", "B-02",
                            "B-03", "B-04", "B-05", "B'06"})
        t[QString::fromUtf8(num)] = TEnvThresholds{};
    t[QStringLiteral("B-01")] = {{}, 14.0, 19.0};
    return t;
}

inline void TMemoryLayoutStore::LoadTestPlant() {
    // Rectangles as the fixture stores them: left, top, right, bottom.
    const auto rect = [](double l, double t, double r, double b) { return TLayoutRect{t, l, r - l, b - t}; };
    Nodes = {
        {1, 0, QStringLiteral("Veyra生产布局"), rect(0, 0, 400, 300), 0, 0},
        {2, 1, QStringLiteral("车间A"), rect(10, 10, 210, 110), 1, 1},
        {3, 2, QStringLiteral("线1"), rect(10, 10, 190, 40), 1, 2},
        {4, 2, QStringLiteral("线10"), rect(10, 50, 190, 90), 2, 2},
        {5, 1, QStringLiteral("车间B"), rect(220, 10, 390, 110), 2, 1},
        {6, 1, QStringLiteral("空区"), rect(10, 120, 110, 200), 3, 1},
        {7, 1, QStringLiteral("未规划"), {}, 4, 1},
        {20, 0, QStringLiteral("Veyra智慧生产系统"), {}, 0, 0, QStringLiteral("系统权限")},
    };
    struct Row {
        const char *Num, *Class, *Position, *Location;
        double L, T, R, B;
        bool Sensor, CommFailure;
        double Temperature, RH;
        int AlertT, AlertRH, AlertAbsH;
    };
    const Row rows[] = {
        {"A1-01", "贴片机", "线1-1", "车间A.线1", 10, 5, 40, 25, true, false, 28.0, 65.0, 0, 0, 0},
        {"A1-02", "贴片机", "线1-2", "车间A.线1", 45, 5, 75, 25, true, false, 36.0, 62.0, 1, 0, 0},
        {"A1-03", "贴片机", "线1-3", "车间A.线1", 80, 5, 110, 25, true, false, NaN, NaN, 0, 0, 0},
        {"A1-04", "Reflow", "线1-4", "车间A.线1", 115, 5, 145, 25, false, false, NaN, NaN, 0, 0, 0},
        {"A1-05", "reflow", "线1-5", "车间A.线1", 150, 5, 180, 25, true, true, 28.0, 64.0, 0, 0, 0},
        {"A10-01", "贴片机", "线10-1", "车间A.线10", 10, 5, 40, 35, true, false, 30.0, 55.0, 0, -1, 0},
        {"A10-02", "贴片机", "线10-2", "车间A.线10", 45, 35, 75, 5, true, false, 27.0, NaN, 0, 0, 0},
        {"A-99", "贴片机", "车间A", "车间A", 0, 0, 10, 10, false, false, NaN, NaN, 0, 0, 0},
        {"B-01", "恒温柜", "B1", "车间B", 10, 10, 40, 30, true, false, 30.0, 66.0, 0, 0, 1},
        {"B-02", "恒温柜", "B2", "车间B", 50, 10, 80, 30, true, false, 26.0, 61.0, 0, 0, 0},
        {"B-03", "恒温柜", "B3", "车间B", 90, 10, 120, 30, true, false, 24.0, 72.0, -1, 1, 0},
        {"B-04", "恒温柜", "B4", "车间B", 130, 10, 160, 30, true, false, NaN, NaN, 0, 0, 0},
        {"B-05", "恒温柜", "B5", "车间B", 10, 50, 40, 70, true, false, 27.5, 66.0, 0, 0, 0},
        {"B'06", "恒温柜", "B6", "车间B", 50, 50, 80, 70, true, false, 27.0, 63.0, 0, 0, 0},
    };
    Machines.clear();
    for (const Row& r : rows) {
        TMStatus m;
        m.MachineNum = QString::fromUtf8(r.Num);
        m.MachineClass = QString::fromUtf8(r.Class);
        m.MachinePosition = QString::fromUtf8(r.Position);
        m.MachineLocation = QString::fromUtf8(r.Location);
        m.LayoutLeft = r.L;
        m.LayoutTop = r.T;
        m.LayoutWidth = r.R - r.L;
        m.LayoutHeight = r.B - r.T;
        m.HasSensor = r.Sensor;
        m.CommFailure = r.CommFailure;
        m.Temperature = r.Temperature;
        m.RH = r.RH;
        m.AlertT = r.AlertT;
        m.AlertRH = r.AlertRH;
        m.AlertAbsH = r.AlertAbsH;
        Machines.push_back(m);
    }
}
