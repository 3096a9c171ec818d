#pragma once

// STAND-IN for the launcher channel, so the deployment code builds in its
// own branch: never active, sends nothing. The real channel replaces both
// files when the branches are merged.

#include <QString>

class TPipesManager {
public:
    bool IsActive() const;
    void WriteMessage(const QString& text);
    void SendFmt(const QString& format, const QString& arg);
};

// May be null.
extern TPipesManager* PipesManager;
