/*
 * Checks how the scrobbling pages turn a service's state into what they show: the Last.fm and
 * ListenBrainz cards, the profile address, the token button, the preferences card and the source
 * checkboxes. A test fills a ServiceReading, passes it to the card function and compares the
 * returned CardView, with no service or network involved. The readings are changed step by step
 * within a test, so later expectations depend on the fields set before them.
 */
#include "ui/setup/ScrobblingPagePolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace ScrobblingPagePolicy;

const QString lastFmUsers = QStringLiteral("https://www.last.fm/user/");

// Gives a connected reading with only the name and page set. The queue, last description and
// session count keep their defaults, which is why the first connected cards have an empty subtitle
// and no queue row.
ServiceReading connectedAs(const QString& name)
{
    ServiceReading in;
    in.connected = true;
    in.username = name;
    in.userPage = lastFmUsers;
    return in;
}

TEST(ScrobblingPagePolicy, TheLastFmCardFollowsTheServiceState)
{
    // A missing key outranks the status message: the message is set here only to show that the
    // card drops it.
    ServiceReading off;
    off.configured = false;
    off.statusMessage = QStringLiteral("ignored");
    const CardView soon = lastFmCard(off);
    EXPECT_EQ(soon.state, CardState::notConfigured);
    EXPECT_EQ(soon.connectSubtitle,
              QStringLiteral("This build has no Last.fm API key. Scrobbling to Last.fm is not available."));
    EXPECT_TRUE(soon.footer.isEmpty());

    // A default reading counts as configured but not connected, so the card offers the connect
    // hint.
    ServiceReading waiting;
    EXPECT_EQ(lastFmCard(waiting).state, CardState::notConnected);
    EXPECT_EQ(lastFmCard(waiting).connectSubtitle,
              QStringLiteral("Allow Larkspin on the Last.fm page that opens, then come back."));
    // A status message takes the place of the standard hint instead of being added to it.
    waiting.statusMessage = QStringLiteral("That link expired. Click Connect again.");
    EXPECT_EQ(lastFmCard(waiting).connectSubtitle, waiting.statusMessage);

    ServiceReading in = connectedAs(QStringLiteral("ann"));
    in.statusMessage = QStringLiteral("not shown while connected");
    CardView card = lastFmCard(in);
    EXPECT_EQ(card.state, CardState::connected);
    EXPECT_EQ(card.footer, QStringLiteral("Scrobbling powered by Last.fm."));
    EXPECT_EQ(card.connectedTitle, QStringLiteral("Connected as ann"));
    EXPECT_TRUE(card.connectedSubtitle.isEmpty()) << "nothing scrobbled yet";
    EXPECT_TRUE(card.queueTitle.isEmpty()) << "an empty queue has no row";
    EXPECT_EQ(card.profile, QUrl(QStringLiteral("https://www.last.fm/user/ann")));

    // The subtitle joins the last description and the session count, and the queue row appears
    // once the count is above zero.
    in.lastDescription = QStringLiteral("Song by Band");
    in.sessionCount = 3;
    in.queuedCount = 2;
    card = lastFmCard(in);
    EXPECT_EQ(card.connectedSubtitle, QStringLiteral("Last scrobbled: Song by Band · 3 sent since launch"));
    EXPECT_EQ(card.queueTitle, QStringLiteral("2 waiting to send"));
}

TEST(ScrobblingPagePolicy, TheListenBrainzCardFollowsTheServiceState)
{
    const QString page = QStringLiteral("listenbrainz.org/settings");
    ServiceReading in;
    EXPECT_EQ(listenBrainzCard(in, page).connectSubtitle,
              QStringLiteral("From listenbrainz.org/settings. Checked once, then kept in your keyring."));
    in.statusMessage = QStringLiteral("Checking with ListenBrainz…");
    EXPECT_EQ(listenBrainzCard(in, page).connectSubtitle, in.statusMessage);

    in = connectedAs(QStringLiteral("ann"));
    // Replaces the Last.fm base that the helper filled in, so the profile is built from this
    // service's own page.
    in.userPage = QStringLiteral("https://listenbrainz.org/user/");
    CardView card = listenBrainzCard(in, page);
    EXPECT_EQ(card.state, CardState::connected);
    EXPECT_TRUE(card.footer.isEmpty());
    EXPECT_TRUE(card.connectedSubtitle.isEmpty());
    // Unlike the Last.fm address, this one ends in a slash.
    EXPECT_EQ(card.profile, QUrl(QStringLiteral("https://listenbrainz.org/user/ann/")));
    in.lastDescription = QStringLiteral("Song by Band");
    in.queuedCount = 1;
    card = listenBrainzCard(in, page);
    EXPECT_EQ(card.connectedSubtitle, QStringLiteral("Last submitted: Song by Band"));
    EXPECT_EQ(card.queueTitle, QStringLiteral("1 waiting to send"));
}

