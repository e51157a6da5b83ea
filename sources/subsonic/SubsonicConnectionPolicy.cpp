#include "sources/subsonic/SubsonicConnectionPolicy.h"

#include "sources/subsonic/SubsonicHostPolicy.h"

#include <QStringList>

namespace larkspin::SubsonicConnectionPolicy {

namespace {

std::optional<QUrl> parse(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

class CandidateList {
public:
    void add(const QUrl& url)
    {
        const QString text = url.toString(QUrl::FullyEncoded).trimmed();
        if (text.isEmpty()) {
            return;
        }
        for (const QUrl& existing : list) {
            if (existing.toString(QUrl::FullyEncoded).compare(text, Qt::CaseInsensitive) == 0) {
                return;
            }
        }
        list.append(url);
    }
    void addWithDefaultPort(const QUrl& url)
    {
        add(url);
        if (url.port() < 0) {
            QUrl withPort = url;
            withPort.setPort(defaultPort);
            if (withPort.isValid()) {
                add(withPort);
            }
        }
    }
    QList<QUrl> list;
};

bool isHTTP(const QUrl& url)
{
    return url.scheme().toLower() == u"http";
}

QUrl withScheme(const QUrl& url, const QString& scheme)
{
    QUrl changed = url;
    changed.setScheme(scheme);
    return changed;
}

} // namespace

QString typedHost(const QString& typed)
{
    const QString text = typed.trimmed().toLower();
    QString hostPart;
    if (text.contains(u"://")) {
        const QUrl url(text);
        if (url.isValid() && !url.host().isEmpty()) {
            hostPart = url.host();
        }
    }
    if (hostPart.isEmpty()) {
        const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
        hostPart = pieces.isEmpty() ? text : pieces.first();
    }
    if (hostPart.startsWith(u'[')) {
        const qsizetype close = hostPart.indexOf(u']');
        return close > 0 ? hostPart.mid(1, close - 1) : hostPart;
    }
    const QStringList pieces = hostPart.split(u':', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? hostPart : pieces.first();
}

bool prefersInsecureHTTP(const QString& typed, const AllowsHTTP& allowsHTTP)
{
    const QString host = typedHost(typed);
    if (host.isEmpty() || !SubsonicHostPolicy::isPrivateHost(host)) {
        return false;
    }
    QUrl probe;
    probe.setScheme(QStringLiteral("http"));
    probe.setHost(host);
    return allowsHTTP && allowsHTTP(probe);
}

QList<QUrl> candidates(const QString& typedServerURL, const std::optional<QUrl>& storedURL,
                       const AllowsHTTP& allowsHTTP)
{
    CandidateList result;
    const QString typed = typedServerURL.trimmed();
    if (typed.isEmpty()) {
        if (storedURL) {
            result.add(*storedURL);
        }
        return result.list;
    }
    if (typed.contains(u"://")) {
        const std::optional<QUrl> url = parse(typed);
        if (!url) {
            return {};
        }
        if (isHTTP(*url)) {
            if (allowsHTTP && allowsHTTP(*url)) {
                result.addWithDefaultPort(*url);
            }
            result.addWithDefaultPort(withScheme(*url, QStringLiteral("https")));
        } else {
            result.addWithDefaultPort(*url);
        }
        return result.list;
    }
    QStringList schemes;
    if (prefersInsecureHTTP(typed, allowsHTTP)) {
        schemes.append(QStringLiteral("http"));
    }
    schemes.append(QStringLiteral("https"));
    for (const QString& scheme : schemes) {
        if (const std::optional<QUrl> url = parse(scheme + QStringLiteral("://") + typed)) {
            result.addWithDefaultPort(*url);
        }
    }
    return result.list;
}

std::optional<QUrl> normalizedServerURL(const QString& typedServerURL, const std::optional<QUrl>& storedURL)
{
    const QString typed = typedServerURL.trimmed();
    if (typed.isEmpty()) {
        return storedURL;
    }
    if (typed.contains(u"://")) {
        const QUrl url(typed, QUrl::StrictMode);
        if (url.isValid()) {
            return url;
        }
    }
    const QUrl url(QStringLiteral("https://") + typed, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::SubsonicConnectionPolicy
