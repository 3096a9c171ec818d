/*
 * Finds options by scanning the argument list for the first one with the given name. findOption
 * answers a view into the caller's strings, so the list must outlive it; OptionValue copies its
 * result.
 */
#include "config/command_line.h"

#include <QCoreApplication>

namespace {

// The option's text after its dashes ("name" or "name=value"), for the
// first argument naming it; empty when none does.
QStringView findOption(const QString& name, const QStringList& args) {
    // Index 0 is the program itself.
    for (qsizetype i = 1; i < args.size(); ++i) {
        QStringView a(args[i]);
        if (a.startsWith(QLatin1String("--")))
            a = a.mid(2);
        else if (a.startsWith('-'))
            a = a.mid(1);
        else
            continue;
        const qsizetype eq = a.indexOf('=');
        // The whole name must match, including case, so "--log" is not found in "--logfile=x".
        if ((eq < 0 ? a : a.left(eq)) == name)
            return a;
    }
    return QStringView();
}

} // namespace

bool HasOption(const QString& name, const QStringList& args) {
    return !findOption(name, args).isEmpty();
}

QString OptionValue(const QString& name, const QStringList& args) {
    const QStringView a = findOption(name, args);
    const qsizetype eq = a.indexOf('=');
    // "--name" without '=' gives an empty value, even if a later "--name=x" follows.
    if (eq < 0)
        return QString();
    QStringView v = a.mid(eq + 1);
    // The length check keeps a lone quote from counting as both ends.
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v.toString();
}

namespace {
QStringList g_args;
// Tells a list deliberately set to empty from one never set.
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
