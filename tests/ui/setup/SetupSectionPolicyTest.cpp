/*
 * Pins the rules for the settings pages: which are offered, how they are grouped and drawn, which
 * one opens first and which is remembered. The pieces form a loop: lastPageToStore() turns a page
 * into its title, and startSection() later takes such a title and opens the page only if it is
 * still offered. Availability therefore decides both the sidebar rows and the start page. The
 * functions depend on their arguments alone, so the tests need no store or window.
 */
#include "ui/setup/SetupSectionPolicy.h"

#include "ui/chrome/SymbolCatalog.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace SetupSectionPolicy;

// Titles serve as the stored names of pages, so each must lead back to its own page. The match is
// exact: other case or a leading space fails, and so does "Local Files", although a localFiles
// page exists.
TEST(SetupSectionPolicy, TitlesRoundTripExactlyAndNothingElseNamesAPage)
{
    for (SetupSection s : allSections()) {
        EXPECT_EQ(sectionFromTitle(title(s)), s) << title(s).toStdString();
    }
    EXPECT_EQ(sectionFromTitle(QStringLiteral("Keyboard shortcuts")), SetupSection::keyboardShortcuts);
    for (const char* text : {"keyboard shortcuts", "", " General", "Settings", "Local Files"}) {
        EXPECT_FALSE(sectionFromTitle(QString::fromUtf8(text)).has_value()) << text;
    }
}

// The arguments are setup completed and replay running. Only completed without replay opens the
// full list; the other three combinations leave just the onboarding card.
TEST(SetupSectionPolicy, OfferedPagesDependOnSetupAndReplay)
{
    const QList<SetupSection> guided{SetupSection::onboarding};
    EXPECT_EQ(availableSections(false, false), guided);
    EXPECT_EQ(availableSections(true, true), guided);
    EXPECT_EQ(availableSections(false, true), guided);
    const QList<SetupSection> all = availableSections(true, false);
    // Checked with ASSERT because first() and last() below need a list that is not empty. Adding
    // or removing a page means changing this number.
    ASSERT_EQ(all.size(), 15);
    EXPECT_EQ(all.first(), SetupSection::general);
    EXPECT_EQ(all.last(), SetupSection::help);

    // Every group shows rows once setup is done; only general while guided.
    for (SetupGroup g : allGroups()) {
        EXPECT_FALSE(sidebarRows(g, all).isEmpty());
        // The onboarding card belongs to the general group, so that is the one group with a row
        // while guided.
        EXPECT_EQ(sidebarRows(g, guided).isEmpty(), g != SetupGroup::general);
    }
    EXPECT_EQ(sidebarRows(SetupGroup::integrations, all),
              (QList<SetupSection>{SetupSection::lastfm, SetupSection::listenBrainz}));
    EXPECT_EQ(groupHeader(SetupGroup::general), QString());
    EXPECT_EQ(groupHeader(SetupGroup::misc), QStringLiteral("Misc"));
}

// The unequal pair matters as much as the equal ones: a function giving every page the same tint
// would pass the first two checks.
TEST(SetupSectionPolicy, PagesSharingATopicShareATintAndEveryIconHasAGlyph)
{
    EXPECT_EQ(tintName(SetupSection::lastfm), tintName(SetupSection::listenBrainz));
    EXPECT_EQ(tintName(SetupSection::gestures), tintName(SetupSection::keyboardShortcuts));
    EXPECT_NE(tintName(SetupSection::gestures), tintName(SetupSection::lastfm));
    // An icon name is only text, so a misspelt one would still compile; looking it up in the
    // catalogue catches it for each offered page.
    for (SetupSection s : availableSections(true, false)) {
        EXPECT_TRUE(SymbolCatalog::glyph(icon(s)).has_value()) << icon(s).toStdString();
    }
}

