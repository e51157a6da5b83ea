#pragma once

#include "desktoplyrics/DesktopLyricsColour.h"
#include "settings/DesktopLyricsSettings.h"

#include <QImage>
#include <QList>
#include <QQuickImageProvider>

#include <optional>

class QQmlEngine;

namespace larkspin {

// The round icon beside each choice of the text-colour menu: the choice's
// swatches as pie slices from twelve o'clock, counter-clockwise, in a disc
// with a faint white rim.
namespace TextColourSwatch {

inline constexpr double points = 12;
// The provider's name: "image://desktopswatch/cover", "…/vivid", "…/white".
inline constexpr const char* providerId = "desktopswatch";

// 12 × 12 points drawn at `devicePixelRatio` pixels a point.
QImage image(DesktopLyricsTextColour colour, double devicePixelRatio = 1);
// The same for any list of slices; none leaves the rim alone.
QImage image(const QList<DesktopLyricsColour>& slices, double devicePixelRatio = 1);
// The choice a provider id names ("cover", "vivid", "white").
std::optional<DesktopLyricsTextColour> colourNamed(const QString& id);
// Adds the provider to an engine that shows the Desktop page.
void install(QQmlEngine& engine);

} // namespace TextColourSwatch

// Serves the swatches to QML; a requested size sets the pixel ratio (a
// 24-pixel request draws the 12 points at 2 pixels each).
class TextColourSwatchProvider : public QQuickImageProvider {
public:
    TextColourSwatchProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace larkspin
