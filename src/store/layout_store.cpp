/*
 * Loads the plant layout from the database: the nodes of a tree, an area with what it contains,
 * and the latest status of the machines. Loading an area first makes sure the shared status list
 * is filled, then reads the node's own title and rectangle, builds its dotted location path, and
 * from that path finds the children and the machine numbers. Children are either sub-areas or,
 * where the node has none, the machines at that location. The machine symbols take their status
 * from the shared list, so that list has to be filled before them.
 */
#include "store/layout_store.h"

#include "db/trans_query.h"

#include <limits>
#include <stdexcept>

namespace {

// Marks a measured value that is null in the database; comparisons with it are false, except !=.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// json_value yields text, and the *1.0 turns it into a number. The four aliases are the names
// readRect looks up, so a query feeding readRect must supply them all.
const QString RectColumns = QStringLiteral(
    "json_value(node_text, '$.rect.top')*1.0 as r_top,json_value(node_text, '$.rect.left')*1.0 as "
    "r_left,json_value(node_text, '$.rect.bottom')*1.0 as r_bottom,json_value(node_text, '$.rect.right')*1.0 "
    "as "
    "r_right");

// The source holds edges, the record an origin and a size: top 10 and bottom 60 give Top 10 and
// Height 50. Top and Left must be set before they are subtracted.
void readRect(const TSQLQueryEx& q, TLayoutRect& r) {
    r.Top = q.FieldByName(QStringLiteral("r_top")).AsFloat();
    r.Left = q.FieldByName(QStringLiteral("r_left")).AsFloat();
    r.Height = q.FieldByName(QStringLiteral("r_bottom")).AsFloat() - r.Top;
    r.Width = q.FieldByName(QStringLiteral("r_right")).AsFloat() - r.Left;
}

// A location path as a LIKE pattern that matches only itself.
QString likeLiteral(const QString& text) {
    // "!" is escaped too, since a bare one would swallow the character after it: "50%!" becomes
    // "50!%!!".
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('!');
        out += c;
    }
    return out;
}

int fieldIndex(const TSQLQueryEx& q, const char* name) {
    return q.FieldIndex(QLatin1String(name));
}

double nullableFloat(const TField& f) {
    return f.IsNull() ? NaN : f.AsFloat();
}

} // namespace

// ------------------------------------------------------------------ trees

