/*
 * Reads and writes name=value files, and derives the database settings, folders and stored
 * password form from them. TAppConfig keeps the file as lines and searches them on each access;
 * changes stay in memory until Save writes the whole file. GetAppDBParams combines the global file
 * with DeploymentDefaults, which opens the deployment file through a temporary TAppConfig. Bad
 * values raise Exception, except an unreadable port, which means 3306, and a damaged password,
 * which is logged and left empty.
 */
#include "config/app_cfg.h"

#include "base/exception.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "platform/program_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <stdexcept>

TGlobalConfig* GlobalConfig = nullptr;

namespace {

const QString CardReaderKey = QStringLiteral("INPUT_DEV.CARD_READER");
const QString DefaultCardReader = QStringLiteral("\\\\?\\HID#VID_FFFF&PID_0035");
// Empty means that DeploymentDefaults searches its list of places.
QString g_deploymentFile;

// CR LF, a lone CR and a lone LF each end one line. Blank lines are kept, but a final line end
// adds none: "a=1\r\n\r\nb=2\r\n" gives "a=1", "" and "b=2".
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Callers append the vendor folder directly, so the result must end with '/' or be empty; empty
// sends them to the program's folder.
QString appDataBase() {
    const QString local = Platform::LocalAppDataDir();
    return local;
}

QString programDir() {
    const QString dir = QFileInfo(Platform::ProgramFilePath()).absolutePath();
    // Only a root folder already ends with '/', and it must not get a second one.
    return dir.endsWith('/') ? dir : dir + '/';
}

// Names keep the Windows separator in their constants; paths here use '/'.
QString asPath(const QString& name) {
    QString p = name;
    p.replace('\\', '/');
    return p;
}

enum class TPortText { Invalid, OutOfRange, Valid };

// A decimal whole number after optional leading blanks; anything else
// (a trailing blank included) is no number at all.
TPortText parsePort(const QString& raw, quint16& port) {
    // port is written only for Valid, so a caller's default survives the other answers. " +03306"
    // gives 3306, "3306 " is Invalid, and "-5" and "70000" are OutOfRange.
    qsizetype i = 0;
    while (i < raw.size() && (raw[i] == ' ' || raw[i] == '\t'))
        ++i;
    const QString rest = raw.mid(i);
    if (rest.isEmpty())
        return TPortText::Invalid;
    qsizetype j = 0;
    if (rest[0] == '+' || rest[0] == '-')
        ++j;
    if (j >= rest.size())
        return TPortText::Invalid;
    for (qsizetype k = j; k < rest.size(); ++k)
        if (rest[k] < '0' || rest[k] > '9')
            return TPortText::Invalid;
    if (rest[0] == '-')
        return TPortText::OutOfRange;
    // Leading zeros aside, more than five digits is out of range however long.
    QString digits = rest.mid(j);
    while (digits.size() > 1 && digits[0] == '0')
        digits.remove(0, 1);
    if (digits.size() > 5)
        return TPortText::OutOfRange;
    // At most five digits are left, so the conversion cannot overflow.
    const int value = digits.toInt();
    if (value < 1 || value > 65535)
        return TPortText::OutOfRange;
    port = quint16(value);
    return TPortText::Valid;
}

// Answers the letter's distance from first, or -1 outside the sixteen letters: 'D' counted from
// 'A' is 3.
int nibble(QChar c, char first) {
    const int v = c.unicode() - first;
    return v >= 0 && v < 16 ? v : -1;
}

} // namespace

QString TrimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// ---------------------------------------------------------------- TAppConfig

TAppConfig::TAppConfig(const QString& fileName, bool autoSave) : AutoSave(autoSave), FileName(fileName) {
    QFile f(fileName);
    // A missing file is no error and leaves an empty configuration; one that exists but cannot be
    // opened throws.
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(
                QStringLiteral("无法打开文件 \"%1\": %2").arg(fileName, f.errorString()).toStdString());
        // The byte-order mark is deliberately not skipped: the family's
        // programs treat it as part of the first name.
        const QByteArray bytes = f.readAll();
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        FLines = splitLines(decode(bytes));
    }
    Modified = false;
}

