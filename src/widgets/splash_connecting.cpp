/*
 * Builds a small borderless window with a picture above a line of text, then shows and paints it
 * at once. Picture and text are children of the window, so deleting the window frees them.
 */
#include "widgets/splash_connecting.h"

#include "widgets/form_helpers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>

TfmConnecting::TfmConnecting(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setObjectName(QStringLiteral("fmConnecting"));
    setFixedSize(324, 75);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    setPalette(pal);
    setWindowOpacity(192.0 / 255.0);
    QFont f = font();
    f.setPixelSize(21);
    setFont(f);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(88, 8, 129, 27);
    Image1->setPixmap(QPixmap(QStringLiteral(":/images/splash.png")));
    Image1->setScaledContents(true);

    Label1 = new QLabel(QStringLiteral("正在连接数据库，请稍候..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 40, 246, 28);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, QColor(0, 64, 128));
    Label1->setPalette(lp);

    CentreOnDesktop(this);
}

std::unique_ptr<QWidget> ShowConnectingSplash() {
    auto splash = std::make_unique<TfmConnecting>();
    splash->show();
    // show() alone leaves the painting to the event loop, so repaint() draws the window now. The
    // event pass then handles what is pending, but holds user input back so that no click or key
    // starts other work here.
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return splash;
}
