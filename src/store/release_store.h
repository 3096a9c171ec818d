#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class TSQLConnection;
class TSQLTransaction;

// The module's row in desktop_app_modules and its releases in
// desktop_app_files.
class TReleaseStore {
public:
    // Without a transaction each call runs in one of its own.
    explicit TReleaseStore(TSQLConnection* db, TSQLTransaction* transaction = nullptr)
        : FDb(db), FTransaction(transaction) {}

    // v64 of the module's row; empty when there is none.
    QString StoredVersion(const QString& moduleName) const;
    // Replaces the module's release for the target with the stream, in parts,
    // and records its version as the module's v64.
    void StoreStream(const QString& moduleName, const QString& targetOS, const QString& version,
                     const QByteArray& stream, qsizetype partSize) const;
    // The parts of the release in order, joined; empty when there is none.
    QByteArray LoadStream(const QString& moduleName, const QString& targetOS) const;

    // The 64-bit slot of the module's row: the file name and stamp of the
    // release it announces. None when the module has no row.
    struct TSlot {
        QString FileName; // fn64
        QString Version;  // v64
    };
    std::optional<TSlot> Slot64(const QString& moduleName) const;
    // The targets for which releases of that stamp are stored.
    QStringList TargetsOfVersion(const QString& moduleName, const QString& version) const;

    // The registration's row: what it stores for the 64-bit program.
    struct TModuleRow {
        QString ModuleName;
        std::optional<QByteArray> Icon; // none: NULL
        qint32 DispOrd = 0;
        QString FileName64;
        QString Version64;
    };
    // v64 of the module's row as the registration reads it; empty when none.
    QString RegisteredVersion(const QString& moduleName) const;
    // Inserts the row or updates it (the 32-bit columns keep their values).
    void SaveModuleRow(const TModuleRow& row) const;

private:
    TSQLConnection* FDb;            // not owned
    TSQLTransaction* FTransaction;  // not owned; may be nil
};

// The permission tree of sys_trees, into which the module registers its
// privileges.
class TPermissionTreeStore {
public:
    TPermissionTreeStore(TSQLConnection* db, TSQLTransaction* transaction)
        : FDb(db), FTransaction(transaction) {}

    // node_id of the tree's root; 0 when it has none.
    qint64 FindRoot(const QString& treeName) const;
    qint64 InsertRoot(const QString& treeName, const QString& title, const QString& text) const;
    // node_id of the child with that title; 0 when there is none.
    qint64 FindChild(qint64 parentID, const QString& title) const;
    struct TNode {
        QString TreeName;
        qint64 ParentID = 0;
        qint32 Ord = 0;
        qint32 Level = 0;
        qint32 NodeType = 0;
        QString Title;
        std::optional<qint32> Data; // none: NULL, and no text either
        QString Text;
    };
    qint64 InsertNode(const TNode& node) const;

private:
    TSQLConnection* FDb;           // not owned
    TSQLTransaction* FTransaction; // not owned
};
