/*
 * Turns the server address a user typed into the ordered list of URLs a connection test should
 * try, or into one normalized URL. Text with "://" is parsed as it stands; other text gets a
 * scheme put in front first. Parsing is strict, and candidates() gathers its results without
 * duplicates. Permission for plain HTTP comes from the caller's callback, and nothing is kept
 * between calls.
 */
#include "sources/subsonic/SubsonicConnectionPolicy.h"

#include "sources/subsonic/SubsonicHostPolicy.h"

#include <QStringList>

namespace larkspin::SubsonicConnectionPolicy {

namespace {

// A user name or password in the address ("a:b@host") is refused: it would
// go to the server in the clear on every request, and text in front of an "@"
// can make an address look local while its host is public
// ("192.168.1.5:4533@music.example.com").
bool hasUserInfo(const QUrl& url)
{
    // The second test catches an "@" with nothing in front of it, where userInfo() is empty.
    return !url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(u'@');
}

std::optional<QUrl> parse(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty() || hasUserInfo(url)) {
        return std::nullopt;
    }
    return url;
}

// A typed address without a scheme, read as the "http" address it would be.
std::optional<QUrl> parseTyped(const QString& typed)
{
    const QString text = typed.trimmed();
    // The scheme has to go in front before parsing: "nas:4533" alone would be read as scheme "nas"
    // with path "4533", and parse() would refuse it for having no host.
    return parse(text.contains(u"://") ? text : QStringLiteral("http://") + text);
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
            // The earlier entry stays, so a duplicate never changes the order of attempts.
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
    // The host is the parsed address's, never a prefix of the text.
    const std::optional<QUrl> url = parseTyped(typed);
    return url ? url->host() : QString();
}

bool prefersInsecureHTTP(const QString& typed, const AllowsHTTP& allowsHTTP)
{
    // An empty std::function would throw when called, so no callback counts as no permission.
    if (typed.contains(u"://") || !allowsHTTP) {
        return false;
    }
    const std::optional<QUrl> url = parseTyped(typed);
    return url && SubsonicHostPolicy::isPrivateHost(url->host()) && allowsHTTP(*url);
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
    if (prefersInsecureHTTP(typed, allowsHTTP)) {
        if (const std::optional<QUrl> url = parseTyped(typed)) {
            result.addWithDefaultPort(*url);
        }
    }
    if (const std::optional<QUrl> url = parse(QStringLiteral("https://") + typed)) {
        result.addWithDefaultPort(*url);
    }
    return result.list;
}

// Unlike candidates(), this adds no default port and asks no permission for plain HTTP.
std::optional<QUrl> normalizedServerURL(const QString& typedServerURL, const std::optional<QUrl>& storedURL)
{
    const QString typed = typedServerURL.trimmed();
    if (typed.isEmpty()) {
        return storedURL;
    }
    if (typed.contains(u"://")) {
        const QUrl url(typed, QUrl::StrictMode);
        if (url.isValid() && !hasUserInfo(url)) {
            return url;
        }
    }
    const QUrl url(QStringLiteral("https://") + typed, QUrl::StrictMode);
    if (!url.isValid() || hasUserInfo(url)) {
        return std::nullopt;
    }
    return url;
}

} // namespace larkspin::SubsonicConnectionPolicy
