/*
 * Supplies the account's user-facing texts and wraps fetched tracks as playlists. Errors are
 * turned into messages by kind, with one function for sign-in and another for fetching, because
 * the same kind can need different words in each. The liked and chart lists share one builder and
 * differ in id and title. Nothing here keeps state between calls; the time of a fetch is passed
 * in.
 */
#include "library/YouTubeAccountPolicy.h"

#include "signin/LoopbackHTTPServer.h"

namespace larkspin::YouTubeAccountPolicy {

using Kind = YouTubeError::Kind;

// A missing text and a blank one count the same. The prefix "Authorization failed" with the reason
// "server_error" and the description "Try later" gives "Authorization failed: server_error. Try
// later"; with neither it gives "Authorization failed." and with one of them just that one after
// the colon.
QString authMessage(const QString& prefix, const std::optional<QString>& reason,
                    const std::optional<QString>& description)
{
    const QString r = reason.value_or(QString()).trimmed();
    const QString d = description.value_or(QString()).trimmed();
    QString detail;
    if (!r.isEmpty() && !d.isEmpty()) {
        detail = r + QStringLiteral(". ") + d;
    } else {
        detail = r.isEmpty() ? d : r;
    }
    return detail.isEmpty() ? prefix + QLatin1Char('.') : prefix + QStringLiteral(": ") + detail;
}

QString authDeniedMessage(const std::optional<QString>& reason, const std::optional<QString>& description)
{
    // Trimmed and lower-cased only for the comparisons; the fallback at the end gets the reason as
    // it came, so its case is kept.
    const QString code = reason.value_or(QString()).trimmed().toLower();
    if (code == QLatin1String("access_denied")) {
        return QStringLiteral("Sign-in cancelled.");
    }
    if (code == QLatin1String("redirect_uri_mismatch")) {
        // Only %1 is filled in, with the path the loopback server uses; "{port}" is shown to the
        // user literally.
        return QStringLiteral("Redirect URI mismatch. Use a Desktop OAuth client and the loopback redirect "
                              "(http://127.0.0.1:{port}%1).")
            .arg(QLatin1String(LoopbackHTTPServer::callbackPath));
    }
    if (code == QLatin1String("invalid_client")) {
        return QStringLiteral("OAuth client invalid. Check backend OAuth client ID/client secret configuration.");
    }
    return authMessage(QStringLiteral("Authorization failed"), reason, description);
}

QString noSignInKeyLine()
{
    return QStringLiteral("This build has no Google sign-in key, so it cannot load your YouTube playlists or search "
                          "YouTube.");
}

// No value means there is nothing to show, which is so only for a cancelled sign-in.
std::optional<QString> signInErrorMessage(const YouTubeError& error)
{
    switch (error.kind) {
    case Kind::cancelled:
        return std::nullopt;
    case Kind::authDenied:
        return authDeniedMessage(error.reason, error.description);
    case Kind::tokenFailed:
        return authMessage(QStringLiteral("Token exchange failed"), error.reason, error.description);
    case Kind::refreshFailed:
        return authMessage(QStringLiteral("Token refresh failed"), error.reason, std::nullopt);
    case Kind::refreshUnavailable:
        return QStringLiteral("Couldn\u2019t reach the sign-in service. Check your connection and try again.");
    case Kind::configurationMissing:
        return noSignInKeyLine();
    case Kind::timeout:
        return QStringLiteral("Sign-in timed out. Try again.");
    case Kind::betaAccessOnly:
        return QStringLiteral("Beta access only (ask for access)");
    // These kinds are listed instead of caught by a default, so a compiler that checks switches
    // can point out a newly added kind.
    case Kind::notAuthorized:
    case Kind::quotaLimited:
    case Kind::requestFailed:
    case Kind::urlLoading:
    case Kind::other:
        break;
    }
    return QStringLiteral("Sign in failed. Try again.");
}

QString fetchErrorMessage(const YouTubeError& error)
{
    const QString fallback = QStringLiteral("Fetch failed. Try refresh again.");
    switch (error.kind) {
    case Kind::quotaLimited:
        return error.reason.value_or(QString());
    case Kind::requestFailed: {
        const QString detail = error.reason.value_or(QString()).trimmed();
        // A reason that starts with "http_", in any case, is a code and not a sentence for the
        // user: "http_500" gives the fallback, "Playlist not found" is shown as it is.
        if (detail.isEmpty() || detail.toLower().startsWith(QLatin1String("http_"))) {
            return fallback;
        }
        return detail;
    }
    case Kind::betaAccessOnly:
        return QStringLiteral("Beta access only (ask for access)");
    case Kind::notAuthorized:
        return QStringLiteral("Session expired. Sign in again.");
    // Includes a cancelled fetch: unlike signInErrorMessage, this function gives a text for that
    // too, so a caller that wants to stay silent has to check the kind first.
    default:
        return fallback;
    }
}

SignOutQuestion signOutQuestion()
{
    return {QStringLiteral("Disconnect YouTube?"),
            QStringLiteral("Larkspin will remove the local Google token and cached YouTube playlists from this "
                           "computer. You can connect again at any time."),
            QStringLiteral("Disconnect")};
}

namespace {

Playlist libraryList(QString id, QString title, const QList<Track>& items, double fetchedAt)
{
    Playlist p;
    p.id = std::move(id);
    p.title = std::move(title);
    // The first track lends the list its picture; an empty list has no first item to ask, so its
    // picture stays empty.
    p.thumbnailURL = items.isEmpty() ? QString() : items.first().thumbnailURL;
    p.fetchedAt = fetchedAt;
    p.items = items;
    return p;
}

} // namespace

Playlist likedList(const QList<Track>& items, double fetchedAt)
{
    return libraryList(QStringLiteral("yt-liked"), QStringLiteral("Liked on YouTube"), items, fetchedAt);
}

Playlist chartList(const YouTubeAccount::Chart& chart, double fetchedAt)
{
    static const QString songsPrefix = QStringLiteral("Top 100 Songs ");
    QString title = chart.title;
    // "Top 100 Songs Norway" becomes "Top 100 · Norway", and a title without the prefix is kept
    // whole. The id is built from the region, so a changed title does not make it a different
    // list.
    if (title.startsWith(songsPrefix)) {
        title = title.mid(songsPrefix.size());
    }
    return libraryList(QStringLiteral("yt-chart-") + chart.region, QStringLiteral("Top 100 \u00b7 ") + title,
                       chart.items, fetchedAt);
}

} // namespace larkspin::YouTubeAccountPolicy
