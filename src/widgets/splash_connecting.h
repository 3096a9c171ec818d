#pragma once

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

// The splash on the screen, painted before the connection blocks the event
// loop; it goes when the pointer is dropped.
std::unique_ptr<QWidget> ShowConnectingSplash();
