#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>

#include <optional>

namespace larkspin {

// The setup surfaces' colours (onboarding, shortcut rows, the source cards)
// in a dark and a light variant. Gradient stops are lists, first stop first.
struct SetupPalette {
    Q_GADGET
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary CONSTANT)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary CONSTANT)
    Q_PROPERTY(QColor textTertiary MEMBER textTertiary CONSTANT)
    Q_PROPERTY(QColor fillRest MEMBER fillRest CONSTANT)
    Q_PROPERTY(QColor fillHover MEMBER fillHover CONSTANT)
    Q_PROPERTY(QColor fillSelected MEMBER fillSelected CONSTANT)
    Q_PROPERTY(QColor hairline MEMBER hairline CONSTANT)
    Q_PROPERTY(QColor strokeSelected MEMBER strokeSelected CONSTANT)
    Q_PROPERTY(QColor primaryFill MEMBER primaryFill CONSTANT)
    Q_PROPERTY(QColor primaryFillHover MEMBER primaryFillHover CONSTANT)
    Q_PROPERTY(QColor primaryLabel MEMBER primaryLabel CONSTANT)
    Q_PROPERTY(QColor dotCurrent MEMBER dotCurrent CONSTANT)
    Q_PROPERTY(QColor dotOther MEMBER dotOther CONSTANT)
    Q_PROPERTY(QColor success MEMBER success CONSTANT)
    Q_PROPERTY(QColor warning MEMBER warning CONSTANT)
    Q_PROPERTY(QColor strip MEMBER strip CONSTANT)
    Q_PROPERTY(QColor stripHairline MEMBER stripHairline CONSTANT)
    Q_PROPERTY(QColor inkStrong MEMBER inkStrong CONSTANT)
    Q_PROPERTY(QColor inkQuiet MEMBER inkQuiet CONSTANT)
    Q_PROPERTY(QVariantList playerSheen MEMBER playerSheen CONSTANT)
    Q_PROPERTY(QColor playerTint MEMBER playerTint CONSTANT)
    Q_PROPERTY(QColor playerRim MEMBER playerRim CONSTANT)
    Q_PROPERTY(QColor playerInk MEMBER playerInk CONSTANT)
    Q_PROPERTY(QColor playerInkQuiet MEMBER playerInkQuiet CONSTANT)
    Q_PROPERTY(QColor playerDisc MEMBER playerDisc CONSTANT)
    Q_PROPERTY(QColor playerShadow MEMBER playerShadow CONSTANT)
    Q_PROPERTY(QVariantList artwork MEMBER artwork CONSTANT)
    Q_PROPERTY(QColor sheet MEMBER sheet CONSTANT)
    Q_PROPERTY(bool isDark MEMBER isDark CONSTANT)

public:
    QColor textPrimary, textSecondary, textTertiary;
    QColor fillRest, fillHover, fillSelected;
    QColor hairline, strokeSelected;
    QColor primaryFill, primaryFillHover, primaryLabel;
    QColor dotCurrent, dotOther;
    QColor success, warning;
    QColor strip, stripHairline, inkStrong, inkQuiet;
    QVariantList playerSheen;
    QColor playerTint, playerRim, playerInk, playerInkQuiet, playerDisc, playerShadow;
    QVariantList artwork;
    QColor sheet;
    bool isDark = true;

    static const SetupPalette& dark();
    static const SetupPalette& light();
};

// The application's effective look. Larkspin runs in the dark look from
// start-up; a caller may force the light one.
enum class Appearance { dark, light };

namespace SetupPalettePolicy {
// Only a light appearance gets the light palette; an unknown one (no
// application yet) gets the dark.
const SetupPalette& pick(std::optional<Appearance> appearance);
} // namespace SetupPalettePolicy

// For QML: the palette of the application's current appearance.
//   color: SetupTokens.palette.textPrimary
// The fonts (title 22 semibold, heading 15 semibold, body 13, secondary 12,
// caption 11) are given as sizes and weights for Typography.
class SetupTokens : public QObject {
    Q_OBJECT
    Q_PROPERTY(larkspin::SetupPalette palette READ palette NOTIFY appearanceChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(int titleSize READ titleSize CONSTANT)
    Q_PROPERTY(int headingSize READ headingSize CONSTANT)
    Q_PROPERTY(int bodySize READ bodySize CONSTANT)
    Q_PROPERTY(int secondarySize READ secondarySize CONSTANT)
    Q_PROPERTY(int captionSize READ captionSize CONSTANT)

public:
    explicit SetupTokens(QObject* parent = nullptr);
    static SetupTokens& shared();

    Appearance appearance() const { return appearance_; }
    void setAppearance(Appearance appearance);
    bool isDark() const { return appearance_ == Appearance::dark; }
    SetupPalette palette() const { return SetupPalettePolicy::pick(appearance_); }

    static int titleSize() { return 22; }
    static int headingSize() { return 15; }
    static int bodySize() { return 13; }
    static int secondarySize() { return 12; }
    static int captionSize() { return 11; }

signals:
    void appearanceChanged();

private:
    Appearance appearance_ = Appearance::dark;
};

} // namespace larkspin

Q_DECLARE_METATYPE(larkspin::SetupPalette)
