#pragma once

#include <QString>

class QWidget;
class TOrgEmployee;
class TfmDM;

// Logs a person in through the login dialog, starts the session and checks
// the module privilege; true when a session with the privilege is active.
bool SessionStart(TfmDM& dm, QWidget* parent);

// Shows the login dialog until a person with the module privilege logs in
// or the user gives up.
bool LoginByDialog(TfmDM& dm, QString& loginID, QWidget* parent);

bool ChangePassword(TOrgEmployee* employee, QWidget* parent);
void ChangeCurrentUserPassword(QWidget* parent);
