#pragma once

#include "desktoplyrics/DesktopLyricsEnergyPolicy.h"

#include <QObject>

#include <optional>

namespace larkspin {

// The energy conditions the desktop-lyrics controller last evaluated with,
// for the settings page to explain the movement it sees; none while desktop
// lyrics do not run. One instance, owned by the composition root.
class DesktopLyricsEnergyStatus : public QObject {
    Q_OBJECT

public:
    explicit DesktopLyricsEnergyStatus(QObject* parent = nullptr);

    const std::optional<DesktopLyricsEnergyPolicy::Conditions>& conditions() const { return m_conditions; }
    // Notifies only when the value differs.
    void setConditions(const std::optional<DesktopLyricsEnergyPolicy::Conditions>& conditions);

signals:
    void conditionsChanged();

private:
    std::optional<DesktopLyricsEnergyPolicy::Conditions> m_conditions;
};

} // namespace larkspin
