#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

// Where the stage's illustration puts its players: scales, offsets and which
// layers show, from the size the stage is given.
namespace larkspin::OnboardingSurfacePolicy {

inline constexpr double stripHeight = 26;
inline constexpr QSizeF floatingBase{286, 108};
inline constexpr QSizeF attachedBase{260, 374};

double floatingScale(double height);
double attachedScale(double height);

// A mock player drawn at its base size and scaled about its top-leading
// corner occupies this frame.
QSizeF scaledFrame(QSizeF base, double scale);

struct Layers {
    QRectF floating;  // the floating player and its outline
    QRectF arrow;     // the arrow under the status item
    QRectF attached;  // the attached player and its outline
    bool floatingShown = false;
    bool floatingOutlineShown = false;
    bool arrowShown = false;
    bool attachedShown = false;
    bool attachedOutlineShown = false;
    // The inactive arrangement is drawn slightly smaller as it fades.
    double floatingScaleEffect = 1;
    double attachedScaleEffect = 1;
    double floatingScale = 1;
    double attachedScale = 1;
};
Layers place(double width, double height, bool attached, bool hidden);

// The glyph of the mock players' main disc.
QString playGlyph(bool waiting, bool hasLive);

} // namespace larkspin::OnboardingSurfacePolicy
