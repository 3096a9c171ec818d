#pragma once

#include <QString>

class QWidget;

// Runs the login dialog and the module's authorisation; true when a person
// holding the module privilege is logged in.
bool SessionStart(QWidget* parent);

// Ends the current user session, if any, with the given reason.
void EndSession(const QString& reason);
