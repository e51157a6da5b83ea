#pragma once

#include "ui/lyrics/LyricDepthPolicy.h"

#include <QMatrix4x4>
#include <QObject>
#include <QVariantMap>

namespace larkspin {

// LyricDepthPolicy for QML (the singleton LyricDepth). A distance travels as
// (distance, hasDistance), since QML has no optional int.
class LyricDepth : public QObject {
    Q_OBJECT
    // The smallest change of opacity that shows (FramePolicy).
    Q_PROPERTY(double opacityLevel READ opacityLevel CONSTANT)

public:
    using QObject::QObject;

    // A depth as QML holds it: {scale, tilt, lift, blur, opacity, parallax};
    // a part the map lacks reads as the policy's default.
    static QVariantMap toMap(const LyricDepthPolicy::Depth& depth);
    static LyricDepthPolicy::Depth fromMap(const QVariantMap& map);

    double opacityLevel() const;
    Q_INVOKABLE QVariantMap depth(int distance, bool hasDistance, bool reduceMotion) const;
    Q_INVOKABLE double parallaxPoints(int distance, bool hasDistance, bool reduceMotion) const;
    Q_INVOKABLE double staggerSeconds(int distance, bool hasDistance, bool reduceMotion) const;
    Q_INVOKABLE bool rowGlides(bool glides, int distance, bool hasDistance, bool reduceMotion) const;
    // For `transform: Matrix4x4 { matrix: … }`; displayScale is the screen's
    // device pixel ratio.
    Q_INVOKABLE QMatrix4x4 matrix(double width, double height, double scale, double tilt, double lift,
                                  double restScale, double restTilt, double restLift, double displayScale) const;
    // FramePolicy: a moving value drawn in whole steps of what shows.
    Q_INVOKABLE double stepped(double value, double target, double step) const;
};

// The scrolling list's glide decision, kept for the list's whole life so
// that it survives relayouts (LyricDepthPolicy::decideGlide).
class LyricGlideBox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int line READ line NOTIFY memoryChanged)
    Q_PROPERTY(bool glidesIntoLine READ glidesIntoLine NOTIFY memoryChanged)

public:
    using QObject::QObject;

    int line() const { return line_; }
    bool glidesIntoLine() const { return glidesIntoLine_; }
    Q_INVOKABLE bool glidesFor(int activeIndex);

signals:
    void memoryChanged();

private:
    int line_ = -1;
    bool glidesIntoLine_ = false;
};

} // namespace larkspin
