#pragma once

#include <QString>
#include <QStringList>

// Long options as the family passes them: "--name" or "--name=value"; one
// dash is accepted as well.
bool HasOption(const QString& name, const QStringList& args);
bool HasOption(const QString& name); // the program's own arguments

// The value of the first "--name=value" option; one pair of enclosing double
// quotes is taken off, so a quoted path arrives plain. Empty when absent.
QString OptionValue(const QString& name, const QStringList& args);

// The program's arguments (argv[0] first); tests may set others.
QStringList CommandLine();
void SetCommandLine(const QStringList& args);
