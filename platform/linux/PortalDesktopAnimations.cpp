/*
 * Turns the portal's animation switch into a reduce-motion flag. A change in PortalSetting runs
 * apply, which reads the value, inverts it and signals only when the flag flips.
 */
#include "platform/linux/PortalDesktopAnimations.h"

#include "platform/linux/PortalSetting.h"

namespace larkspin {

PortalDesktopAnimations::PortalDesktopAnimations(QObject* parent)
    : PortalDesktopAnimations(QDBusConnection::sessionBus(), parent)
{
}

PortalDesktopAnimations::PortalDesktopAnimations(const QDBusConnection& bus, QObject* parent)
    : DesktopAnimations(parent)
    , setting_(new PortalSetting(bus, QString::fromLatin1(settingNamespace), QString::fromLatin1(settingKey), this))
{
    connect(setting_, &PortalSetting::valueChanged, this, &PortalDesktopAnimations::apply);
}

void PortalDesktopAnimations::apply()
{
    // Anything but a Boolean is no answer: keep what we had.
    const std::optional<QVariant>& value = setting_->value();
    if (!value || value->userType() != QMetaType::Bool) {
        return;
    }
    // Animations on (true) means motion is not reduced (false). A first answer of true therefore
    // matches the initial flag and signals nothing.
    const bool reduce = !value->toBool();
    if (reduce == reduceMotion_) {
        return;
    }
    // Stored before the signal, so a slot that calls reduceMotion sees the new value.
    reduceMotion_ = reduce;
    emit reduceMotionChanged(reduce);
}

} // namespace larkspin
