/*
 * Draws the current artwork as a rounded square for QML's image addresses. A request parses the
 * corner from the id, settles the side in pixels and hands both to the drawing function, which
 * fills the square and cuts the corners.
 */
#include "ui/onboarding/OnboardingCoverProvider.h"

#include "ui/onboarding/OnboardingPlayback.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

#include <algorithm>

namespace larkspin {

namespace {

// A cover larger than this is drawn from a copy cut down first; the mock
// players never show it bigger.
constexpr int largestSide = 1024;

} // namespace

OnboardingCoverProvider::OnboardingCoverProvider(OnboardingPlayback& playback)
    : QQuickImageProvider(QQuickImageProvider::Image), playback_(&playback)
{
}

QImage OnboardingCoverProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QStringList parts = id.split(u'/');
    bool cornerOk = false;
    const double corner = parts.size() == 2 ? parts[1].toDouble(&cornerOk) : 0;
    QImage out;
    // An id without exactly two parts, a corner that is no number, or a playback object already
    // gone leaves the image empty.
    if (playback_ && playback_->artwork() && cornerOk) {
        const int wanted = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 0;
        // The longer requested side wins, and 256 stands in for none: 300 × 200 with corner 0.25
        // gives a square of 300 with radius 75.
        const int side = std::clamp(wanted > 0 ? wanted : 256, 1, largestSide);
        out = roundedSquare(*playback_->artwork(), side, std::clamp(corner, 0.0, 0.5) * side);
    }
    if (size) {
        *size = out.size();
    }
    return out;
}

QImage OnboardingCoverProvider::roundedSquare(const QImage& image, int side, double radius)
{
    if (image.isNull() || side <= 0) {
        return {};
    }
    // Expanding covers the whole square: 400 × 200 at side 100 becomes 200 × 100, drawn at x =
    // -50, so both ends lose the same.
    const QImage scaled = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.setClipPath(clip);
    painter.drawImage(QPointF((side - scaled.width()) / 2.0, (side - scaled.height()) / 2.0), scaled);
    return out;
}

void installOnboardingCover(QQmlEngine& engine, OnboardingPlayback& playback)
{
    const QString name = QString::fromLatin1(OnboardingCoverProvider::providerName);
    engine.removeImageProvider(name);
    engine.addImageProvider(name, new OnboardingCoverProvider(playback));
}

} // namespace larkspin
