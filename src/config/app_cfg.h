#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A name=value text file kept as its lines, shared with the family's other
// modules: unknown lines and their order survive a rewrite.
class TAppConfig {
public:
    TAppConfig(const QString& fileName, bool autoSave);
    virtual ~TAppConfig();
    TAppConfig(const TAppConfig&) = delete;
    TAppConfig& operator=(const TAppConfig&) = delete;

    QString GetValue(const QString& name) const;
    QString GetValueDef(const QString& name, const QString& def) const;
    void SetValue(const QString& name, const QString& value);
    void Save();

    const QStringList& Lines() const { return FLines; }

    bool Modified = false;
    bool AutoSave = false;
    QString FileName;

private:
    int indexOfName(const QString& name) const;
    QStringList FLines;
};

struct TDBParams {
    // One host, or a list "host[:port],host[:port],…" of a cluster's nodes
    // (a node without a port uses Port).
    QString Server;
    quint16 Port = 3306;
    QString DBName;
    QString User;
    QString Password;
    // Seconds a statement may wait for the server's answer (APPDB.TIMEOUT).
    unsigned int Timeout = 30;
};

class TGlobalConfig : public TAppConfig {
public:
    TGlobalConfig();
    explicit TGlobalConfig(const QString& fileName);

    // Raises Exception naming the key and value when APPDB.PORT is a number
    // outside 1..65535 (a text that is no number still means 3306), or when
    // APPDB.TIMEOUT is given and is no whole number of seconds in 1..86400.
    void GetAppDBParams(TDBParams& params) const;
    QString GetCardReaderName();
};

// APPDB.SERVER as the connection takes it: one host unchanged; a list with
// its entries trimmed, or refused (Exception naming the key and value) when
// an entry is empty, has blanks or a port outside 1..65535.
QString CheckServerList(const QString& value);

// The global configuration, alive from start-up to shut-down.
extern TGlobalConfig* GlobalConfig;

// Pascal Trim: blanks and control characters (<= U+0020) at both ends.
QString TrimBlanks(const QString& s);

// Directories, each ending with '/'.
QString GetModuleConfigDir();
QString GetFamilyConfigDir();
// Creates ModuleConfigDir with all parents; answers its path.
QString EnsureModuleConfigDir();
// Where the Windows build loads its MySQL client from (folder created when missing).
QString DBClientLibraryPath();

// The stored APPDB.PASSWORD form. Each byte is written as two letters: the
// high nibble as 'A'..'P', the low nibble as 'a'..'p' (0x3C -> "Dm"). The
// first pair is the key byte k, the second the byte count xor k, then the
// bytes xor k. nullopt when the text is not a whole, well-formed value.
std::optional<QString> DecodeConfigText(const QString& stored);
QString EncodeConfigText(const QString& plain, quint8 key);

// Settings supplied with the deployment, read from "merolan-deploy.cfg"
// beside the program file, or in <prefix>/share/merolan/ when installed. A
// per-user copy of an installed program (shortcut, self-upgrade) finds the
// installed file in the system's data folders (/usr/share/merolan/).
struct TDeploymentDefaults {
    QString Server;
    QString Password; // clear text after decoding
};
TDeploymentDefaults DeploymentDefaults();
// Tests and the deployment tools may point at another file.
void SetDeploymentConfigFile(const QString& path);
