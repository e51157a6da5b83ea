/*
 * Computes the settings controls' heights, widths and pill colours from plain values, keeping no
 * state. A segmented control is sized in two steps: segmentWidth finds the common width, then
 * resolvedWidth multiplies it out.
 */
#include "ui/chrome/SettingsDesignPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SettingsDesignPolicy {

double controlSlotHeight(double idealHeight)
{
    if (!std::isfinite(idealHeight) || idealHeight <= 0) {
        return 0;
    }
    // For example 10 stays 10, 20 gives 16 and 30 gives 22.
    return std::max(std::min(idealHeight, 16.0), idealHeight - 8);
}

double segmentWidth(const QStringList& titles, const TextMeasurer& measure)
{
    double widest = minimumSegmentWidth;
    for (const QString& title : titles) {
        const double measured = measure ? measure(title) : 0;
        // A measured 40.2 becomes 41 + 20 = 61; an unusable measurement counts as 0.
        const double width = std::ceil(std::isfinite(measured) ? std::max(measured, 0.0) : 0.0)
            + 2 * buttonHorizontalPadding;
        widest = std::max(widest, width);
    }
    return widest;
}

double innerSpacing(int optionCount)
{
    return optionCount > 1 ? interSegmentSpacing * (optionCount - 1) : 0;
}

double resolvedWidth(int optionCount, double segmentWidth)
{
    // Three segments of 61 give 183 + 8 + 6 = 197; a negative count leaves just the padding, 6.
    const int count = std::max(optionCount, 0);
    return count * segmentWidth + innerSpacing(count) + containerHorizontalPadding;
}

PillStyle pillStyle(bool isReady, bool isNeutral)
{
    if (isNeutral) {
        return {QColor::fromRgbF(1, 1, 1, 0.35f), 0.70};
    }
    if (isReady) {
        // The system green and orange of the dark appearance.
        return {QColor::fromRgbF(0.188f, 0.82f, 0.345f, 0.90f), 0.70};
    }
    return {QColor::fromRgbF(1.0f, 0.624f, 0.039f, 0.85f), 0.82};
}

} // namespace larkspin::SettingsDesignPolicy
