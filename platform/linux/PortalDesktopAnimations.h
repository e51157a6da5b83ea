#pragma once

#include "platform/DesktopAnimations.h"

#include <QDBusConnection>

namespace larkspin {

class PortalSetting;

// Follows the desktop's "enable-animations" setting through the desktop
// portal (PortalSetting). Until the answer arrives, and when there is no
// portal or no such setting, motion is not reduced.
class PortalDesktopAnimations final : public DesktopAnimations {
    Q_OBJECT
public:
    static constexpr char settingNamespace[] = "org.gnome.desktop.interface";
    static constexpr char settingKey[] = "enable-animations";

    explicit PortalDesktopAnimations(QObject* parent = nullptr);
    // Tests pass a private bus.
    explicit PortalDesktopAnimations(const QDBusConnection& bus, QObject* parent = nullptr);

    bool reduceMotion() const override { return reduceMotion_; }

private:
    void apply();

    PortalSetting* setting_;
    bool reduceMotion_ = false;
};

} // namespace larkspin
