#pragma once

#include "ui/lyrics/LyricDepthPolicy.h"

#include <QEasingCurve>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QVariantMap>

namespace larkspin {

// One row of the scrolling lyric list as it moves in depth (the item that
// LyricSheetDepth wraps its row in), and what it draws of that motion:
// its move to a new depth (one clock through the stagger and the spring,
// LyricDepthPolicy::travel) and its glide lag (the two legs that follow the
// active line, one later than the other). An animation writes `clock` or a
// leg; the row's depth between the two ends, its projection and what a frame
// draws of them are worked out here in one go, so a frame of the spring runs
// no script and hands the row a new value only when it shows: a new
// projection once a corner moves half a device pixel or the row comes to
// rest, opacity in whole levels, the glide in whole device pixels
// (FramePolicy).
//
// Its size is the row's, projected about its centre.
class LyricDepthMotion : public QQuickItem {
    Q_OBJECT
    // The screen's device pixel ratio.
    Q_PROPERTY(double displayScale READ displayScale WRITE setDisplayScale NOTIFY displayScaleChanged)
    // Whether the blur moves with the rest (only where shader effects draw
    // it); otherwise it stands at the move's target.
    Q_PROPERTY(bool blurMoves READ blurMoves WRITE setBlurMoves NOTIFY blurMovesChanged)
    // Milliseconds into the current move (its wait, then its spring).
    Q_PROPERTY(double clock READ clock WRITE setClock NOTIFY clockChanged)
    // The depth as it stands at `clock`.
    Q_PROPERTY(double shownScale READ shownScale NOTIFY shownChanged)
    Q_PROPERTY(double shownTilt READ shownTilt NOTIFY shownChanged)
    Q_PROPERTY(double shownLift READ shownLift NOTIFY shownChanged)
    Q_PROPERTY(double shownBlur READ shownBlur NOTIFY shownChanged)
    Q_PROPERTY(double shownOpacity READ shownOpacity NOTIFY shownChanged)
    Q_PROPERTY(bool atRest READ atRest NOTIFY atRestChanged)
    // The projection of the depth as it stands, and the one drawn.
    Q_PROPERTY(QMatrix4x4 liveMatrix READ liveMatrix NOTIFY liveMatrixChanged)
    Q_PROPERTY(QMatrix4x4 drawnMatrix READ drawnMatrix NOTIFY drawnMatrixChanged)
    Q_PROPERTY(double drawnOpacity READ drawnOpacity NOTIFY drawnOpacityChanged)
    // The glide: points of lag at full parallax, the two legs, the lag they
    // make and the lag drawn.
    Q_PROPERTY(double parallax READ parallax WRITE setParallax NOTIFY glideChanged)
    Q_PROPERTY(double leadLeg READ leadLeg WRITE setLeadLeg NOTIFY leadLegChanged)
    Q_PROPERTY(double lagLeg READ lagLeg WRITE setLagLeg NOTIFY lagLegChanged)
    Q_PROPERTY(double glideShift READ glideShift NOTIFY glideChanged)
    Q_PROPERTY(double drawnGlide READ drawnGlide NOTIFY drawnGlideChanged)

public:
    explicit LyricDepthMotion(QQuickItem* parent = nullptr);

    double displayScale() const { return displayScale_; }
    void setDisplayScale(double displayScale);
    bool blurMoves() const { return blurMoves_; }
    void setBlurMoves(bool blurMoves);
    double clock() const { return clock_; }
    void setClock(double clock);

    double shownScale() const { return shown_.scale; }
    double shownTilt() const { return shown_.tilt; }
    double shownLift() const { return shown_.lift; }
    double shownBlur() const { return shown_.blur; }
    double shownOpacity() const { return shown_.opacity; }
    bool atRest() const { return travel_ == 1; }
    QMatrix4x4 liveMatrix() const { return live_; }
    QMatrix4x4 drawnMatrix() const { return drawn_; }
    double drawnOpacity() const { return drawnOpacity_; }

    double parallax() const { return parallax_; }
    void setParallax(double parallax);
    double leadLeg() const { return leadLeg_; }
    void setLeadLeg(double leg);
    double lagLeg() const { return lagLeg_; }
    void setLagLeg(double leg);
    double glideShift() const { return parallax_ * (leadLeg_ - lagLeg_); }
    double drawnGlide() const { return drawnGlide_; }

    // The row stands at `depth` ({scale, tilt, lift, blur, opacity}, as
    // LyricDepth.depth answers), drawn exactly.
    Q_INVOKABLE void place(const QVariantMap& depth);
    // A move to `depth` from the depth as it stands now (also halfway through
    // a move), waiting `delayMs` and then running `durationMs` along `curve`,
    // its clock back at 0. False, and nothing moves, before the row was
    // placed or when it is already bound for that depth.
    Q_INVOKABLE bool moveTo(const QVariantMap& depth, int delayMs, int durationMs, const QEasingCurve& curve);

signals:
    void displayScaleChanged();
    void blurMovesChanged();
    void clockChanged();
    void shownChanged();
    void atRestChanged();
    void liveMatrixChanged();
    void drawnMatrixChanged();
    void drawnOpacityChanged();
    void glideChanged();
    void leadLegChanged();
    void lagLegChanged();
    void drawnGlideChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    // Works out the depth at the clock and what is drawn of it.
    void follow();
    void followGlide();

    double displayScale_ = 1;
    bool blurMoves_ = false;

    bool placed_ = false;
    LyricDepthPolicy::Depth from_;
    LyricDepthPolicy::Depth to_;
    double clock_ = 0;
    double delayMs_ = 0;
    double durationMs_ = 0;
    QEasingCurve curve_;

    double travel_ = 1;
    LyricDepthPolicy::Depth shown_;
    QMatrix4x4 live_;
    QMatrix4x4 drawn_;
    double drawnOpacity_ = 1;

    double parallax_ = 0;
    double leadLeg_ = 0;
    double lagLeg_ = 0;
    double drawnGlide_ = 0;
};

} // namespace larkspin