// A request for a certain page comes first, even over a waiting update. With an automatic request
// an update leads to general, ahead of the remembered page. Otherwise the remembered title is used
// if it names an offered page, and general if not. "Onboarding" is a real title but is not offered
// after setup, so it falls back too.
TEST(SetupSectionPolicy, StartPageByRequestUpdateAndRememberedPage)
{
    using R = SetupStartSection;
    const struct {
        R request;
        bool updateAvailable;
        const char* lastPage;
        SetupSection expected;
    } cases[] = {
        {R::automatic, false, "", SetupSection::general},
        {R::automatic, false, "Gestures", SetupSection::gestures},
        {R::settings, false, "Gestures", SetupSection::gestures},
        {R::automatic, true, "Gestures", SetupSection::general},
        {R::spotifyPage, true, "Gestures", SetupSection::spotify},
        {R::youtubePage, false, "Help", SetupSection::youtube},
        // Remembered titles that name no offered page.
        {R::automatic, false, "Onboarding", SetupSection::general},
        {R::settings, false, "gestures", SetupSection::general},
        {R::settings, false, "Nonsense", SetupSection::general},
    };
    for (const auto& c : cases) {
        // Made anew for each row, so no input carries over from the row before.
        StartInputs in;
        in.request = c.request;
        in.setupCompleted = true;
        in.updateAvailable = c.updateAvailable;
        in.lastPage = QString::fromUtf8(c.lastPage);
        EXPECT_EQ(startSection(in), c.expected) << c.lastPage << " request " << static_cast<int>(c.request);
    }
}

TEST(SetupSectionPolicy, UnfilledPagesAreNeitherListedNorOpenedByARequestOrMemory)
{
    // The set depends on the system the test runs on, so the checks are about membership and not a
    // fixed list or size.
    const QSet<SetupSection> unfilled = unfilledOnThisSystem();
    const QList<SetupSection> offered = availableSections(true, false, unfilled);
    for (SetupSection s : unfilled) {
        EXPECT_FALSE(offered.contains(s)) << title(s).toStdString();
    }
    // The pages a new user sets up with stay.
    for (SetupSection s : {SetupSection::general, SetupSection::floatingPlayer, SetupSection::appleMusic,
                           SetupSection::spotify, SetupSection::server, SetupSection::localFiles,
                           SetupSection::lastfm, SetupSection::listenBrainz,
                           SetupSection::keyboardShortcuts, SetupSection::help}) {
        EXPECT_TRUE(offered.contains(s)) << title(s).toStdString();
    }
    // A group whose pages are all unfilled has no rows, so no header either.
    EXPECT_TRUE(sidebarRows(SetupGroup::integrations,
                            availableSections(true, false, {SetupSection::lastfm, SetupSection::listenBrainz}))
                    .isEmpty());
    // Leaving pages out does not touch the guided card.
    EXPECT_EQ(availableSections(false, false, unfilled), QList<SetupSection>{SetupSection::onboarding});

    // The requested page and the remembered one are both left out, so the result is general. The
    // second half shows that a remembered page still on offer opens as usual.
    StartInputs in;
    in.setupCompleted = true;
    in.unfilled = {SetupSection::spotify, SetupSection::gestures};
    in.request = SetupStartSection::spotifyPage;
    in.lastPage = QStringLiteral("Gestures");
    EXPECT_EQ(startSection(in), SetupSection::general);
    in.request = SetupStartSection::automatic;
    in.lastPage = QStringLiteral("Server");
    EXPECT_EQ(startSection(in), SetupSection::server);
}

// No value means that the page stays as it is, so a request cannot lead out of the guided card.
// With resetVisited set the answer is onboarding, and neither the request nor the remembered page
// is followed.
TEST(SetupSectionPolicy, BeforeSetupARequestLeavesTheCardUnlessTheWindowAppears)
{
    StartInputs in;
    in.setupCompleted = false;
    in.request = SetupStartSection::spotifyPage;
    in.lastPage = QStringLiteral("Gestures");
    EXPECT_FALSE(startSection(in).has_value());
    in.resetVisited = true;
    EXPECT_EQ(startSection(in), SetupSection::onboarding);
}

