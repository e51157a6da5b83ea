#pragma once

#include "platform/linux/PortalRequest.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace larkspin {

// One setting of the desktop, as the desktop portal's Settings interface on
// the session bus tells it: read once without waiting (the portal may take a
// moment to start), then followed through the portal's SettingChanged
// signal. Until an answer arrives, and when there is no portal or it knows no
// such setting, there is no value. Values are kept unwrapped from their
// variants; what they mean is the reader's business.
class PortalSetting final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = DesktopPortal::service;
    static constexpr const char* path = DesktopPortal::path;
    static constexpr char interface[] = "org.freedesktop.portal.Settings";

    PortalSetting(const QDBusConnection& bus, const QString& settingNamespace, const QString& key,
                  QObject* parent = nullptr);

    const std::optional<QVariant>& value() const { return value_; }

signals:
    // After an answer or a change that moved the value.
    void valueChanged();

private slots:
    // The signal's namespace, key and value, taken whole.
    void onSettingChanged(const QDBusMessage& message);

private:
    void set(const QVariant& raw);

    QDBusConnection bus_;
    QString namespace_;
    QString key_;
    std::optional<QVariant> value_;
    // A change announced before the first answer arrives is newer than it.
    bool changed_ = false;
};

} // namespace larkspin
