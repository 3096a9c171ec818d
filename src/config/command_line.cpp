#include "config/command_line.h"

#include <QCoreApplication>

bool HasOption(const QString& name, const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        QStringView a(args[i]);
        if (a.startsWith(QLatin1String("--")))
            a = a.mid(2);
        else if (a.startsWith('-'))
            a = a.mid(1);
        else
            continue;
        const qsizetype eq = a.indexOf('=');
        if ((eq < 0 ? a : a.left(eq)) == name)
            return true;
    }
    return false;
}

QString OptionValue(const QString& name, const QStringList& args) {
    for (qsizetype i = 1; i < args.size(); ++i) {
        QStringView a(args[i]);
        if (a.startsWith(QLatin1String("--")))
            a = a.mid(2);
        else if (a.startsWith('-'))
            a = a.mid(1);
        else
            continue;
        const qsizetype eq = a.indexOf('=');
        if (eq < 0 || a.left(eq) != name)
            continue;
        QStringView v = a.mid(eq + 1);
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v.toString();
    }
    return QString();
}

namespace {
QStringList g_args;
bool g_argsSet = false;
} // namespace

QStringList CommandLine() {
    return g_argsSet ? g_args : QCoreApplication::arguments();
}

void SetCommandLine(const QStringList& args) {
    g_args = args;
    g_argsSet = true;
}

bool HasOption(const QString& name) {
    return HasOption(name, CommandLine());
}
