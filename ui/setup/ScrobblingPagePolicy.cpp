/*
 * Turns a plain reading of a scrobbling service into the card its page shows, settling the least
 * ready state first and returning early. Both services share the connected rows and the profile
 * address and then add their own texts. Nothing is remembered between calls except the fixed list
 * of checkboxes.
 */
#include "ui/setup/ScrobblingPagePolicy.h"

#include "scrobbling/LastFMPolicy.h"

namespace larkspin::ScrobblingPagePolicy {

namespace {

QString queueTitle(int queued)
{
    // Three queued items give "3 waiting to send"; zero gives an empty text, which hides the row.
    return queued > 0 ? QString::number(queued) + QStringLiteral(" waiting to send") : QString();
}

CardView connectedRows(const ServiceReading& in, bool trailingSlash)
{
    CardView card;
    card.state = CardState::connected;
    card.connectedTitle = QStringLiteral("Connected as ") + in.username;
    // This may be none, in which case the card still counts as connected but has no profile to
    // open.
    card.profile = profileAddress(in.userPage, in.username, trailingSlash);
    card.queueTitle = queueTitle(in.queuedCount);
    return card;
}

} // namespace

CardView lastFmCard(const ServiceReading& in)
{
    // Tested before the connection, so a reading without a key shows as not configured even if it
    // also claims to be connected.
    if (!in.configured) {
        CardView card;
        card.state = CardState::notConfigured;
        // The service's own words for a build without the key; a self-built
        // copy gets no key by any update, so nothing is promised.
        card.connectSubtitle = LastFMPolicy::describe(LastFMPolicy::Failure::notConfigured())
            + QStringLiteral(" Scrobbling to Last.fm is not available.");
        return card;
    }
    if (!in.connected) {
        CardView card;
        // A status message from the service takes the place of the standing hint. The state needs
        // no setting, since a new card starts as not connected.
        card.connectSubtitle = in.statusMessage.isEmpty()
            ? QStringLiteral("Allow Larkspin on the Last.fm page that opens, then come back.")
            : in.statusMessage;
        return card;
    }
    CardView card = connectedRows(in, false);
    card.footer = QStringLiteral("Scrobbling powered by Last.fm.");
    // The session count is shown only beside a last scrobble; without a description the whole
    // subtitle stays empty.
    if (!in.lastDescription.isEmpty()) {
        card.connectedSubtitle = QStringLiteral("Last scrobbled: ") + in.lastDescription + QStringLiteral(" · ")
            + QString::number(in.sessionCount) + QStringLiteral(" sent since launch");
    }
    return card;
}

CardView listenBrainzCard(const ServiceReading& in, const QString& settingsPage)
{
    if (!in.connected) {
        CardView card;
        card.connectSubtitle = in.statusMessage.isEmpty()
            ? QStringLiteral("From ") + settingsPage + QStringLiteral(". Checked once, then kept in your keyring.")
            : in.statusMessage;
        return card;
    }
    CardView card = connectedRows(in, true);
    if (!in.lastDescription.isEmpty()) {
        card.connectedSubtitle = QStringLiteral("Last submitted: ") + in.lastDescription;
    }
    return card;
}

std::optional<QUrl> profileAddress(const QString& userPageBase, const QString& username, bool trailingSlash)
{
    // A name of dots alone would be read as a step within the site, and an
    // address keeps no encoded dot: such a name makes no address at all.
    if (username.isEmpty() || username == u"." || username == u"..") {
        return std::nullopt;
    }
    // Strict parsing rejects a malformed base instead of quietly repairing it.
    const QUrl base(userPageBase, QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    if (!base.isValid() || (scheme != u"https" && scheme != u"http") || base.host().isEmpty()) {
        return std::nullopt;
    }
    // A slash or space in the name is encoded too, so "a/b c" becomes "a%2Fb%20c" and stays one
    // segment. The result is plain ASCII, which makes the later Latin-1 conversion lossless.
    const QByteArray segment = QUrl::toPercentEncoding(username);
    QString text = userPageBase;
    // Adds the separator only when the base lacks it. A base ending in "/user" and the name "ann"
    // end in "/user/ann", or "/user/ann/" with the trailing slash.
    if (!text.endsWith(QLatin1Char('/'))) {
        text += QLatin1Char('/');
    }
    text += QString::fromLatin1(segment);
    if (trailingSlash) {
        text += QLatin1Char('/');
    }
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid()) {
        return std::nullopt;
    }
    return address;
}

bool canConnectToken(const QString& draft, bool connecting)
{
    // Trimming serves the test alone; the draft itself is not altered.
    return !connecting && !draft.trimmed().isEmpty();
}

bool showsPreferencesCard(bool lastFmConnected, bool listenBrainzConnected)
{
    return lastFmConnected || listenBrainzConnected;
}

QString otherAppsSubtitle(bool readerAvailable)
{
    return readerAvailable
        ? QStringLiteral("Whatever owns the desktop's Now Playing while Larkspin is quiet: a music player on its own, "
                         "a browser, a podcast app. Larkspin's own plays are never counted twice.")
        : QStringLiteral("Not available on this computer.");
}

const QList<SourceBox>& sourceBoxes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. ScrobblingPages turns the raw words into playback sources, so they must match what
    // that conversion accepts.
    static const QList<SourceBox> boxes{
        {QStringLiteral("YouTube"), QStringLiteral("youtube")},
        {QStringLiteral("Music"), QStringLiteral("music")},
        {QStringLiteral("Spotify"), QStringLiteral("spotify")},
        {QStringLiteral("Server"), QStringLiteral("subsonic")},
        {QStringLiteral("Files"), QStringLiteral("local_files")},
    };
    return boxes;
}

} // namespace larkspin::ScrobblingPagePolicy