TAppConfig::~TAppConfig() {
    // With AutoSave off, changes that nobody saved explicitly are written here.
    Save();
}

// The first matching line wins and later duplicates are ignored. Case does not matter but blanks
// do: "KEY =1" is not found as "KEY". Lines without '=' are passed over.
int TAppConfig::indexOfName(const QString& name) const {
    for (int i = 0; i < FLines.size(); ++i) {
        const QString& line = FLines[i];
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TAppConfig::GetValue(const QString& name) const {
    const int i = indexOfName(name);
    if (i < 0)
        return QString();
    const QString& line = FLines[i];
    // Only the first '=' separates, so a value may contain more of them. A missing name and an
    // empty value look the same to the caller.
    return line.mid(line.indexOf('=') + 1);
}

QString TAppConfig::GetValueDef(const QString& name, const QString& def) const {
    const QString v = TrimBlanks(GetValue(name));
    return v.isEmpty() ? def : v;
}

void TAppConfig::SetValue(const QString& name, const QString& value) {
    const int i = indexOfName(name);
    // The line takes the caller's spelling of the name. The value must hold no line break, or the
    // next load would read it as two lines.
    const QString line = name + '=' + value;
    if (i >= 0)
        FLines[i] = line;
    else
        FLines.append(line);
    if (AutoSave) {
        // Has to be set before the call, because Save returns at once when nothing is marked as
        // changed.
        Modified = true;
        Save();
    } else {
        Modified = true;
    }
}

void TAppConfig::Save() {
    if (!Modified)
        return;
    // Every line is written with CR LF, whatever line end it was read with.
    QString text;
    for (const QString& line : std::as_const(FLines))
        text += line + QStringLiteral("\r\n");
    // Write beside and rename, so a failed write never leaves half a file;
    // the file may hold the database password, so only the user may read it.
    QSaveFile f(FileName);
    // Failures here and below are silent but leave Modified set, so a later Save or the destructor
    // tries again.
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (f.write(text.toUtf8()) < 0 || !f.commit())
        return;
    Modified = false;
}

// ------------------------------------------------------------- TGlobalConfig

TGlobalConfig::TGlobalConfig() : TGlobalConfig(GetFamilyConfigDir() + QStringLiteral("global.cfg")) {}

TGlobalConfig::TGlobalConfig(const QString& fileName) : TAppConfig(fileName, false) {}

// In a list, "db1, db2:3307 " becomes "db1,db2:3307". The first bad entry ends the check.
QString CheckServerList(const QString& value) {
    if (!value.contains(QLatin1Char(',')))
        return value; // one host, taken as it stands
    const QStringList entries = value.split(QLatin1Char(','));
    QStringList clean;
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = TrimBlanks(entries[i]);
        // Always throws, so the code after a call sees only entries that passed. The position in
        // the message counts from 1.
        auto refuse = [&](const QString& why) {
            throw Exception(QStringLiteral("配置项 APPDB.SERVER 的值“%1”无效：第 %2 项%3").arg(value).arg(i + 1).arg(why));
        };
        if (entry.isEmpty())
            refuse(QStringLiteral("为空"));
        const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
        if (colon >= 0) {
            quint16 port = 0;
            // A list entry may have one colon, and not in first place; an IPv6 address such as
            // "::1" is therefore refused.
            if (colon == 0 || entry.indexOf(QLatin1Char(':')) != colon)
                refuse(QStringLiteral("“%1”应写作 主机 或 主机:端口").arg(entry));
            if (parsePort(entry.mid(colon + 1), port) != TPortText::Valid)
                refuse(QStringLiteral("“%1”的端口须在 1 到 65535 之间").arg(entry));
        }
        // Also catches "db1: 3307", whose port passes above because parsePort skips leading
        // blanks.
        if (entry.contains(QLatin1Char(' ')) || entry.contains(QLatin1Char('\t')))
            refuse(QStringLiteral("“%1”含有空白").arg(entry));
        clean.append(entry);
    }
    return clean.join(QLatin1Char(','));
}

// Fills params from top to bottom, so an exception leaves the earlier fields already changed.
void TGlobalConfig::GetAppDBParams(TDBParams& params) const {
    const TDeploymentDefaults defaults = DeploymentDefaults();
    params.Server = CheckServerList(GetValueDef(QStringLiteral("APPDB.SERVER"), defaults.Server));
    quint16 port = 3306;
    const QString rawPort = GetValue(QStringLiteral("APPDB.PORT"));
    switch (parsePort(rawPort, port)) {
    // An absent or empty APPDB.PORT ends up here as well.
    case TPortText::Invalid:
        port = 3306;
        break;
    case TPortText::OutOfRange:
        // Cut to 16 bits it would name another port, and so maybe another
        // server: refuse it instead.
        throw Exception(
            QStringLiteral("配置项 APPDB.PORT 的值“%1”无效：端口须在 1 到 65535 之间").arg(rawPort));
    case TPortText::Valid:
        break;
    }
    params.Port = port;
    const QString rawTimeout = GetValue(QStringLiteral("APPDB.TIMEOUT"));
    // When the key is absent or blank, params.Timeout keeps the caller's value, 30 in a fresh
    // TDBParams.
    if (!TrimBlanks(rawTimeout).isEmpty()) {
        bool ok = false;
        const qlonglong seconds = TrimBlanks(rawTimeout).toLongLong(&ok);
        // A wrong value would either freeze the program on a dead link or
        // cut every statement short: refuse it rather than guess.
        if (!ok || seconds < 1 || seconds > 86400)
            throw Exception(
                QStringLiteral("配置项 APPDB.TIMEOUT 的值“%1”无效：须为 1 到 86400 之间的整数（秒）").arg(rawTimeout));
        params.Timeout = unsigned(seconds);
    }
    params.DBName = GetValueDef(QStringLiteral("APPDB.NAME"), QStringLiteral("zelm_work"));
    params.User = GetValueDef(QStringLiteral("APPDB.USER"), QStringLiteral("root"));
    const std::optional<QString> decoded = DecodeConfigText(GetValue(QStringLiteral("APPDB.PASSWORD")));
    if (!decoded) {
        // Never guess at a damaged value, and never fall back to the default
        // password for it: the server then refuses with its own message.
        LogError(QStringLiteral("APPDB.PASSWORD 的编码无效，已拒绝使用"));
        params.Password.clear();
        // Leaves the function, so any field filled in after this point would be skipped for a
        // damaged password.
        return;
    }
    const QString pw = TrimBlanks(*decoded);
    // An absent or blank password takes the deployment's default; unlike a damaged one, it decodes
    // without error.
    params.Password = pw.isEmpty() ? defaults.Password : pw;
}

QString TGlobalConfig::GetCardReaderName() {
    const QString v = TrimBlanks(GetValue(CardReaderKey));
    if (!v.isEmpty())
        return v;
    // Stores the default so that it appears in the file for editing. AutoSave is off here, so it
    // reaches the disk with the next Save or at destruction.
    SetValue(CardReaderKey, DefaultCardReader);
    return DefaultCardReader;
}

// --------------------------------------------------------------- directories

QString GetModuleConfigDir() {
    const QString base = appDataBase();
    if (base.isEmpty())
        return programDir();
    return base + asPath(VendorName()) + '/' + asPath(ApplicationName()) + '/';
}

QString GetFamilyConfigDir() {
    const QString base = appDataBase();
    if (base.isEmpty())
        return programDir();
    QDir().mkpath(base + asPath(VendorName()));
    return base + asPath(VendorName()) + '/' + asPath(FamilyName) + '/';
}

QString EnsureModuleConfigDir() {
    const QString dir = GetModuleConfigDir();
    QDir().mkpath(dir);
    return dir;
}

QString DBClientLibraryPath() {
    const QString dir = GetFamilyConfigDir() + QStringLiteral("DBClient/");
    QDir().mkpath(dir);
    return dir + QStringLiteral("libmysql64.dll");
}

// ---------------------------------------------------------- password coding

std::optional<QString> DecodeConfigText(const QString& stored) {
    // Nothing stored is a valid empty text, not damage, which lets GetAppDBParams fall back to the
    // default.
    if (stored.isEmpty())
        return QString();
    // The key and count pairs must both be present, hence at least four letters.
    if (stored.size() % 2 != 0 || stored.size() < 4)
        return std::nullopt;
    auto pairAt = [&](qsizetype idx) -> int {
        const int hi = nibble(stored[2 * idx], 'A');
        const int lo = nibble(stored[2 * idx + 1], 'a');
        return hi < 0 || lo < 0 ? -1 : (hi << 4) | lo;
    };
    const int key = pairAt(0);
    const int countRaw = pairAt(1);
    if (key < 0 || countRaw < 0)
        return std::nullopt;
    // "AbAaEa" decodes to "A": key 0x01, count 0x00 xor 0x01 = 1, byte 0x40 xor 0x01 = 0x41.
    const int count = countRaw ^ key;
    // Two pairs are already used, and the rest must cover count, which keeps pairAt below inside
    // the text. Pairs beyond count are not read.
    if (stored.size() / 2 - 2 < count)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int b = pairAt(2 + i);
        if (b < 0)
            return std::nullopt;
        bytes.append(char(b ^ key));
    }
    return QString::fromUtf8(bytes);
}

