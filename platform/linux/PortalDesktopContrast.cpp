/*
 * Merges two portal settings into one higher-contrast flag. A change in either runs the same
 * apply, which reads both again, so the order in which their answers arrive does not matter.
 */
#include "platform/linux/PortalDesktopContrast.h"

#include "platform/linux/PortalSetting.h"

namespace larkspin {

PortalDesktopContrast::PortalDesktopContrast(QObject* parent)
    : PortalDesktopContrast(QDBusConnection::sessionBus(), parent)
{
}

PortalDesktopContrast::PortalDesktopContrast(const QDBusConnection& bus, QObject* parent)
    : DesktopContrast(parent)
    , appearance_(new PortalSetting(bus, QString::fromLatin1(appearanceNamespace), QString::fromLatin1(appearanceKey),
                                    this))
    , gnome_(new PortalSetting(bus, QString::fromLatin1(gnomeNamespace), QString::fromLatin1(gnomeKey), this))
{
    connect(appearance_, &PortalSetting::valueChanged, this, &PortalDesktopContrast::apply);
    connect(gnome_, &PortalSetting::valueChanged, this, &PortalDesktopContrast::apply);
}

void PortalDesktopContrast::apply()
{
    // The portal's contrast is an unsigned number (0 no preference, 1
    // higher); GNOME's a Boolean. Anything else asks nothing.
    const std::optional<QVariant>& appearance = appearance_->value();
    const std::optional<QVariant>& gnome = gnome_->value();
    // The types are checked first because toUInt would also turn a Boolean true or the text "1"
    // into 1. With contrast at 0 and the GNOME switch on the result is true; turning the switch
    // off makes it false.
    const bool increase = (appearance && appearance->userType() == QMetaType::UInt && appearance->toUInt() == 1)
                          || (gnome && gnome->userType() == QMetaType::Bool && gnome->toBool());
    if (increase == increase_) {
        return;
    }
    // The signal carries no value, so the flag must be stored before listeners read it back.
    increase_ = increase;
    emit increaseContrastChanged();
}

} // namespace larkspin
