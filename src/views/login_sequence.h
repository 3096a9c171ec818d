#pragma once

#include <QString>

class QWidget;
class TOrgEmployee;

// Logs a person in through the login dialog, starts the session and checks
// the module privilege; true when a session with the privilege is active.
bool SessionStart(QWidget* parent);

// Shows the login dialog until a person with the module privilege logs in
// or the user gives up.
bool LoginByDialog(QString& loginID, QWidget* parent);

bool ChangePassword(TOrgEmployee* employee, QWidget* parent);
void ChangeCurrentUserPassword(QWidget* parent);
