/*
 * Joins the two scrobbling services and their preferences to the settings pages. For a read, a
 * service's state is copied into a plain ServiceReading, ScrobblingPagePolicy makes a card of it,
 * and the card is flattened into a map with the service's live flags added. Actions go to the
 * services and preferences, whose change signals are relayed as the one changed signal. The token
 * draft is the only value the code here edits itself.
 */
#include "ui/setup/ScrobblingPages.h"

#include "platform/Opener.h"
#include "scrobbling/LastFMService.h"
#include "scrobbling/ListenBrainzService.h"
#include "scrobbling/ScrobblePreferences.h"

#include <QVariantMap>

namespace larkspin {

using namespace ScrobblingPagePolicy;

namespace {

// The map carries these words instead of the enum, so a word changed here must be changed wherever
// the map is read.
QString stateName(CardState state)
{
    switch (state) {
    case CardState::notConfigured:
        return QStringLiteral("notConfigured");
    case CardState::notConnected:
        return QStringLiteral("notConnected");
    case CardState::connected:
        break;
    }
    return QStringLiteral("connected");
}

QVariantMap toMap(const CardView& card)
{
    // The profile address stays out of the map, which says only whether there is one; the open
    // actions work it out again when used.
    return {
        {QStringLiteral("state"), stateName(card.state)},
        {QStringLiteral("connectSubtitle"), card.connectSubtitle},
        {QStringLiteral("footer"), card.footer},
        {QStringLiteral("connectedTitle"), card.connectedTitle},
        {QStringLiteral("connectedSubtitle"), card.connectedSubtitle},
        {QStringLiteral("showsProfile"), card.profile.has_value()},
        {QStringLiteral("queueTitle"), card.queueTitle},
    };
}

} // namespace

// The struct is copied, but QObjects cannot be, so it refers to the services and they must outlive
// this object.
ScrobblingPages::ScrobblingPages(Services services, QObject* parent) : QObject(parent), services_(services)
{
    connect(&services_.lastfm, &LastFMService::stateChanged, this, &ScrobblingPages::changed);
    connect(&services_.listenBrainz, &ListenBrainzService::stateChanged, this, &ScrobblingPages::changed);
    connect(&services_.preferences, &ScrobblePreferences::disabledSourcesChanged, this, &ScrobblingPages::changed);
    connect(&services_.preferences, &ScrobblePreferences::scrobbleOtherAppsChanged, this, &ScrobblingPages::changed);
    connect(&services_.preferences, &ScrobblePreferences::scrobbleAnyAppChanged, this, &ScrobblingPages::changed);
}

CardView ScrobblingPages::lastFmCard() const
{
    const LastFMService& s = services_.lastfm;
    ServiceReading in;
    in.configured = s.isConfigured();
    in.connected = s.isConnected();
    in.username = s.username();
    in.statusMessage = s.statusMessage();
    in.lastDescription = s.lastScrobbledDescription();
    in.sessionCount = s.sessionScrobbleCount();
    in.queuedCount = s.queuedCount();
    in.userPage = s.userPage();
    // The namespace must be spelled out, because inside the class the member of the same name
    // hides the policy's function.
    return ScrobblingPagePolicy::lastFmCard(in);
}

CardView ScrobblingPages::listenBrainzCard() const
{
    const ListenBrainzService& s = services_.listenBrainz;
    // The fields not set here keep their defaults: configured stays true and the session count
    // zero. The ListenBrainz card reads neither.
    ServiceReading in;
    in.connected = s.isConnected();
    in.username = s.username();
    in.statusMessage = s.statusMessage();
    in.lastDescription = s.lastSubmittedDescription();
    in.queuedCount = s.queuedCount();
    in.userPage = s.userPage();
    return ScrobblingPagePolicy::listenBrainzCard(in, s.settingsPage());
}

QVariantMap ScrobblingPages::lastFm() const
{
    QVariantMap map = toMap(lastFmCard());
    // These flags are not part of CardView, so they are added to the finished map.
    map.insert(QStringLiteral("authorising"), services_.lastfm.isAuthorising());
    map.insert(QStringLiteral("scrobbling"), services_.lastfm.scrobblingEnabled());
    return map;
}

QVariantMap ScrobblingPages::listenBrainz() const
{
    QVariantMap map = toMap(listenBrainzCard());
    // Read once so that the flag and the button's title in one map agree.
    const bool checking = services_.listenBrainz.isConnecting();
    map.insert(QStringLiteral("connecting"), checking);
    map.insert(QStringLiteral("connectTitle"), checking ? QStringLiteral("Checking…") : QStringLiteral("Connect"));
    map.insert(QStringLiteral("scrobbling"), services_.listenBrainz.scrobblingEnabled());
    return map;
}

void ScrobblingPages::setTokenDraft(const QString& draft)
{
    // An equal draft stays silent, so a text field that writes back the value it has just read
    // cannot start an endless round of signals.
    if (draft != tokenDraft_) {
        tokenDraft_ = draft;
        emit changed();
    }
}

bool ScrobblingPages::canConnectToken() const
{
    return ScrobblingPagePolicy::canConnectToken(tokenDraft_, services_.listenBrainz.isConnecting());
}

bool ScrobblingPages::showsPreferences() const
{
    return showsPreferencesCard(services_.lastfm.isConnected(), services_.listenBrainz.isConnected());
}

QVariantList ScrobblingPages::sources() const
{
    QVariantList list;
    for (const SourceBox& box : sourceBoxes()) {
        const auto source = localPlaybackSourceFromRaw(box.raw);
        // A word that names no source gives an unticked box; the test of the optional comes first
        // so that an empty one is not dereferenced.
        list.append(QVariantMap{{QStringLiteral("title"), box.title},
                                {QStringLiteral("raw"), box.raw},
                                {QStringLiteral("enabled"), source && services_.preferences.isEnabled(*source)}});
    }
    return list;
}

QString ScrobblingPages::otherAppsSubtitle() const
{
    return ScrobblingPagePolicy::otherAppsSubtitle(services_.otherAppsAvailable);
}

bool ScrobblingPages::scrobbleOtherApps() const
{
    return services_.preferences.scrobbleOtherApps();
}

bool ScrobblingPages::scrobbleAnyApp() const
{
    return services_.preferences.scrobbleAnyApp();
}

void ScrobblingPages::connectLastFm()
{
    services_.lastfm.beginAuthorisation();
}

void ScrobblingPages::finishLastFm()
{
    // Return reaches here too: only a pending sign-in has anything to finish.
    if (services_.lastfm.isAuthorising()) {
        services_.lastfm.completeAuthorisation();
    }
}

void ScrobblingPages::cancelLastFm()
{
    services_.lastfm.cancelAuthorisation();
}

void ScrobblingPages::disconnectLastFm()
{
    services_.lastfm.disconnect();
}

void ScrobblingPages::setLastFmScrobbling(bool on)
{
    services_.lastfm.setScrobblingEnabled(on);
}

void ScrobblingPages::openLastFmProfile()
{
    // The card is built again at this moment, so the address follows the present user name.
    // Without a connection it has no profile, and nothing opens.
    open(lastFmCard().profile);
}

void ScrobblingPages::sendLastFmNow()
{
    services_.lastfm.sendNow();
}

void ScrobblingPages::connectListenBrainz()
{
    // Refused before the draft is touched, so text typed while a check runs is kept.
    if (services_.listenBrainz.isConnecting()) {
        return;
    }
    // The token is copied out before the draft is cleared, since the service still needs it. The
    // changed signal goes out before the service is called, so the page can empty its field before
    // the check starts.
    const QString typed = tokenDraft_;
    tokenDraft_.clear();
    emit changed();
    services_.listenBrainz.connectToken(typed);
}

void ScrobblingPages::disconnectListenBrainz()
{
    services_.listenBrainz.disconnect();
}

void ScrobblingPages::setListenBrainzScrobbling(bool on)
{
    services_.listenBrainz.setScrobblingEnabled(on);
}

void ScrobblingPages::openListenBrainzProfile()
{
    open(listenBrainzCard().profile);
}

void ScrobblingPages::sendListenBrainzNow()
{
    services_.listenBrainz.sendNow();
}

void ScrobblingPages::setSourceEnabled(const QString& raw, bool on)
{
    // Only the five checkboxes' words; "other_apps" has its own switch.
    for (const SourceBox& box : sourceBoxes()) {
        // A word matching no box falls out of the loop and changes nothing. The first match ends
        // the search, even if the word turns out to name no source.
        if (box.raw == raw) {
            if (const auto source = localPlaybackSourceFromRaw(raw)) {
                services_.preferences.setEnabled(*source, on);
            }
            return;
        }
    }
}

void ScrobblingPages::setScrobbleOtherApps(bool on)
{
    // Only switching on needs a reader. Switching off goes through without one, so a preference
    // that was stored as on can still be cleared.
    if (on && !services_.otherAppsAvailable) {
        return;
    }
    services_.preferences.setScrobbleOtherApps(on);
}

void ScrobblingPages::setScrobbleAnyApp(bool on)
{
    services_.preferences.setScrobbleAnyApp(on);
}

void ScrobblingPages::open(const std::optional<QUrl>& address)
{
    // Both profile actions end here, so a missing address is dealt with in one place.
    if (address) {
        services_.opener.open(*address);
    }
}

} // namespace larkspin
