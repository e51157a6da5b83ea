#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <functional>

// The rules behind the settings window's shared components (the trailing
// control slot, the segmented control, the status pill). The QML draws;
// these decide sizes and colours so they can be tested without a window.
namespace larkspin::SettingsDesignPolicy {

// The height the control slot reports for a control of the given ideal
// height, so that a tall switch or button does not make its row taller: the
// height itself up to 16, 16 up to 24, and 8 less above that; 0 for a height
// that is not a positive finite number.
double controlSlotHeight(double idealHeight);

// The segmented control's fixed metrics.
inline constexpr double minimumSegmentWidth = 56;
inline constexpr double buttonHorizontalPadding = 10;
inline constexpr double containerHorizontalPadding = 6;
inline constexpr double interSegmentSpacing = 4;
inline constexpr double segmentHeight = 30;
inline constexpr double trackPadding = 4;

// Measures a title's one-line width in the segment font. Injected because
// the width depends on the platform's fonts.
using TextMeasurer = std::function<double(const QString&)>;

// Every segment is as wide as the widest title (rounded up to a whole point)
// plus the padding on both sides, and never narrower than the minimum.
double segmentWidth(const QStringList& titles, const TextMeasurer& measure);
// The gaps between segments: none for one option or none.
double innerSpacing(int optionCount);
// The whole control's width: the segments, their gaps and the container's
// padding once.
double resolvedWidth(int optionCount, double segmentWidth);

// The status pill: a neutral pill (the requirement does not apply) wins over
// ready; only the pill that asks for attention has the brighter text.
struct PillStyle {
    QColor dot;
    double textOpacity = 0;
    bool operator==(const PillStyle&) const = default;
};
PillStyle pillStyle(bool isReady, bool isNeutral);

} // namespace larkspin::SettingsDesignPolicy
