#include "deploy/module_registration.h"

#include "db/trans_query.h"
#include "deploy/upgrade.h"
#include "platform/program_paths.h"
#include "config/module_consts.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString PermissionTree = QStringLiteral("系统权限");
} // namespace

TRegistrationSource DefaultRegistrationSource() {
    TRegistrationSource s;
    QFile icon(QStringLiteral(":/images/app_icon.png"));
    if (icon.open(QIODevice::ReadOnly))
        s.Icon = icon.readAll();
    return s;
}

void RegisterModule(TSQLConnection* db) {
    RegisterModule(db, DefaultRegistrationSource());
}

void RegisterModule(TSQLConnection* db, const TRegistrationSource& source) {
    // One unit: run again as a whole when a cluster node refuses its commit.
    RunTransactionUnit(db, [&](TSQLQueryEx& Q) {
        QString name = ModulePath;
        name.replace('\'', QStringLiteral("''"));
        Q.SetSQL(QStringLiteral("select * from desktop_app_modules where module_name='%1'").arg(name));
        Q.Open();
        QString stored = Q.IsEmpty() ? QString() : Q.FieldByName(QStringLiteral("v64")).AsString();
        if (stored.contains(QLatin1String("DEBUG")))
            stored.clear();
        Q.Close();

        if (ModuleVersion.toUtf8().compare(stored.toUtf8()) > 0) {
            QString sql = QStringLiteral(
                "insert into desktop_app_modules(module_name, icon, disp_ord, fn32, v32, fn64, v64) "
                "values(:module_name, x:icon, :disp_ord, :fn32, :v32, :fn64, :v64) on duplicate key update "
                "fn32=IFNULL(:fn32, fn32), v32=IFNULL(:v32, v32), fn64=IFNULL(:fn64, fn64), "
                "v64=IFNULL(:v64, v64), disp_ord=:disp_ord, icon=x:icon");
            if (!source.Icon)
                sql.replace(
                    QRegularExpression(QStringLiteral("x:icon"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("null"));
            Q.SetSQL(sql);
            Q.ParamByName(QStringLiteral("module_name")).SetAsString(ModulePath);
            if (source.Icon)
                Q.ParamByName(QStringLiteral("icon"))
                    .SetAsBinaryHex(QString::fromLatin1(source.Icon->toHex().toUpper()));
            Q.ParamByName(QStringLiteral("disp_ord")).SetAsInteger(2);
            Q.ParamByName(QStringLiteral("fn32")).Clear();
            Q.ParamByName(QStringLiteral("v32")).Clear();
            const QString exe = source.ExePath.isEmpty() ? Platform::ProgramFilePath() : source.ExePath;
            Q.ParamByName(QStringLiteral("fn64")).SetAsString(QFileInfo(exe).fileName());
            Q.ParamByName(QStringLiteral("v64")).SetAsString(ModuleVersion);
            Q.Execute();
            UploadExecutable(db, Q.QueryTransaction(), exe);
        }
        RegisterPermissions(db, Q.QueryTransaction());
        // Whatever fails (a statement, reading or packing the file, a
        // refused signature) leaves the unit without Free(): rolled back,
        // never half a registration.
    });
}

void RegisterPermissions(TSQLConnection* db, TSQLTransaction* transaction) {
    for (const auto& [name, id] : ListModulePrivileges())
        RegisterPermissionPath(db, transaction, id, name);
}

void RegisterPermissionPath(TSQLConnection* db, TSQLTransaction* transaction, qint32 id,
                            const QString& path) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    TSQLQueryEx q(db, transaction);
    q.SetSQL(
        QStringLiteral("select node_id from sys_trees where (tree_name=:tree_name) and (parent_id is null)"));
    q.ParamByName(QStringLiteral("tree_name")).SetAsString(PermissionTree);
    q.Open();
    qint64 root = q.IsEmpty() ? 0 : q.Fields(0).AsLargeInt();
    q.Close();
    if (root == 0) {
        q.SetSQL(QStringLiteral("insert into sys_trees(tree_name, node_title, node_type, node_text) "
                                "values(:tree_name, :node_title, :node_type, :node_text)"));
        q.ParamByName(QStringLiteral("tree_name")).SetAsString(PermissionTree);
        q.ParamByName(QStringLiteral("node_title")).SetAsString(FamilyName);
        q.ParamByName(QStringLiteral("node_type")).SetAsInteger(0);
        q.ParamByName(QStringLiteral("node_text")).SetAsString(FamilyName);
        q.Execute();
        root = q.LastInsertID();
    }
    qint64 parent = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        q.SetSQL(QStringLiteral(
            "select node_id from sys_trees where (parent_id=:parent_id) and (node_title=:node_title)"));
        q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(qint32(parent));
        q.ParamByName(QStringLiteral("node_title")).SetAsString(parts[i]);
        q.Open();
        if (!q.IsEmpty()) {
            parent = q.Fields(0).AsLargeInt();
            q.Close();
            continue;
        }
        q.Close();
        const bool last = i == parts.size() - 1;
        q.SetSQL(QStringLiteral(
            "insert into sys_trees(tree_name, parent_id, ord, node_level, node_type, node_title, "
            "node_data, node_text) values(:tree_name, :parent_id, :ord, :node_level, "
            ":node_type, :node_title, :node_data, :node_text)"));
        q.ParamByName(QStringLiteral("tree_name")).SetAsString(PermissionTree);
        q.ParamByName(QStringLiteral("parent_id")).SetAsInteger(qint32(parent));
        q.ParamByName(QStringLiteral("ord")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("node_level")).SetAsInteger(qint32(i + 1));
        q.ParamByName(QStringLiteral("node_type")).SetAsInteger(i == 0 ? 1 : (last ? 4 : 2));
        q.ParamByName(QStringLiteral("node_title")).SetAsString(parts[i]);
        if (last) {
            q.ParamByName(QStringLiteral("node_data")).SetAsInteger(id);
            q.ParamByName(QStringLiteral("node_text")).SetAsString(FamilyName + '/' + path);
        } else {
            q.ParamByName(QStringLiteral("node_data")).Clear();
            q.ParamByName(QStringLiteral("node_text")).Clear();
        }
        q.Execute();
        parent = q.LastInsertID();
    }
    q.Free();
}
