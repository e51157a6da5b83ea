#include "bridge/wire/YouTubeNavigationPolicy.h"

namespace larkspin::YouTubeNavigationPolicy {

std::optional<QUrl> safeYouTubeNavigationURL(const std::optional<QString>& raw)
{
    // Taken as it is: an address padded with white space, or one that names
    // a port (even 443), is not one the extension would send.
    if (!raw || raw->trimmed() != *raw) {
        return std::nullopt;
    }
    const QUrl url(*raw, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https") || url.port() != -1) {
        return std::nullopt;
    }
    const QString host = url.host().toLower();
    static const QStringList hosts = {QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"),
                                      QStringLiteral("m.youtube.com"), QStringLiteral("music.youtube.com"),
                                      QStringLiteral("youtu.be")};
    if (host.isEmpty() || !hosts.contains(host)) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::YouTubeNavigationPolicy
