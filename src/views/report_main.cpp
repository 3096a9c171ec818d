// merolan-report: the daily report of an area as PDF, without a display and
// without a login, for a scheduled task. It reads the family's global.cfg as
// the program does, so it uses the program's database account.
#include "base/exception.h"
#include "base/save_file.h"
#include "base/user_messages.h"
#include "config/app_cfg.h"
#include "config/log.h"
#include "config/module_consts.h"
#include "db/DM.h"
#include "plant/factory_layout.h"
#include "plant/machine_latest_status.h"
#include "plant/sys_tree.h"
#include "store/employee_store.h"
#include "store/layout_store.h"
#include "store/op_log_store.h"
#include "store/records_store.h"
#include "store/thresholds_store.h"
#include "views/daily_report.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

namespace {

// What the exit code tells a scheduler.
enum TExit { Written = 0, Failed = 1, BadArgument = 2, UnknownArea = 3, NoDatabase = 4 };

void say(const QString& text) {
    std::fprintf(stderr, "merolan-report: %s\n", text.toLocal8Bit().constData());
}

struct TArguments {
    QString Area;
    QDate Day;
    QString Out;
    QStringList Machines; // empty: every sensor of the area
};

// The arguments, or the message that names the bad one.
QString parseArguments(const QStringList& args, TArguments& a) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("写出一个区域一天的温湿度日报（PDF）"));
    const QCommandLineOption area(QStringLiteral("area"), QStringLiteral("区域的位置路径，如 一号车间.A10"),
                                  QStringLiteral("path"));
    const QCommandLineOption day(QStringLiteral("day"), QStringLiteral("日期 YYYY-MM-DD，默认昨天"),
                                 QStringLiteral("YYYY-MM-DD"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("PDF 文件，或放文件的文件夹"),
                                 QStringLiteral("FILE.pdf"));
    const QCommandLineOption machines(QStringLiteral("machines"), QStringLiteral("只写这些机台，逗号分隔"),
                                      QStringLiteral("a,b,…"));
    p.addOptions({area, day, out, machines});
    if (!p.parse(args))
        return p.errorText();
    if (!p.positionalArguments().isEmpty())
        return QStringLiteral("多余的参数“%1”").arg(p.positionalArguments().join(QLatin1Char(' ')));
    a.Area = p.value(area).trimmed();
    if (a.Area.isEmpty())
        return QStringLiteral("缺少 --area（区域的位置路径，如 一号车间.A10）");
    a.Out = p.value(out);
    if (a.Out.isEmpty())
        return QStringLiteral("缺少 --out（PDF 文件或文件夹）");
    if (p.isSet(day)) {
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"));
        a.Day = QDate::fromString(p.value(day), QStringLiteral("yyyy-MM-dd"));
        if (!form.match(p.value(day)).hasMatch() || !a.Day.isValid())
            return QStringLiteral("--day 的值“%1”不是 YYYY-MM-DD 形式的日期").arg(p.value(day));
    } else {
        a.Day = QDate::currentDate().addDays(-1);
    }
    if (p.isSet(machines)) {
        for (const QString& m : p.value(machines).split(QLatin1Char(','))) {
            const QString num = m.trimmed();
            if (num.isEmpty())
                return QStringLiteral("--machines 的值“%1”中有空的机台号").arg(p.value(machines));
            if (!a.Machines.contains(num))
                a.Machines.append(num);
        }
    }
    return QString();
}

// The file to write: --out itself, or in the folder it names the name the
// records view proposes.
QString targetFile(const TArguments& a, const QString& areaTitle, QString* error) {
    const bool folderMeant = a.Out.endsWith(QLatin1Char('/')) || a.Out.endsWith(QLatin1Char('\\'));
    const QFileInfo out(a.Out);
    if (out.isDir())
        return QDir(a.Out).filePath(DailyReportFileName(areaTitle, a.Day));
    if (folderMeant) {
        *error = QStringLiteral("--out 的文件夹“%1”不存在").arg(a.Out);
        return QString();
    }
    return a.Out;
}

int run(const TArguments& a) {
    TfmDM dm;
    dm.ReadClientHost = &TEmployeeStore::ReadClientHost;
    if (!dm.ConnectAppDB(true))
        return NoDatabase; // the reason went to standard error
    TSQLConnection* db = dm.AppDB.get();
    const TLayoutStore layoutStore(db);
    const TRecordsStore recordsStore(db);
    const TThresholdsStore thresholdsStore(db);

    TFacoriesLayout layout;
    const qint32 node = FindNodeByLocationPath(layoutStore.ReadExistingNodes(layout), a.Area);
    if (node == 0) {
        say(QStringLiteral("找不到区域“%1”（--area）").arg(a.Area));
        return UnknownArea;
    }
    TAllMachinesStatus statuses;
    TArea area(&statuses);
    layoutStore.LoadArea(area, node);

    const QStringList machines = a.Machines.isEmpty() ? area.FSensorMachineNums : a.Machines;
    for (const QString& num : machines)
        if (!area.FMachineNums.contains(num)) {
            say(QStringLiteral("--machines 中的机台“%1”不在区域“%2”中").arg(num, a.Area));
            return BadArgument;
        }
    QString error;
    const QString file = targetFile(a, area.FTitle, &error);
    if (file.isEmpty()) {
        say(error);
        return BadArgument;
    }

    TDailyReport report{area.FTitle, a.Day, QDateTime::currentDateTime(), {}, {}, {}};
    GatherDailyReport(report, recordsStore, thresholdsStore, area.FMachineNums, machines);
    GatherDailyActions(report, TOpLogStore(db), area.FMachineNums);
    // Written whole or not at all: a failure leaves no file, or the older
    // one as it was.
    try {
        SaveFile(file, [&](QIODevice& pdf) { return WriteDailyReport(report, &pdf); });
    } catch (const EInOutError& e) {
        say(e.Message());
        return Failed;
    }
    LogInfoFmt(QStringLiteral("日报已写出：%s"), QDir::toNativeSeparators(file));
    std::printf("%s\n", QDir::toNativeSeparators(file).toLocal8Bit().constData());
    return Written;
}

} // namespace

int main(int argc, char* argv[]) {
    // The pages are drawn off screen: no display is needed, nor used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TArguments a;
    if (const QString bad = parseArguments(QCoreApplication::arguments(), a); !bad.isEmpty()) {
        say(bad);
        say(QStringLiteral(
            "用法：merolan-report --area <位置路径> [--day YYYY-MM-DD] --out <FILE.pdf|文件夹> "
            "[--machines a,b,…]"));
        return BadArgument;
    }
    // What a box would say goes to standard error: nobody is there to see one.
    MessageBox::SetUnattendedSink(say);
    SetVendorName(VendorNameConst);
    SetApplicationName(ApplicationNameConst);
    GlobalConfig = new TGlobalConfig();
    int rc = Failed;
    try {
        rc = run(a);
    } catch (const EDatabaseError& e) {
        say(ExceptionText(e));
        rc = NoDatabase;
    } catch (const std::exception& e) {
        say(ExceptionText(e));
        rc = Failed;
    }
    delete GlobalConfig;
    GlobalConfig = nullptr;
    LogClose();
    return rc;
}
