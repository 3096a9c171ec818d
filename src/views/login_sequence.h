#pragma once

#include <memory>

class QWidget;
class TOrgEmployee;
struct TModuleContext;

// Logs a person in through the login dialog and starts the context's
// session with the person the dialog found; true when a session with the
// module privilege is active.
bool SessionStart(const TModuleContext& context, QWidget* parent);

// Shows the login dialog until a person with the module privilege logs in
// (the one privilege check of a login) or the user gives up; nullptr then.
std::unique_ptr<TOrgEmployee> LoginByDialog(const TModuleContext& context, QWidget* parent);

bool ChangePassword(const TModuleContext& context, TOrgEmployee* employee, QWidget* parent);
void ChangeCurrentUserPassword(const TModuleContext& context, QWidget* parent);
