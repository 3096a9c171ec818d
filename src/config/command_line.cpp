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
