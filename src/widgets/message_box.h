#pragma once

#include "base/user_messages.h"

class QObject;

// Puts a box of the program on the screen: OK (and Cancel for
// confirmations) captioned in Chinese whatever the platform's language.
bool ShowMessageBoxOnScreen(MessageBox::Kind kind, const QString& title, const QString& text,
                            QObject* parent);
