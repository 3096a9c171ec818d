/*
 * Records this build in the database: its module row, its packed program and its permission nodes.
 * RegisterModule compares the stored version with the built one, reads and checks the program when
 * the built one is greater, then adds the permission paths, all on the query's own transaction.
 * RegisterPermissionPath walks down from the root and inserts just the nodes it does not find, so
 * a repeated run adds none.
 */
#include "deploy/module_registration.h"

#include "config/log.h"
#include "config/module_consts.h"
#include "db/trans_query.h"
#include "deploy/upgrade.h"
#include "platform/program_paths.h"
#include "store/release_store.h"

#include <QFile>
#include <QFileInfo>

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

TRegistrationResult RegisterModule(TSQLConnection* db) {
    return RegisterModule(db, DefaultRegistrationSource());
}

TRegistrationResult RegisterModule(TSQLConnection* db, const TRegistrationSource& source) {
    TRegistrationResult result;
    // One unit: run again as a whole when a cluster node refuses its commit.
    RunTransactionUnit(db, [&](TSQLQueryEx& Q) {
        // A retried unit starts with a fresh result, or it would still report the upload of an
        // attempt that was rolled back.
        result = {};
        const TReleaseStore store(db, Q.QueryTransaction());
        QString stored = store.RegisteredVersion(ModulePath);
        // A stored version with DEBUG in it counts as none, so an ordinary version compares
        // greater and replaces it.
        if (stored.contains(QLatin1String("DEBUG")))
            stored.clear();

        // Bytes are compared, not dates: 2024-05-02 09:00:00 follows 2024-05-01 23:00:00 because
        // its first differing digit is greater. An equal version uploads nothing.
        if (ModuleVersion.toUtf8().compare(stored.toUtf8()) > 0) {
            const QString exe = source.ExePath.isEmpty() ? Platform::ProgramFilePath() : source.ExePath;
            const QByteArray program = ReadProgramFile(exe);
            // Checked before anything is written: a refused upload leaves no
            // row claiming its version.
            result.Refusal = UploadRefusal(db, Q.QueryTransaction(), program, QFileInfo(exe).fileName());
            if (result.Refusal.isEmpty()) {
                store.SaveModuleRow({ModulePath, source.Icon, 2, QFileInfo(exe).fileName(), ModuleVersion});
                StoreReleaseStream(db, Q.QueryTransaction(), PackBytes(program));
                result.Uploaded = true;
            }
        }
        RegisterPermissions(db, Q.QueryTransaction());
        // Whatever fails (a statement, reading or packing the file) leaves
        // the unit without Free(): rolled back, never half a registration.
    });
    if (!result.Refusal.isEmpty())
        LogErrorFmt(QStringLiteral("%s；权限已注册"), result.Refusal);
    return result;
}

QString RegisteredPrivilegesText() {
    QStringList names;
    for (const auto& [name, id] : ListModulePrivileges())
        names.append(QStringLiteral("“%1/%2”（%3）").arg(FamilyName, name).arg(id));
    return QStringLiteral("模块的权限 %1 已注册。").arg(names.join(QStringLiteral("、")));
}

void RegisterPermissions(TSQLConnection* db, TSQLTransaction* transaction) {
    for (const auto& [name, id] : ListModulePrivileges())
        RegisterPermissionPath(db, transaction, id, name);
}

void RegisterPermissionPath(TSQLConnection* db, TSQLTransaction* transaction, qint32 id,
                            const QString& path) {
    const QStringList parts = path.split('/', Qt::SkipEmptyParts);
    const TPermissionTreeStore tree(db, transaction);
    qint64 root = tree.FindRoot(PermissionTree);
    if (root == 0)
        root = tree.InsertRoot(PermissionTree, FamilyName, FamilyName);
    qint64 parent = root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // A node that exists is reused as it is; its data and text are not rewritten.
        if (const qint64 found = tree.FindChild(parent, parts[i])) {
            parent = found;
            continue;
        }
        const bool last = i == parts.size() - 1;
        // For a path a/b/c the level runs 1, 2, 3 and the value after it 1, 2, 4. A path of one
        // part gets 1 there, yet it is also the last part and so carries the id and the full text.
        TPermissionTreeStore::TNode node{PermissionTree, parent, id, qint32(i + 1), i == 0 ? 1 : (last ? 4 : 2),
                                         parts[i], std::nullopt, QString()};
        if (last) {
            node.Data = id;
            node.Text = FamilyName + '/' + path;
        }
        parent = tree.InsertNode(node);
    }
}
