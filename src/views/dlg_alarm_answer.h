#pragma once

#include "plant/alarm_board.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// The dialog in which a person answers alarms: acknowledges the alarms
// given ("报警确认", an optional comment), shelves a machine ("报警屏蔽", a
// duration and a required reason) or ends its shelving ("解除屏蔽", an
// optional comment). It only gathers the answer: the caller writes it. It
// says when the text is too long for the log and will be cut.
class TdlgAlarmAnswer : public QDialog {
    Q_OBJECT
public:
    enum class TMode { Acknowledge, Shelve, Unshelve };
    // recent: comments given lately, newest first, offered in the box.
    TdlgAlarmAnswer(TMode mode, const QString& subject, const QStringList& recent, QWidget* parent = nullptr);

    // The durations offered, in hours; 0 is until the machine returns to normal.
    static QList<int> ShelveHours() { return {1, 8, 24, 0}; }
    QString Comment() const;
    int Hours() const;
    // Tells whether the text as typed would be cut; the dialog shows it.
    void SetCutCheck(std::function<bool(const QString& comment, int hours)> check);

private:
    void update();
    TMode FMode;
    QComboBox* cbComment;
    QComboBox* cbDuration = nullptr;
    QLabel* lbCut;
    QPushButton* btnOK;
    std::function<bool(const QString&, int)> FCutCheck;
};
