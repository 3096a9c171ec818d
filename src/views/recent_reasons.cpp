/*
 * Keeps each login's recent reasons as one string list in the shared settings file; Add reads the
 * list through Load, changes it and writes it back whole.
 */
#include "views/recent_reasons.h"

#include "config/app_cfg.h"
#include "config/log.h"
#include "views/auto_refresh_setting.h"

#include <QSettings>

namespace {
const QString ReasonsKey = QStringLiteral("ThresholdReasons");

QString settingsGroup(const QString& login) {
    return QStringLiteral("login_") + login; // as the auto-refresh setting's group
}
} // namespace

QStringList TRecentReasons::Load(const QString& login) {
    QSettings settings(TAutoRefreshSetting::File(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup(login));
    // A missing key gives an empty list, and a lone string a list of one.
    QStringList reasons = settings.value(ReasonsKey).toStringList();
    reasons.removeAll(QString());
    return reasons.mid(0, Kept);
}

void TRecentReasons::Add(const QString& login, const QString& reason) {
    QStringList reasons = Load(login);
    // Removed before it is prepended, so a repeated reason moves to the front.
    reasons.removeAll(reason);
    reasons.prepend(reason);
    EnsureModuleConfigDir();
    QSettings settings(TAutoRefreshSetting::File(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup(login));
    settings.setValue(ReasonsKey, reasons.mid(0, Kept));
    settings.endGroup();
    // Writes now, so that status() below reports this write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        LogErrorFmt(QStringLiteral("无法保存修改原因：%s"), TAutoRefreshSetting::File());
}
