#pragma once

#include "platform/DesktopAnimations.h"

#include <QDBusConnection>

namespace larkspin {

// Reads the desktop's "enable-animations" setting once, through the desktop
// portal's Settings interface on the session bus, without waiting (the
// portal may take a moment to start). Until the answer arrives, and when
// there is no portal or no such setting, motion is not reduced. A change
// made while the app runs applies at its next start.
class PortalDesktopAnimations final : public DesktopAnimations {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";
    static constexpr char interface[] = "org.freedesktop.portal.Settings";
    static constexpr char settingNamespace[] = "org.gnome.desktop.interface";
    static constexpr char settingKey[] = "enable-animations";

    explicit PortalDesktopAnimations(QObject* parent = nullptr);
    // Tests pass a private bus.
    explicit PortalDesktopAnimations(const QDBusConnection& bus, QObject* parent = nullptr);

    bool reduceMotion() const override { return reduceMotion_; }

private:
    void apply(const QVariant& value);

    QDBusConnection bus_;
    bool reduceMotion_ = false;
};

} // namespace larkspin
