#include "users/login_sequence.h"

// The login dialog is not part of this build yet: nobody can log in, so the
// program stays on its start view after connecting.
bool SessionStart(QWidget*) { return false; }

void EndSession(const QString&) {}
