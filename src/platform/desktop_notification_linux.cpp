#include "platform/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace Platform {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The installed desktop entry and icon (hicolor theme) of the program.
const QString AppID = QStringLiteral(MEROLAN_APP_ID);

// Notification servers may read the body as markup: names from the plant's
// database show as typed, never as tags, links or entities.
QString PlainBody(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

} // namespace

TDesktopNotifications::TDesktopNotifications() = default;
TDesktopNotifications::~TDesktopNotifications() = default;

void TDesktopNotifications::failed(const QString& reason) {
    if (OnFailure)
        OnFailure(reason);
}

void TDesktopNotifications::Notify(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        failed(QStringLiteral("no D-Bus session bus: %1").arg(bus.lastError().message()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    // Alarms: critical, so the notice stays until the person has seen it.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    hints.insert(QStringLiteral("desktop-entry"), AppID);
    call << QStringLiteral("Merolan") // app_name
         << uint(0)                   // replaces_id: a new notice
         << AppID                     // app_icon, from the icon theme
         << title << PlainBody(body) << QStringList() << hints
         << int(-1); // expire_timeout: the server's default
    // Asynchronous: a slow or missing notification server never holds up the view.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<uint> reply = *w;
                         if (reply.isError())
                             failed(reply.error().name() + QStringLiteral(": ") + reply.error().message());
                         w->deleteLater();
                     });
}

} // namespace Platform
