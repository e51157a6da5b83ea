/*
 * Checks the functions that turn Apple Music search and playback states into text: a short kind
 * for the log and a sentence for the user. The tests are mostly tables of inputs with their
 * expected text, walked by a loop, and no test needs a running app, a clock or stored state.
 * Search failures and play outcomes meet in the access states, so the three access sentences are
 * shared between two of the tests.
 */
#include "sources/music/AppleMusicSearchPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace AppleMusicSearchPolicy;
using Failure = CatalogueSearchFailure;

// These sentences are compared in full, so a change of wording in the policy must be made here
// too.
const QString kPermissionLine = QStringLiteral("Apple Music needs permission. Click Allow in the macOS prompt to search.");
const QString kAccessOffLine =
    QStringLiteral("Apple Music access is off. Allow it in System Settings, Privacy and Security, Media and Apple Music.");
const QString kRestrictedLine = QStringLiteral("Apple Music access is restricted on this computer.");

// One failure gives two texts: logKind carries the detail, while line may say the same for several
// failures.
TEST(AppleMusicSearchPolicy, EachCatalogueFailureHasItsLogKindAndLine)
{
    struct Case {
        Failure failure;
        const char* kind;
        QString line;
    };
    // A refusal's kind is "not-authorised-" followed by the access case name, so denied gives
    // "not-authorised-denied". Access::ready still gets the permission sentence, because a refusal
    // can arrive while the access reads as ready. For other, the detail goes between the brackets
    // of the kind only: "http-500" and an empty detail share one sentence.
    const Case cases[] = {
        {Failure::notAuthorised(Access::needsPermission), "not-authorised-needsPermission", kPermissionLine},
        {Failure::notAuthorised(Access::ready), "not-authorised-ready", kPermissionLine},
        {Failure::notAuthorised(Access::denied), "not-authorised-denied", kAccessOffLine},
        {Failure::notAuthorised(Access::restricted), "not-authorised-restricted", kRestrictedLine},
        {Failure::of(Failure::Kind::developerToken), "developer-token",
         QStringLiteral("Apple Music catalogue search is not enabled for this build.")},
        {Failure::of(Failure::Kind::notSignedIn), "not-signed-in",
         QStringLiteral("Sign in to Apple Music in the Music app to search the catalogue.")},
        {Failure::of(Failure::Kind::privacyAcknowledgement), "privacy-acknowledgement",
         QStringLiteral("Accept the Apple Music terms in the Music app to search the catalogue.")},
        {Failure::of(Failure::Kind::network), "network",
         QStringLiteral("Apple Music catalogue is not reachable right now.")},
        {Failure::other(QStringLiteral("http-500")), "other(http-500)",
         QStringLiteral("Apple Music catalogue search failed. Details are in the log.")},
        {Failure::other(QString()), "other()",
         QStringLiteral("Apple Music catalogue search failed. Details are in the log.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logKind(c.failure), QString::fromUtf8(c.kind));
        // The kind is added to the message because several rows expect the same sentence.
        EXPECT_EQ(line(c.failure), c.line) << c.kind;
    }
}

// These names end up inside the log kinds above, so renaming one changes what the log says.
TEST(AppleMusicSearchPolicy, AccessCaseNamesAreTheEnumerationsOwn)
{
    EXPECT_EQ(caseName(Access::ready), u"ready");
    EXPECT_EQ(caseName(Access::needsPermission), u"needsPermission");
    EXPECT_EQ(caseName(Access::denied), u"denied");
    EXPECT_EQ(caseName(Access::restricted), u"restricted");
}

// The musicKit rows expect no line whatever the two flags say. For appleScript the denied
// permission is looked at first, then whether Music runs.
TEST(AppleMusicSearchPolicy, FallbackLineExplainsOnlyALimitedScriptSearch)
{
    const QString automation = QStringLiteral(
        "Allow Larkspin to control Music in System Settings, Privacy and Security, Automation, to search your library.");
    const QString openMusic =
        QStringLiteral("Open Music to search your library. Showing Apple Music catalogue results only.");
    struct Case {
        LibraryRoute route;
        bool musicRunning;
        bool automationDenied;
        // Empty means that nothing is to be shown, which is different from showing an empty line.
        std::optional<QString> line;
    };
    // All four flag combinations are listed for appleScript, the route on which the flags matter.
    // With neither flag set the user is asked to open Music; with Music running and no denial
    // there is nothing to explain.
    const Case cases[] = {
        {LibraryRoute::musicKit, false, false, std::nullopt},
        {LibraryRoute::musicKit, false, true, std::nullopt},
        {LibraryRoute::musicKit, true, true, std::nullopt},
        {LibraryRoute::appleScript, false, true, automation},
        // A denied permission is the reason even while Music runs.
        {LibraryRoute::appleScript, true, true, automation},
        {LibraryRoute::appleScript, false, false, openMusic},
        {LibraryRoute::appleScript, true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // The route number and the two flags are printed without spaces, so a row with false and
        // true ends in 01.
        EXPECT_EQ(fallbackLine(c.route, c.musicRunning, c.automationDenied), c.line)
            << int(c.route) << c.musicRunning << c.automationDenied;
    }
}

// A refusal must read the same whether the user met it by searching or by playing a song.
TEST(AppleMusicSearchPolicy, PlayOutcomesShareTheAccessLines)
{
    struct Case {
        Access access;
        PlayOutcome outcome;
        QString line;
    };
    const Case cases[] = {
        {Access::ready, PlayOutcome::accessNeedsPermission, kPermissionLine},
        {Access::needsPermission, PlayOutcome::accessNeedsPermission, kPermissionLine},
        {Access::denied, PlayOutcome::accessDenied, kAccessOffLine},
        {Access::restricted, PlayOutcome::accessRestricted, kRestrictedLine},
    };
    // Three links are checked per access state: to its outcome, from there to the sentence, and
    // that sentence against the one a search failure gives. For denied these are accessDenied, the
    // access-off sentence, and the line of notAuthorised(denied).
    for (const Case& c : cases) {
        EXPECT_EQ(notAuthorisedOutcome(c.access), c.outcome) << caseName(c.access).toStdString();
        EXPECT_EQ(line(c.outcome), c.line);
        EXPECT_EQ(line(c.outcome), line(Failure::notAuthorised(c.access)));
    }
}

TEST(AppleMusicSearchPolicy, PlayOutcomeLines)
{
    struct Case {
        PlayOutcome outcome;
        std::optional<QString> line;
    };
    // A song that played, or a request that a later one replaced, expects no line; the other three
    // outcomes must explain themselves.
    const Case cases[] = {
        {PlayOutcome::played, std::nullopt},
        {PlayOutcome::superseded, std::nullopt},
        {PlayOutcome::subscriptionNeeded,
         QStringLiteral("Apple Music subscription needed to play full songs. Larkspin does not play previews yet.")},
        {PlayOutcome::songUnavailable, QStringLiteral("That song is no longer on Apple Music.")},
        {PlayOutcome::failed, QStringLiteral("Apple Music could not start that song. Details are in the log.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(line(c.outcome), c.line) << int(c.outcome);
    }
}

} // namespace
} // namespace larkspin