// The user name comes from the service: whatever it holds stays one path
// segment of the user's own page.
TEST(ScrobblingPagePolicy, AProfileAddressKeepsTheNameInOneSegment)
{
    struct Case {
        const char* name;
        const char* expected; // empty: no address
    };
    // Reserved characters are percent-encoded, so the slash in a/b becomes %2F and opens no new
    // segment. Encoding leaves dots alone, and a lone . or .. would be resolved as a path step, so
    // those give no address. Three dots are an ordinary name, and ë becomes its two UTF-8 bytes,
    // %C3%AB.
    const Case cases[] = {
        {"ann", "https://www.last.fm/user/ann"},
        {"a/b", "https://www.last.fm/user/a%2Fb"},
        {"who?me", "https://www.last.fm/user/who%3Fme"},
        {"tag#1", "https://www.last.fm/user/tag%231"},
        {"two words", "https://www.last.fm/user/two%20words"},
        {"..", ""},
        {".", ""},
        {"...", "https://www.last.fm/user/..."},
        {"../../admin", "https://www.last.fm/user/..%2F..%2Fadmin"},
        {"Zoë", "https://www.last.fm/user/Zo%C3%AB"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const auto address = profileAddress(lastFmUsers, QString::fromUtf8(c.name), false);
        if (*c.expected == 0) {
            EXPECT_FALSE(address) << c.name;
            continue;
        }
        // Fatal on purpose, since the lines below dereference the optional.
        ASSERT_TRUE(address) << c.name;
        EXPECT_EQ(address->toString(QUrl::FullyEncoded), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(address->host(), QStringLiteral("www.last.fm")) << c.name;
        EXPECT_FALSE(address->hasQuery()) << c.name;
        EXPECT_FALSE(address->hasFragment()) << c.name;
        // Normalizing would collapse any dot segment, so an unchanged address shows that none is
        // left.
        EXPECT_EQ(address->adjusted(QUrl::NormalizePathSegments), *address) << c.name;
    }
    // A base without a closing slash gets one before the name, and the last argument adds one
    // after it: user plus a b gives user/a%20b/.
    EXPECT_EQ(profileAddress(QStringLiteral("https://listenbrainz.org/user"), QStringLiteral("a b"), true),
              QUrl(QStringLiteral("https://listenbrainz.org/user/a%20b/")));
    // A base that is no web address makes no row.
    for (const char* base : {"", "listenbrainz.org/user/", "file:///etc/", "javascript:alert(1)//", "https:///user/"}) {
        // The bases fail for different reasons: empty, no scheme, a scheme other than web, or a
        // web scheme with no host.
        EXPECT_FALSE(profileAddress(QString::fromLatin1(base), QStringLiteral("ann"), false)) << base;
    }
}

TEST(ScrobblingPagePolicy, TheTokenButtonAndThePreferencesCard)
{
    // The draft must hold more than whitespace, while spaces around a token do not matter. The
    // second flag blocks even a good token.
    EXPECT_FALSE(canConnectToken(QString(), false));
    EXPECT_FALSE(canConnectToken(QStringLiteral(" \t\n "), false));
    EXPECT_TRUE(canConnectToken(QStringLiteral(" token "), false));
    EXPECT_FALSE(canConnectToken(QStringLiteral("token"), true));

    EXPECT_FALSE(showsPreferencesCard(false, false));
    EXPECT_TRUE(showsPreferencesCard(true, false));
    EXPECT_TRUE(showsPreferencesCard(false, true));

    QStringList titles;
    for (const SourceBox& box : sourceBoxes()) {
        titles << box.title;
    }
    EXPECT_EQ(titles, (QStringList{"YouTube", "Music", "Spotify", "Server", "Files"}));
    // The raw value is looked up by position, so it relies on the order checked just above.
    EXPECT_EQ(sourceBoxes().at(4).raw, QStringLiteral("local_files"));
    EXPECT_EQ(otherAppsSubtitle(false), QStringLiteral("Not available on this computer."));
}

} // namespace
} // namespace larkspin
