#pragma once

#include <QPointer>
#include <QQuickImageProvider>

namespace larkspin {

class OnboardingPlayback;

// Serves the first-run card's cover: "image://onboardingcover/<revision>/<corner>"
// is the playback follower's current artwork cropped to a square (aspect
// fill) with corners of radius corner × side (corner at most 0.5), at the
// size the view asks for, so the
// mock players need no mask. The revision only makes each new cover a new
// address. Answers on the GUI thread; an empty image when there is none.
class OnboardingCoverProvider final : public QQuickImageProvider {
public:
    static constexpr char providerName[] = "onboardingcover";

    explicit OnboardingCoverProvider(OnboardingPlayback& playback);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The square cover of `image` at `side` pixels with rounded corners.
    static QImage roundedSquare(const QImage& image, int side, double radius);

private:
    QPointer<OnboardingPlayback> playback_;
};

// Adds the provider to an engine that shows the card (once; a second call
// replaces it).
void installOnboardingCover(QQmlEngine& engine, OnboardingPlayback& playback);

} // namespace larkspin
