#pragma once

#include "users/user_session.h"

#include <QString>

class TOrgEmployee;

// How the login prompt reads: information (green), a check under way
// (blue), a refusal (red).
enum class TPromptKind { Information, Checking, Refusal };

// What a login attempt comes to. A refusal names what goes to the
// operation log as "登录失败": the person's display name when the person was
// found, else what was typed or read.
struct TLoginOutcome {
    bool Success = false;
    QString Prompt;
    TPromptKind Kind = TPromptKind::Refusal;
    QString Operator;
    QString Reason;
    // A wrong password sends the person back to the password box.
    bool RetypePassword = false;

    // The "登录失败" row of a refusal, from the given client.
    TOpLogEntry FailureEntry(const QString& client) const;
};

// Login id and password. found is the person loaded by that login id, or
// nullptr when there is none. The password is checked before the left and
// forbidden flags.
TLoginOutcome CheckPasswordLogin(const TOrgEmployee* found, const QString& loginID, const QString& password);

// A card read by the card reader: no password needed. found is the person
// loaded by that card number, or nullptr.
TLoginOutcome CheckCardLogin(const TOrgEmployee* found, const QString& cardNo);

// A card number as the login dialog shows it: the number is the credential
// of a card login, so all but its last two characters read as "•".
QString MaskedCardNumber(const QString& cardNo);
