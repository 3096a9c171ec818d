#pragma once

#include "plant/env_thresholds.h"

#include <QString>

#include <optional>

class IEmployeeStore;
class IThresholdsStore;

// How a person signs a change of limits: the password of the login, or a
// swipe of the person's own card.
struct TSignature {
    QString Password;
    QString CardNo; // not empty for a swipe
};

// A change of alarm limits as the thresholds dialog asks for it.
struct TThresholdsSave {
    QString Machine; // the machine the dialog shows
    bool AllMachines = false;
    TEnvThresholds Thresholds;
    QString Reason;
};

// What came of it: saved, or refused with the text to show.
struct TThresholdsSaveOutcome {
    bool Saved = false;
    QString Refusal;
};

// The rules of a change of limits: who signs it, which rows record it, and
// that the rows and the change are written together or not at all.
class TThresholdsService {
public:
    // The person is the logged-in one by login id (read afresh to check a
    // signature), shown in the rows by name, from the client given.
    TThresholdsService(const IThresholdsStore& thresholds, const IEmployeeStore& employees, QString loginID,
                       QString operatorName, QString client);

    // Without a signature (the prompt turned off) the rows carry the reason
    // "未填写" when none is given. A signature that does not hold writes a
    // "签名失败" row and changes nothing. Store failures are raised.
    TThresholdsSaveOutcome Save(const TThresholdsSave& request,
                                const std::optional<TSignature>& signature) const;

    // Why the signature does not hold; empty when it does.
    QString CheckSignature(const TSignature& signature) const;

private:
    const IThresholdsStore& FThresholds;
    const IEmployeeStore& FEmployees;
    QString FLoginID, FOperator, FClient;
};