qint32 TLayoutStore::EnsureRoot(TSysTree& tree) const {
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral(
        "select node_id from sys_trees where (tree_name = :tree_name) and (parent_id is NULL)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(tree.GetTreeName());
    q.Open();
    // The insert runs in the transaction of the query that found no root, so the check and the
    // insert belong together.
    qint32 id;
    if (q.IsEmpty())
        id =
            InsertRoot(tree.GetTreeName(), tree.GetRootTitle(), tree.GetRootNodeType(), q.QueryTransaction());
    else
        id = q.Fields(0).AsInteger();
    q.Free(); // commits the inserted root too
    // Remembering the id in the tree spares ReadNodes this lookup next time.
    tree.SetRootID(id);
    return id;
}

qint32 TLayoutStore::InsertRoot(const QString& treeName, const QString& title, int nodeType,
                                TSQLTransaction* transaction) const {
    TSQLQueryEx q(FDb, transaction);
    // parent_id is left out of the insert; EnsureRoot recognises a root by its null parent_id.
    q.SetSQL(QStringLiteral("insert into sys_trees(tree_name, node_title, node_type) values(:tree_name, "
                            ":node_title, :node_type)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(treeName);
    q.ParamByName(QStringLiteral("node_title")).SetAsString(title);
    q.ParamByName(QStringLiteral("node_type")).SetAsInteger(nodeType);
    q.Execute();
    const qint32 id = qint32(q.LastInsertID());
    q.Free();
    return id;
}

QList<TSysTreeNode> TLayoutStore::ReadNodes(TSysTree& tree) const {
    // A root id of 0 means that the root has not been looked up yet, so a first read may insert a
    // row.
    if (tree.RootID() == 0)
        EnsureRoot(tree);
    return ReadExistingNodes(tree);
}

// Unlike ReadNodes this never creates a root, so a tree without rows gives an empty list.
QList<TSysTreeNode> TLayoutStore::ReadExistingNodes(const TSysTree& tree) const {
    TSQLQueryEx q(FDb);
    // Siblings come together in their ord order, but a parent need not precede its children: if
    // node 3 lies under node 9, the rows with parent_id 3 come before node 3 itself.
    q.SetSQL(
        QStringLiteral("select * from sys_trees where (tree_name = :tree_name) order by parent_id, ord"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(tree.GetTreeName());
    q.Open();
    QList<TSysTreeNode> nodes;
    nodes.reserve(q.RecordCount());
    while (!q.Eof()) {
        TSysTreeNode n;
        n.NodeID = q.FieldByName(QStringLiteral("node_id")).AsInteger();
        n.ParentID = q.FieldByName(QStringLiteral("parent_id")).AsInteger();
        n.Title = q.FieldByName(QStringLiteral("node_title")).AsString();
        n.NodeType = q.FieldByName(QStringLiteral("node_type")).AsInteger();
        nodes.append(std::move(n));
        q.Next();
    }
    q.Free();
    return nodes;
}

// ------------------------------------------------------------------ areas

void TLayoutStore::LoadArea(TArea& area, qint32 nodeID) const {
    if (!area.FStatuses)
        throw std::logic_error("no machine status list for this area");
    // Only an unfilled list is read here, so opening one area after another shares the same
    // statuses. ReloadArea is the way to refresh them.
    if (!area.FStatuses->Loaded())
        area.FStatuses->Replace(ReadLatestStatuses());
    area.FNodeID = nodeID;
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral("select node_title, ") + RectColumns +
             QStringLiteral(" from sys_trees where (node_id=:node_id)"));
    q.ParamByName(QStringLiteral("node_id")).SetAsInteger(nodeID);
    q.Open();
    area.FTitle = q.FieldByName(QStringLiteral("node_title")).AsString();
    readRect(q, area.FRect);
    q.Close();

    // The path grows from the node upwards. Rows come deepest level first and each title goes in
    // front: "C" becomes "B.C", then "A.B.C". Without a row the path is the title alone.
    area.FLocation = area.FTitle;
    q.SetSQL(
        QStringLiteral("select node_title from sys_trees where (node_level>0) and (fnCompareNodes(node_id, "
                       ":node_id) > 0) order by node_level desc"));
    q.ParamByName(QStringLiteral("node_id")).SetAsInteger(nodeID);
    q.Open();
    while (!q.Eof()) {
        area.FLocation =
            q.FieldByName(QStringLiteral("node_title")).AsString() + QLatin1Char('.') + area.FLocation;
        q.Next();
    }
    q.Free();
    // Both calls need the finished FLocation: child paths extend it, and the machine queries
    // compare with it.
    loadChildren(area);
    loadMachineNums(area);
}

void TLayoutStore::ReloadArea(TArea& area) const {
    if (!area.FStatuses)
        throw std::logic_error("no machine status list for this area");
    // A failed status read leaves the old list, which the symbols share: the
    // area keeps showing the last good statuses.
    area.FStatuses->Replace(ReadLatestStatuses());
    try {
        LoadArea(area, area.FNodeID);
    } catch (...) {
        // Half-read children would draw a part of the area as all of it.
        area.FChildren.clear();
        // The caller still learns of the failure; the area is left without children, while its
        // title and rectangle may already be new.
        throw;
    }
}

void TLayoutStore::loadChildren(TArea& area) const {
    area.FChildren.clear();
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral("select node_id, node_title, ") + RectColumns +
             QStringLiteral(" from sys_trees where (parent_id=:parent_id) order by `ord`"));
    q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(area.FNodeID);
    q.Open();
    // A node without child nodes is taken as the lowest level, and its machines become the
    // children instead.
    if (q.IsEmpty()) {
        q.Free();
        loadMachineAreas(area);
        return;
    }
    area.FMachineLevel = false;
    while (!q.Eof()) {
        // The child gets only its title, path and rectangle. Its own children and machine numbers
        // are not read until LoadArea is called for it.
        auto child = std::make_unique<TArea>(area.FStatuses);
        // The child keeps the address of its parent, so the area must stay where it is while its
        // children live.
        child->FParent = &area;
        child->FNodeID = q.FieldByName(QStringLiteral("node_id")).AsInteger();
        child->FTitle = q.FieldByName(QStringLiteral("node_title")).AsString();
        child->FLocation = area.FLocation + QLatin1Char('.') + child->FTitle;
        readRect(q, child->FRect);
        area.FChildren.push_back(std::move(child));
        q.Next();
    }
    q.Free();
}

// Matches the location exactly, so machines further down are not drawn here, whereas
// loadMachineNums counts them in.
void TLayoutStore::loadMachineAreas(TArea& area) const {
    area.FMachineLevel = true;
    area.FChildren.clear();
    TSQLQueryEx q(FDb);
    q.SetSQL(
        QStringLiteral("select * from vwMachineLatestStatus where (machine_location=:m_location) order by "
                       "`machine_class`, `machine_num`"));
    q.ParamByName(QStringLiteral("m_location")).SetAsString(area.FLocation);
    q.Open();
    area.FChildren.reserve(size_t(q.RecordCount()));
    while (!q.Eof()) {
        auto m = std::make_unique<TMachineArea>(area.FStatuses);
        m->FParent = &area;
        // A machine has no node of its own in sys_trees, so no real node id can be given.
        m->FNodeID = -1;
        m->FTitle = q.FieldByName(QStringLiteral("machine_num")).AsString();
        // A machine's number is not part of the path; it carries the location of the area it
        // stands in.
        m->FLocation = area.FLocation;
        readRect(q, m->FRect);
        // Taken from the shared list by machine number, not from this query's row, so the symbol
        // shows what the list holds.
        m->FStatus = area.FStatuses->FindByNum(m->FTitle);
        area.FChildren.push_back(std::move(m));
        q.Next();
    }
    q.Free();
}

// Collects the machines at the area and at all levels below it. Both lists keep the query's order,
// and the sensor list is a subset of the other.
void TLayoutStore::loadMachineNums(TArea& area) const {
    area.FMachineNums.clear();
    area.FSensorMachineNums.clear();
    TSQLQueryEx q(FDb);
    // The path goes into LIKE escaped, so an area title holding % or _
    // selects no other area's machines.
    q.SetSQL(
        QStringLiteral("select machine_num, t_sensor from machines where (machine_location=:m_location) or "
                       "(machine_location like concat(:m_location_pattern, '.%') escape '!') order by "
                       "`machine_class`, `machine_num`"));
    q.ParamByName(QStringLiteral("m_location")).SetAsString(area.FLocation);
    q.ParamByName(QStringLiteral("m_location_pattern")).SetAsString(likeLiteral(area.FLocation));
    q.Open();
    area.FMachineNums.reserve(q.RecordCount());
    while (!q.Eof()) {
        const QString num = q.FieldByName(QStringLiteral("machine_num")).AsString();
        area.FMachineNums.append(num);
        if (q.FieldByName(QStringLiteral("t_sensor")).AsInteger() == 1)
            area.FSensorMachineNums.append(num);
        q.Next();
    }
    q.Free();
}

// --------------------------------------------------------------- statuses

std::vector<std::shared_ptr<TMStatus>> TLayoutStore::ReadLatestStatuses() const {
    if (!FDb)
        throw std::logic_error("machine status list without a database");
    std::vector<std::shared_ptr<TMStatus>> items;
    TSQLQueryEx q(FDb);
    q.SetSQL(QStringLiteral("select * from vwMachineLatestStatus"));
    q.Open();
    // Column positions are looked up once before the loop, so each row is read by index and not by
    // name.
    const int iNum = fieldIndex(q, "machine_num"), iClass = fieldIndex(q, "machine_class"),
              iPos = fieldIndex(q, "machine_position"), iLoc = fieldIndex(q, "machine_location"),
              iLeft = fieldIndex(q, "r_left"), iTop = fieldIndex(q, "r_top"),
              iRight = fieldIndex(q, "r_right"), iBottom = fieldIndex(q, "r_bottom"),
              iComm = fieldIndex(q, "comm_failure"), iSensor = fieldIndex(q, "t_sensor"),
              iT = fieldIndex(q, "temperature"), iRH = fieldIndex(q, "RH"), iAbsH = fieldIndex(q, "absH"),
              iAlertT = fieldIndex(q, "alertT"), iAlertRH = fieldIndex(q, "alertRH"),
              iAlertAbsH = fieldIndex(q, "alertAbsH");
    items.reserve(size_t(q.RecordCount()));
    while (!q.Eof()) {
        auto s = std::make_shared<TMStatus>();
        s->MachineNum = q.Fields(iNum).AsString();
        s->MachineClass = q.Fields(iClass).AsString();
        s->MachinePosition = q.Fields(iPos).AsString();
        s->MachineLocation = q.Fields(iLoc).AsString();
        s->LayoutLeft = q.Fields(iLeft).AsFloat();
        s->LayoutTop = q.Fields(iTop).AsFloat();
        // Width and height come from the edges, so left and top must be read first: left 20 and
        // right 50 give a width of 30.
        s->LayoutWidth = q.Fields(iRight).AsFloat() - s->LayoutLeft;
        s->LayoutHeight = q.Fields(iBottom).AsFloat() - s->LayoutTop;
        s->CommFailure = q.Fields(iComm).AsInteger() == 1;
        s->HasSensor = q.Fields(iSensor).AsInteger() == 1;
        // A null measurement becomes NaN and so stays distinct from a true reading of 0.
        s->Temperature = nullableFloat(q.Fields(iT));
        s->RH = nullableFloat(q.Fields(iRH));
        s->AbsH = nullableFloat(q.Fields(iAbsH));
        s->AlertT = q.Fields(iAlertT).AsInteger();
        s->AlertRH = q.Fields(iAlertRH).AsInteger();
        s->AlertAbsH = q.Fields(iAlertAbsH).AsInteger();
        items.push_back(std::move(s));
        q.Next();
    }
    q.Free();
    return items;
}
