#pragma once

#include <QString>

#include <functional>

namespace Platform {

// Where short notices for the person at the desk go (new alarms of the
// status view). Showing one never blocks and never throws: the desktop
// answers later, if at all.
class TNotificationSink {
public:
    virtual ~TNotificationSink() = default;
    virtual void Notify(const QString& title, const QString& body) = 0;
};

// The desktop's own notification service: the freedesktop service
// (org.freedesktop.Notifications on the session bus) on Linux, a balloon of
// the program's tray icon on Windows. OnFailure hears, on the main thread,
// why a notice could not be shown.
class TDesktopNotifications : public TNotificationSink {
public:
    TDesktopNotifications();
    ~TDesktopNotifications() override;
    TDesktopNotifications(const TDesktopNotifications&) = delete;
    TDesktopNotifications& operator=(const TDesktopNotifications&) = delete;

    void Notify(const QString& title, const QString& body) override;

    std::function<void(const QString& reason)> OnFailure;

private:
    void failed(const QString& reason);
#ifdef _WIN32
    void* FWindow = nullptr; // the hidden window the tray icon belongs to
    bool FIconAdded = false;
#endif
};

} // namespace Platform
