/*
 * Loads and saves one person's refresh settings as a group in a shared ini file, with Load and
 * Save using the same path, group and key names.
 */
#include "views/auto_refresh_setting.h"

#include "config/app_cfg.h"
#include "config/log.h"

#include <QSettings>

namespace {
// One group per login id; QSettings escapes what an ini key cannot hold.
QString settingsGroup(const QString& login) {
    return QStringLiteral("login_") + login;
}
} // namespace

QString TAutoRefreshSetting::File() {
    return GetModuleConfigDir() + QStringLiteral("status_view.ini");
}

TAutoRefreshSetting TAutoRefreshSetting::Load(const QString& login) {
    QSettings settings(File(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup(login));
    TAutoRefreshSetting s;
    s.On = settings.value(QStringLiteral("AutoRefresh"), false).toBool();
    // The default covers only a missing key. Text that is no number converts to 0 and, like a
    // stored 5, is raised to 10.
    s.Seconds =
        qMax(settings.value(QStringLiteral("AutoRefreshSeconds"), DefaultSeconds).toInt(), int(MinSeconds));
    s.NoticeDelayMinutes = settings.value(QStringLiteral("NoticeDelayMinutes"), 0).toInt();
    // Negative or unreadable values end as 0, which turns the check off; a missing key gives 30.
    s.DataStopMinutes =
        qMax(0, settings.value(QStringLiteral("DataStopMinutes"), int(DefaultDataStopMinutes)).toInt());
    return s;
}

void TAutoRefreshSetting::Save(const QString& login) const {
    EnsureModuleConfigDir();
    QSettings settings(File(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup(login));
    settings.setValue(QStringLiteral("AutoRefresh"), On);
    settings.setValue(QStringLiteral("AutoRefreshSeconds"), Seconds);
    settings.setValue(QStringLiteral("NoticeDelayMinutes"), NoticeDelayMinutes);
    settings.setValue(QStringLiteral("DataStopMinutes"), DataStopMinutes);
    settings.endGroup();
    // Writes now rather than in the destructor, so that status() below can report a failed write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        LogErrorFmt(QStringLiteral("无法保存自动刷新设置：%s"), File());
}
