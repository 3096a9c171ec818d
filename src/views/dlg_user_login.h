#pragma once

#include <QColor>
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class TLabeledEdit;
class TOrgEmployee;
class TRawInputKeyboard;
class TfmDM;

// The login dialog: card swipe or login id and password. Closes with
// Accepted only after a successful check; every refusal goes to op_log.
class TdlgUserLogin : public QDialog {
    Q_OBJECT
public:
    // Checks people against the data module's database; refusals name its client.
    explicit TdlgUserLogin(TfmDM& dm, QWidget* parent = nullptr);
    ~TdlgUserLogin() override;

    // After Accepted: the person who logged in.
    TOrgEmployee* Employee() const { return FEmployee.get(); }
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
    void logFailure(const QString& op, const QString& desc);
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
    TfmDM& FDM;
};
