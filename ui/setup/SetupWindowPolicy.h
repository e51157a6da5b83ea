#pragma once

#include <QRect>
#include <QSize>

#include <optional>

// The settings window's remembered height.
namespace larkspin::SetupWindowPolicy {

inline constexpr double settingsWidth = 760;
inline constexpr double minimumHeight = 560;
inline constexpr double maximumHeight = 960;
inline constexpr double defaultHeight = 720;
inline constexpr double guidedWidth = 620;
inline constexpr double guidedHeight = 680;

// A stored height that is absent, not a number, not finite or not positive
// gives the default; any other is held between the minimum and maximum.
double settingsHeight(std::optional<double> stored);

// Screen rectangles have a top-left origin. A window the panel would cover: the panel opens at the top and stays on
// top (the card's own page asks the user to open it), so the window moves
// to just below it where it still fits in the area; otherwise, or with no
// panel in the way, it stays where it is.
QRect clearOf(const QRect& area, const QRect& window, const std::optional<QRect>& panel);
// Where a window shows the first time: centred on the area, clear of the
// panel as above.
QRect firstPlace(const QRect& area, QSize size, const std::optional<QRect>& panel);

} // namespace larkspin::SetupWindowPolicy
