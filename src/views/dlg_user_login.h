#pragma once

#include "store/module_context.h"

#include <QColor>
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class TLabeledEdit;
class TOrgEmployee;
class TRawInputKeyboard;
struct TLoginOutcome;

// The login dialog: card swipe or login id and password. Closes with
// Accepted only after a successful check; every refusal goes to op_log.
class TdlgUserLogin : public QDialog {
    Q_OBJECT
public:
    // Checks people against the context's database (refusals name the data
    // module's client) and keeps the last login id in its configuration.
    explicit TdlgUserLogin(const TModuleContext& context, QWidget* parent = nullptr);
    ~TdlgUserLogin() override;

    // After Accepted: the person who logged in.
    TOrgEmployee* Employee() const { return FEmployee.get(); }
    // Hands the person on (to the session); the dialog keeps an empty record.
    std::unique_ptr<TOrgEmployee> TakeEmployee();
    // A complete card number from the reader (main thread).
    void CardNumberRead(const QString& cardNo);

    static const QColor PromptRed, PromptGreen, PromptBlue;

public slots:
    void leLoginIDEditingDone();
    void bbtOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    void ShowPrompt(const QString& text, const QColor& colour);
    void LoadLastLoginID();
    void SaveLastLoginID();
    QString trimmedLoginID();
    bool PasswordLogin();
    bool CardLogin();
    // Shows the outcome; a refusal is written to the operation log.
    bool conclude(const TLoginOutcome& outcome);
    void pauseAfterSuccess();

    TLabeledEdit* leLoginID;
    TLabeledEdit* leUserName;
    TLabeledEdit* leCardID;
    TLabeledEdit* lePasswd;
    QLabel* lbPrompt;
    QPushButton* bbtOK;
    QPushButton* bbtCancel;
    std::unique_ptr<TRawInputKeyboard> RawInput;
    std::unique_ptr<TOrgEmployee> FEmployee;
    QString FCardNo; // the number swiped; leCardID shows it masked
    TModuleContext FContext;
    const IEmployeeStore& FStore;
};
