#pragma once

#include "store/thresholds_service.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TGlobalConfig;
class TRawInputKeyboard;

// The global.cfg key that turns the signature prompt of a change of limits
// off ("0"); on otherwise.
extern const QString ThresholdsSignatureKey;
bool ThresholdsSignatureRequired(const TGlobalConfig& config);

// "签名确认": before a change of alarm limits is saved, the reason (required;
// the person's recent ones offered) and the signature: the password of the
// logged-in person, or a swipe of that person's card. It only gathers them;
// the thresholds service checks them.
class TdlgThresholdsSignature : public QDialog {
    Q_OBJECT
public:
    // cardReaderName empty: no card reader while the prompt is open.
    TdlgThresholdsSignature(const QString& machine, bool allMachines, const QString& operatorName,
                            const QStringList& recentReasons, const QString& cardReaderName,
                            QWidget* parent = nullptr);
    ~TdlgThresholdsSignature() override;

    QString Reason() const;
    TSignature Signature() const;
    // A complete card number from the reader (main thread): signs, once a
    // reason is there.
    void CardNumberRead(const QString& cardNo);

public slots:
    void bbtOKClick();

private:
    bool reasonGiven();

    QLabel* lbChange;
    QLabel* lbSigner;
    QComboBox* cbReason;
    QLineEdit* lePasswd;
    QLabel* lbPrompt;
    QPushButton* bbtOK;
    QPushButton* bbtCancel;
    std::unique_ptr<TRawInputKeyboard> RawInput;
    QString FCardNo;
};
