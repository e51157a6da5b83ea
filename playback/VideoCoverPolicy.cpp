/*
 * Decides which addresses may play and computes the scaled size and the centred cut that make a
 * video fill a frame.
 */
#include "playback/VideoCoverPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::VideoCoverPolicy {

namespace {

int edge(double value)
{
    if (!std::isfinite(value)) {
        return kMaxEdge;
    }
    // The tiny subtraction keeps rounding noise from adding a pixel: 1080.0000000001 gives 1080,
    // while 888.9 gives 889.
    return int(std::clamp(std::ceil(value - 1e-9), 1.0, double(kMaxEdge)));
}

} // namespace

bool playableAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file")) {
        return !url.path().isEmpty();
    }
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QSize coverSize(QSize source, QSize target)
{
    if (source.width() <= 0 || source.height() <= 0) {
        return {};
    }
    const double width = source.width();
    const double height = source.height();
    double scale = 1;
    if (target.width() > 0 && target.height() > 0) {
        // The larger ratio covers both edges: 1920x1080 for a 500x500 target scales by 0.463 to
        // 889x500.
        scale = std::max(target.width() / width, target.height() / height);
    } else {
        scale = std::min({1.0, kMaxEdge / width, kMaxEdge / height});
    }
    return {edge(width * scale), edge(height * scale)};
}

QRectF centreCrop(QSize image, QSizeF frame)
{
    const QRectF whole(QPointF(0, 0), QSizeF(image));
    if (image.isEmpty() || frame.isEmpty()) {
        return whole;
    }
    // The smaller ratio keeps the cut inside the image: 1920x1080 for a square frame gives
    // 1080x1080, starting at x 420.
    const double scale = std::min(image.width() / frame.width(), image.height() / frame.height());
    const QSizeF cut(frame.width() * scale, frame.height() * scale);
    return QRectF(QPointF((image.width() - cut.width()) / 2, (image.height() - cut.height()) / 2), cut);
}

} // namespace larkspin::VideoCoverPolicy
