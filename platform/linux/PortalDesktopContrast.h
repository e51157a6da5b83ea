#pragma once

#include "platform/DesktopContrast.h"

#include <QDBusConnection>

namespace larkspin {

class PortalSetting;

// Follows the desktop's contrast through the desktop portal (PortalSetting):
// the portal's own "contrast" (1, higher contrast) or GNOME's
// "high-contrast" switch, whichever a desktop keeps; either asking for more
// is enough. Without a portal or either setting, no more contrast is asked.
class PortalDesktopContrast final : public DesktopContrast {
    Q_OBJECT
public:
    static constexpr char appearanceNamespace[] = "org.freedesktop.appearance";
    static constexpr char appearanceKey[] = "contrast";
    static constexpr char gnomeNamespace[] = "org.gnome.desktop.a11y.interface";
    static constexpr char gnomeKey[] = "high-contrast";

    explicit PortalDesktopContrast(QObject* parent = nullptr);
    // Tests pass a private bus.
    explicit PortalDesktopContrast(const QDBusConnection& bus, QObject* parent = nullptr);

    bool increaseContrast() const override { return increase_; }

private:
    void apply();

    PortalSetting* appearance_;
    PortalSetting* gnome_;
    bool increase_ = false;
};

} // namespace larkspin