// The second argument marks the guided card. While it is true even an ordinary page gives nothing
// to store, so the page remembered earlier is not overwritten.
TEST(SetupSectionPolicy, OnlyRealPagesOutsideTheGuidedCardAreRemembered)
{
    EXPECT_EQ(lastPageToStore(SetupSection::gestures, false), QStringLiteral("Gestures"));
    EXPECT_FALSE(lastPageToStore(SetupSection::onboarding, false).has_value());
    EXPECT_FALSE(lastPageToStore(SetupSection::gestures, true).has_value());
}

// The values come as variants and must hold text. A number is refused even though Qt could convert
// it: 3 and 212 give "? (?)", not "3 (212)".
TEST(SetupSectionPolicy, VersionTextMarksMissingOrWrongKindsWithAQuestionMark)
{
    EXPECT_EQ(appVersionString(QStringLiteral("1.4"), QStringLiteral("212")), QStringLiteral("1.4 (212)"));
    EXPECT_EQ(appVersionString(QStringLiteral("1.4"), QVariant()), QStringLiteral("1.4 (?)"));
    EXPECT_EQ(appVersionString(QVariant(3), QVariant(212)), QStringLiteral("? (?)"));
}

// The order of the picks counts: Spotify is listed before YouTube and so becomes the source. After
// setup a pick changes nothing, and with no picks there is no source to set.
TEST(SetupSectionPolicy, FirstPickBecomesTheSourceOnlyBeforeSetup)
{
    EXPECT_EQ(sourceFromPicks(false, {PlaybackSource::spotify, PlaybackSource::youtube}), PlaybackSource::spotify);
    EXPECT_FALSE(sourceFromPicks(false, {}).has_value());
    EXPECT_FALSE(sourceFromPicks(true, {PlaybackSource::spotify}).has_value());
}

// The card's states have an order: switched off hides everything, scanning comes before a missing
// folder, and the song count shows only when none of these apply. The count of 3 passed in the
// first three lines must therefore not appear.
TEST(SetupSectionPolicy, SharedStatusLines)
{
    EXPECT_EQ(localFilesCardSubtitle(false, true, true, 3), QStringLiteral("Off"));
    EXPECT_EQ(localFilesCardSubtitle(true, true, false, 3), QStringLiteral("Scanning…"));
    EXPECT_EQ(localFilesCardSubtitle(true, false, false, 3), QStringLiteral("No folder"));
    EXPECT_EQ(localFilesCardSubtitle(true, false, true, 1), QStringLiteral("1 song"));
    // Zero takes the plural; only 1 is singular.
    EXPECT_EQ(localFilesCardSubtitle(true, false, true, 0), QStringLiteral("0 songs"));

    EXPECT_TRUE(quickSearchSubtitle(false, QStringLiteral("Ctrl+Alt+Space")).startsWith(QStringLiteral("Ctrl+Alt+Space opens")));
    // With no shortcut set, the word "Off" takes its place at the start of the sentence.
    EXPECT_TRUE(quickSearchSubtitle(false, std::nullopt).startsWith(QStringLiteral("Off opens")));
    EXPECT_TRUE(quickSearchSubtitle(true, QStringLiteral("Super+K")).contains(QStringLiteral("switched off")));
    EXPECT_TRUE(recognitionSubtitle(false, std::nullopt).startsWith(QStringLiteral("Off listens")));

    // Being connected wins even with the extension flag false. Without a connection, the second
    // argument decides between enabling the extension and opening a tab.
    EXPECT_EQ(safariConnectionHint(true, false, false), QStringLiteral("Larkspin is controlling your YouTube tab."));
    EXPECT_EQ(safariConnectionHint(false, false, true), QStringLiteral("Enable the Safari extension first."));
    EXPECT_EQ(safariConnectionHint(false, true, false), QStringLiteral("Open a YouTube tab in Safari to connect."));
}

} // namespace
} // namespace larkspin
