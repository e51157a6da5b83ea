#pragma once

#include <QColor>
#include <QObject>

namespace larkspin::SeasonalPalette {

// The decorations' shared sRGB colours, all opaque.
QColor champagne();     // the seek-bar reindeer's body
QColor champagneGlow(); // the glow around it
QColor warmWhite();     // fairy-light bulbs
QColor warmGold();
QColor deepGold();
QColor softRed();
QColor gold();          // confetti, the gold seek fill
QColor goldDark();
QColor goldPale();      // trail and fill sparkles
QColor rayGold();       // a burst's rays, halo and dots
QColor rayTip();        // its tips and core
QColor violet();        // the rare violet confetti piece

// The same colour at another opacity.
QColor withAlpha(QColor c, double alpha);

} // namespace larkspin::SeasonalPalette

namespace larkspin {

// The palette for QML ("SeasonalPalette" singleton), for the pieces the
// layers place themselves (a sparkle's colour).
class SeasonalPaletteObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QColor champagne READ champagne CONSTANT)
    Q_PROPERTY(QColor champagneGlow READ champagneGlow CONSTANT)
    Q_PROPERTY(QColor warmWhite READ warmWhite CONSTANT)
    Q_PROPERTY(QColor warmGold READ warmGold CONSTANT)
    Q_PROPERTY(QColor deepGold READ deepGold CONSTANT)
    Q_PROPERTY(QColor softRed READ softRed CONSTANT)
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor goldDark READ goldDark CONSTANT)
    Q_PROPERTY(QColor goldPale READ goldPale CONSTANT)
    Q_PROPERTY(QColor rayGold READ rayGold CONSTANT)
    Q_PROPERTY(QColor rayTip READ rayTip CONSTANT)
    Q_PROPERTY(QColor violet READ violet CONSTANT)

public:
    using QObject::QObject;
    static QColor champagne() { return SeasonalPalette::champagne(); }
    static QColor champagneGlow() { return SeasonalPalette::champagneGlow(); }
    static QColor warmWhite() { return SeasonalPalette::warmWhite(); }
    static QColor warmGold() { return SeasonalPalette::warmGold(); }
    static QColor deepGold() { return SeasonalPalette::deepGold(); }
    static QColor softRed() { return SeasonalPalette::softRed(); }
    static QColor gold() { return SeasonalPalette::gold(); }
    static QColor goldDark() { return SeasonalPalette::goldDark(); }
    static QColor goldPale() { return SeasonalPalette::goldPale(); }
    static QColor rayGold() { return SeasonalPalette::rayGold(); }
    static QColor rayTip() { return SeasonalPalette::rayTip(); }
    static QColor violet() { return SeasonalPalette::violet(); }
};

} // namespace larkspin
