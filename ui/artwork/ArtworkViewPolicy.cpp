/*
 * Stateless rules that turn a view's raw inputs into one load request and choose its zoom, retry
 * delay and log key. inputs() trims the texts, puts the path before the link as source, and
 * derives the key that identifies the load and the one that decides about fading.
 */
#include "ui/artwork/ArtworkViewPolicy.h"

#include <QCryptographicHash>
#include <QUrl>

namespace larkspin::ArtworkViewPolicy {

namespace {

// Local artwork may come as a file link; the artwork service reads paths.
// A link naming another host is not local artwork and gives no path.
QString localPath(const QString& text)
{
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        return text;
    }
    const QUrl url(text);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        return {};
    }
    return url.toLocalFile();
}

} // namespace

LoadInputs inputs(const QString& artPath, const QString& artURL, const QString& reloadKey,
                  const QString& clearMarker)
{
    LoadInputs in;
    const QString trimmedPath = artPath.trimmed();
    const bool isMarker = !clearMarker.isEmpty() && trimmedPath == clearMarker;
    in.path = isMarker ? QString() : localPath(trimmedPath);
    in.link = artURL.trimmed();
    in.reload = reloadKey.trimmed();
    // The marker clears the cover only when there is no link; otherwise it just voids the path and
    // the link is loaded.
    in.clearsArtwork = isMarker && in.link.isEmpty();
    in.source = in.path.isEmpty() ? in.link : in.path;
    in.requestKey = requestKey(in.path, in.link, in.reload);
    in.transitionKey = in.reload.isEmpty() ? in.requestKey : in.reload;
    return in;
}

QString requestKey(const QString& path, const QString& link, const QString& reload)
{
    const QString& source = path.isEmpty() ? link : path;
    if (source.isEmpty()) {
        return {};
    }
    if (reload.isEmpty()) {
        return source;
    }
    // Path "a.jpg" with reload "v2" gives "a.jpg|v2", so a new reload value makes a new request.
    return source + QLatin1Char('|') + reload;
}

double zoomFor(const QString& link, bool trimsLetterbox)
{
    if (trimsLetterbox) {
        return 1.0;
    }
    return link.toLower().contains(QLatin1String(kThumbnailDomain)) ? kThumbnailZoom : 1.0;
}

std::chrono::milliseconds retryDelay(int attempt)
{
    // Linear growth: attempts count from 1, and the third waits three steps.
    return kRetryStep * attempt;
}

QString shortKey(const QString& key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1);
    // Four bytes give eight hex digits, enough to compare keys in a log line.
    return QString::fromLatin1(digest.left(4).toHex());
}

} // namespace larkspin::ArtworkViewPolicy
