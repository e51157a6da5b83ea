#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the Last.fm and ListenBrainz pages and their shared "What gets
// scrobbled" card show, over plain readings of the two services.
namespace larkspin::ScrobblingPagePolicy {

// One service as the page reads it. Empty texts count as none.
struct ServiceReading {
    // Last.fm: the build carries a key and secret; ListenBrainz: always.
    bool configured = true;
    // Holds its key or token and a non-empty user name.
    bool connected = false;
    QString username;
    QString statusMessage;
    QString lastDescription;
    int sessionCount = 0;
    int queuedCount = 0;
    // The base of the user pages (a build setting).
    QString userPage;
};

enum class CardState { notConfigured, notConnected, connected };

// A service card, whichever state it is in.
struct CardView {
    CardState state = CardState::notConnected;
    // The not-connected row's subtitle.
    QString connectSubtitle;
    QString footer;
    QString connectedTitle;
    QString connectedSubtitle;
    std::optional<QUrl> profile;
    // Empty: no queue row.
    QString queueTitle;
    bool operator==(const CardView&) const = default;
};

CardView lastFmCard(const ServiceReading& lastfm);
// settingsPage: where the user token is found, without its scheme.
CardView listenBrainzCard(const ServiceReading& listenBrainz, const QString& settingsPage);

// A user's page: the base followed by the name as one path segment (every
// character outside the unreserved set percent-encoded, so no name can step
// to another page or add a query or fragment), then "/" for ListenBrainz.
// None when the base is not an http(s) address, or the name is empty, "."
// or "..".
std::optional<QUrl> profileAddress(const QString& userPageBase, const QString& username, bool trailingSlash);

// The token button is pressable with a token that is not all white space,
// while no check runs.
bool canConnectToken(const QString& draft, bool connecting);

bool showsPreferencesCard(bool lastFmConnected, bool listenBrainzConnected);
QString otherAppsSubtitle(bool readerAvailable);

// The per-source checkboxes, in their order: title and the source's raw word.
struct SourceBox {
    QString title;
    QString raw;
};
const QList<SourceBox>& sourceBoxes();

} // namespace larkspin::ScrobblingPagePolicy
