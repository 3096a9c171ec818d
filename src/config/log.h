#pragma once

#include "base/format.h"

#include <QString>

// The run's log file: beside the program file, emptied at the first line of
// each run, one write call per line so other programs can follow it. Where
// the program's folder is not writable (or another copy holds the file) the
// same name in ModuleConfigDir is used; when neither opens, lines are dropped
// and the program goes on.

// The log file of this program file: the extension replaced by ".log", or
// ".log" appended when the name has none.
QString LogFileNameFor(const QString& programFile);

void LogInfo(const QString& msg);
void LogError(const QString& msg);
// Debug lines are accepted and dropped; they never touch the file.
inline void LogDebug(const QString&) {}

template <typename... Args> void LogInfoFmt(const QString& fmt, const Args&... args) {
    LogInfo(Fmt(fmt, args...));
}
template <typename... Args> void LogErrorFmt(const QString& fmt, const Args&... args) {
    LogError(Fmt(fmt, args...));
}
template <typename... Args> void LogDebugFmt(const QString&, const Args&...) {}

// Closes the file at shut-down; a later line reopens (and empties) it.
void LogClose();

// The file currently written, empty while closed.
QString LogFileName();
