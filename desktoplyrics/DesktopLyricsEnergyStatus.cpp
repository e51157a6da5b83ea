/*
 * Stores the latest conditions before emitting conditionsChanged, so a directly connected slot
 * that reads conditions() sees the new value.
 */
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"

namespace larkspin {

DesktopLyricsEnergyStatus::DesktopLyricsEnergyStatus(QObject* parent) : QObject(parent) {}

void DesktopLyricsEnergyStatus::setConditions(const std::optional<DesktopLyricsEnergyPolicy::Conditions>& conditions)
{
    if (m_conditions == conditions)
        return;
    m_conditions = conditions;
    emit conditionsChanged();
}

} // namespace larkspin
