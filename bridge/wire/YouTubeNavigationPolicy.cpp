#include "bridge/wire/YouTubeNavigationPolicy.h"

namespace larkspin::YouTubeNavigationPolicy {

std::optional<QUrl> safeYouTubeNavigationURL(const std::optional<QString>& raw)
{
    if (!raw) {
        return std::nullopt;
    }
    const QUrl url(raw->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) {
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
