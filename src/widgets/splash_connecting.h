#pragma once

#include "db/DM.h"

#include <QWidget>

#include <memory>

class QLabel;

// Shown while the application database is being connected; the connection
// blocks the event loop, so it is painted once before the work starts.
class TfmConnecting : public QWidget {
    Q_OBJECT
public:
    explicit TfmConnecting(QWidget* parent = nullptr);

private:
    QLabel* Image1;
    QLabel* Label1;
};

// The splash as the data module shows it: on the screen and painted before
// the connection blocks the event loop.
std::unique_ptr<TfmDM::TConnectingSplash> ShowConnectingSplash();