QString EncodeConfigText(const QString& plain, quint8 key) {
    const QByteArray bytes = plain.toUtf8();
    // The count is stored in one byte. The limit applies to UTF-8 bytes, not characters, so
    // Chinese text reaches it sooner.
    if (bytes.size() > 255)
        throw std::invalid_argument("text longer than 255 bytes");
    // b must lie in 0..255 to stay within the letters nibble accepts.
    auto pair = [](int b) { return QString(QChar('A' + (b >> 4))) + QChar('a' + (b & 15)); };
    QString out = pair(key) + pair(int(bytes.size()) ^ key);
    for (char c : bytes)
        out += pair(quint8(c) ^ key);
    return out;
}

// ------------------------------------------------------ deployment settings

void SetDeploymentConfigFile(const QString& path) {
    g_deploymentFile = path;
}

// Reads the file afresh on each call. A path that was set replaces the search entirely; otherwise
// the first existing candidate wins, those near the program before the system folders.
TDeploymentDefaults DeploymentDefaults() {
    QString file = g_deploymentFile;
    if (file.isEmpty()) {
        QStringList candidates{programDir() + QStringLiteral("merolan-deploy.cfg"),
                               programDir() + QStringLiteral("../share/merolan/merolan-deploy.cfg")};
        for (const QString& dir : Platform::SystemDataDirs())
            candidates.append(dir + QStringLiteral("merolan/merolan-deploy.cfg"));
        for (const QString& c : candidates)
            if (QFileInfo::exists(c)) {
                file = c;
                break;
            }
    }
    TDeploymentDefaults d;
    // Without a file both defaults stay empty.
    if (!QFileInfo::exists(file))
        return d;
    // Never modified, so its destructor writes nothing back to the deployment file.
    const TAppConfig cfg(file, false);
    d.Server = cfg.GetValueDef(QStringLiteral("APPDB.DEFAULT_SERVER"), QString());
    // A damaged default password counts as none, without a log line.
    d.Password = TrimBlanks(
        DecodeConfigText(cfg.GetValue(QStringLiteral("APPDB.DEFAULT_PASSWORD"))).value_or(QString()));
    return d;
}
