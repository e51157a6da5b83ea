#include "sources/spotify/SpotifyAppPolicy.h"

#include "core/HostPolicy.h"

#include <QUrl>

namespace larkspin::SpotifyAppPolicy {

const QStringList& artworkHostDomains()
{
    static const QStringList domains{QStringLiteral("scdn.co"), QStringLiteral("spotifycdn.com")};
    return domains;
}

bool isValidTrackURI(const QString& uri)
{
    const QStringList parts = uri.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 3 || parts[0] != QLatin1String("spotify")
        || (parts[1] != QLatin1String("track") && parts[1] != QLatin1String("episode"))) {
        return false;
    }
    const QString& id = parts[2];
    if (id.size() < 8 || id.size() > 64) {
        return false;
    }
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool asciiAlnum = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!asciiAlnum) {
            return false;
        }
    }
    return true;
}

std::optional<QString> safeArtworkURL(const QString& address)
{
    if (address.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()) {
        return std::nullopt;
    }
    const QString host = url.host();
    for (const QString& domain : artworkHostDomains()) {
        if (HostPolicy::isHostInDomain(host, domain)) {
            return address;
        }
    }
    return std::nullopt;
}

} // namespace larkspin::SpotifyAppPolicy
