/*
 * Keeps program releases as numbered parts in desktop_app_files, their announced version in
 * desktop_app_modules, and the permission nodes in sys_trees. The two stores share no state with
 * each other; each method makes its own query on the connection and transaction given to the
 * constructor, and frees it before returning. StoreStream and LoadStream are a pair: the part
 * numbers written by the first are the order in which the second joins the data. In the permission
 * tree, the ids returned by the find and insert methods serve as parent ids for the next level.
 */
#include "store/release_store.h"

#include "db/trans_query.h"

#include <QRegularExpression>

// ------------------------------------------------------------ TReleaseStore

QString TReleaseStore::StoredVersion(const QString& moduleName) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(QStringLiteral("select v64 from desktop_app_modules where module_name=:module_name"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.Open();
    const QString stored = q.IsEmpty() ? QString() : q.Fields(0).AsString();
    q.Free();
    return stored;
}

// Clears the target's old parts first, whatever their version, because a shorter new release would
// otherwise leave surplus old parts behind that LoadStream would append. The version is written to
// the module's row last, after all parts are in.
void TReleaseStore::StoreStream(const QString& moduleName, const QString& targetOS, const QString& version,
                                const QByteArray& stream, qsizetype partSize) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(
        QStringLiteral("delete from desktop_app_files where app_name=:module_name and target_OS=:target_OS"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(targetOS);
    q.Execute();
    q.SetSQL(QStringLiteral("insert into desktop_app_files(app_name, target_OS, app_ver, part_no, file_data)"
                            "values(:module_name, :target_OS, :app_ver, :part_no, x:file_data)"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(targetOS);
    q.ParamByName(QStringLiteral("app_ver")).SetAsString(version);
    qint32 part = 0;
    // With 2500 bytes and a partSize of 1000, parts 0, 1 and 2 hold 1000, 1000 and 500 bytes.
    // partSize must be above zero, or pos would not advance. An empty stream inserts no part, yet
    // the version below is still updated.
    for (qsizetype pos = 0; pos < stream.size(); pos += partSize, ++part) {
        q.ParamByName(QStringLiteral("part_no")).SetAsInteger(part);
        // The statement has x before the parameter, so the bytes go in as a hexadecimal literal:
        // two bytes 0x0A 0xFF become 0AFF, twice as many characters as bytes.
        q.ParamByName(QStringLiteral("file_data"))
            .SetAsBinaryHex(QString::fromLatin1(stream.mid(pos, partSize).toHex().toUpper()));
        q.Execute();
    }
    // An update alone creates no row, so a module must already be registered for its version to be
    // recorded. v64 belongs to the module and not to a target: storing for one target changes the
    // version announced for the others too.
    q.SetSQL(QStringLiteral("update desktop_app_modules set v64=:ver where module_name=:module_name"));
    q.ParamByName(QStringLiteral("ver")).SetAsString(version);
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.Execute();
    q.Free();
}

QByteArray TReleaseStore::LoadStream(const QString& moduleName, const QString& targetOS) const {
    TSQLQueryEx q(FDb, FTransaction);
    // The order by is essential: without it the parts could arrive in another sequence and the
    // joined bytes would not be the stored file.
    q.SetSQL(QStringLiteral("select file_data from desktop_app_files where app_name=:module_name and "
                            "target_OS=:target_OS order by part_no"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.ParamByName(QStringLiteral("target_OS")).SetAsString(targetOS);
    q.Open();
    QByteArray stream;
    for (; !q.Eof(); q.Next())
        stream.append(q.Fields(0).AsBytes());
    q.Free();
    return stream;
}

// Returns an optional so that a module without a row can be told from one whose row has empty
// fields, which StoredVersion cannot do.
std::optional<TReleaseStore::TSlot> TReleaseStore::Slot64(const QString& moduleName) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(QStringLiteral("select fn64, v64 from desktop_app_modules where module_name=:module_name"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.Open();
    std::optional<TSlot> slot;
    if (!q.IsEmpty())
        slot = TSlot{q.Fields(0).AsString(), q.Fields(1).AsString()};
    q.Free();
    return slot;
}

// A release has one row per part, so distinct reduces a target with three parts to one entry. An
// unknown version gives an empty list.
QStringList TReleaseStore::TargetsOfVersion(const QString& moduleName, const QString& version) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(
        QStringLiteral("select distinct target_OS from desktop_app_files where app_name=:module_name and "
                       "app_ver=:app_ver order by target_OS"));
    q.ParamByName(QStringLiteral("module_name")).SetAsString(moduleName);
    q.ParamByName(QStringLiteral("app_ver")).SetAsString(version);
    q.Open();
    QStringList targets;
    for (; !q.Eof(); q.Next())
        targets.append(q.Fields(0).AsString());
    q.Free();
    return targets;
}

QString TReleaseStore::RegisteredVersion(const QString& moduleName) const {
    // The name is the build's own module path, not outside input; quotes
    // are doubled all the same.
    QString name = moduleName;
    name.replace('\'', QStringLiteral("''"));
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(QStringLiteral("select * from desktop_app_modules where module_name='%1'").arg(name));
    q.Open();
    // The select takes all columns, so v64 is found by name and does not depend on the table's
    // column order.
    const QString stored = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("v64")).AsString();
    q.Free();
    return stored;
}

// Inserts the row, or takes the update branch when the insert meets an existing unique key. There,
// IFNULL keeps a stored file name or version when the bound value is NULL, while disp_ord and icon
// are overwritten each time.
void TReleaseStore::SaveModuleRow(const TModuleRow& row) const {
    QString sql = QStringLiteral(
        "insert into desktop_app_modules(module_name, icon, disp_ord, fn32, v32, fn64, v64) "
        "values(:module_name, x:icon, :disp_ord, :fn32, :v32, :fn64, :v64) on duplicate key update "
        "fn32=IFNULL(:fn32, fn32), v32=IFNULL(:v32, v32), fn64=IFNULL(:fn64, fn64), "
        "v64=IFNULL(:v64, v64), disp_ord=:disp_ord, icon=x:icon");
    // Both places lose the whole x:icon, since the x prefix is only valid before a literal. The
    // parameter is then gone from the statement, so the binding below has the same condition. On
    // an existing row this also sets the stored icon to NULL.
    if (!row.Icon)
        sql.replace(QRegularExpression(QStringLiteral("x:icon"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("null"));
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("module_name")).SetAsString(row.ModuleName);
    if (row.Icon)
        q.ParamByName(QStringLiteral("icon")).SetAsBinaryHex(QString::fromLatin1(row.Icon->toHex().toUpper()));
    q.ParamByName(QStringLiteral("disp_ord")).SetAsInteger(row.DispOrd);
    // Bound as NULL, the 32-bit values stay as they are on an update, for IFNULL(NULL, fn32)
    // yields fn32; a new row gets NULL.
    q.ParamByName(QStringLiteral("fn32")).Clear();
    q.ParamByName(QStringLiteral("v32")).Clear();
    q.ParamByName(QStringLiteral("fn64")).SetAsString(row.FileName64);
    q.ParamByName(QStringLiteral("v64")).SetAsString(row.Version64);
    q.Execute();
    q.Free();
}

// ----------------------------------------------------- TPermissionTreeStore

qint64 TPermissionTreeStore::FindRoot(const QString& treeName) const {
    TSQLQueryEx q(FDb, FTransaction);
    // A tree name is shared by all nodes of its tree, so the root is picked out by its missing
    // parent.
    q.SetSQL(
        QStringLiteral("select node_id from sys_trees where (tree_name=:tree_name) and (parent_id is null)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(treeName);
    q.Open();
    const qint64 root = q.IsEmpty() ? 0 : q.Fields(0).AsLargeInt();
    q.Free();
    return root;
}

// Does not look for an existing root, so call FindRoot first and insert only when it answers 0.
// The parent is not set here, and FindRoot relies on that column being NULL.
qint64 TPermissionTreeStore::InsertRoot(const QString& treeName, const QString& title, const QString& text) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(QStringLiteral("insert into sys_trees(tree_name, node_title, node_type, node_text) "
                            "values(:tree_name, :node_title, :node_type, :node_text)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(treeName);
    q.ParamByName(QStringLiteral("node_title")).SetAsString(title);
    q.ParamByName(QStringLiteral("node_type")).SetAsInteger(0);
    q.ParamByName(QStringLiteral("node_text")).SetAsString(text);
    q.Execute();
    // Read directly after the insert and before the query is freed, since the id belongs to the
    // last insert.
    const qint64 id = q.LastInsertID();
    q.Free();
    return id;
}

// Looks at direct children only, and compares titles, so a renamed node counts as a new one.
qint64 TPermissionTreeStore::FindChild(qint64 parentID, const QString& title) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(
        QStringLiteral("select node_id from sys_trees where (parent_id=:parent_id) and (node_title=:node_title)"));
    // The id is bound as a 32-bit integer, so parentID must lie within the qint32 range;
    // InsertNode has the same rule.
    q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(qint32(parentID));
    q.ParamByName(QStringLiteral("node_title")).SetAsString(title);
    q.Open();
    const qint64 id = q.IsEmpty() ? 0 : q.Fields(0).AsLargeInt();
    q.Free();
    return id;
}

// Inserts without checking for a sibling of the same title; FindChild answers that beforehand.
// Level and Ord are stored as given, not derived from the parent.
qint64 TPermissionTreeStore::InsertNode(const TNode& node) const {
    TSQLQueryEx q(FDb, FTransaction);
    q.SetSQL(QStringLiteral("insert into sys_trees(tree_name, parent_id, ord, node_level, node_type, node_title, "
                            "node_data, node_text) values(:tree_name, :parent_id, :ord, :node_level, "
                            ":node_type, :node_title, :node_data, :node_text)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(node.TreeName);
    q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(qint32(node.ParentID));
    q.ParamByName(QStringLiteral("ord")).SetAsInteger(node.Ord);
    q.ParamByName(QStringLiteral("node_level")).SetAsInteger(node.Level);
    q.ParamByName(QStringLiteral("node_type")).SetAsInteger(node.NodeType);
    q.ParamByName(QStringLiteral("node_title")).SetAsString(node.Title);
    // Tests whether a value is present, not whether it is nonzero: Data of 0 is stored with its
    // text, while without Data the Text is dropped.
    if (node.Data) {
        q.ParamByName(QStringLiteral("node_data")).SetAsInteger(*node.Data);
        q.ParamByName(QStringLiteral("node_text")).SetAsString(node.Text);
    } else {
        q.ParamByName(QStringLiteral("node_data")).Clear();
        q.ParamByName(QStringLiteral("node_text")).Clear();
    }
    q.Execute();
    const qint64 id = q.LastInsertID();
    q.Free();
    return id;
}
