/*
 * Drives the setup view without a window, over the settings, model and defaults that the shared
 * fixture supplies, and reads back the state a page would draw. Each test puts those stores in the
 * state it needs, builds a view over them, in most tests lets it appear, and then sends page
 * choices, start requests or the end of the guided card. Results are seen in the displayed
 * section, in the stored last page, and in counters fed by the callbacks handed to the view. Order
 * matters throughout: the view starts on onboarding, and the remembered page or a waiting update
 * counts only once it has appeared.
 */
#include "tests/ui/setup/SetupFixture.h"

#include "ui/setup/SetupView.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

namespace larkspin {
namespace {

using test::SetupFixture;

class SetupViewTest : public SetupFixture {
protected:
    // Builds the model first, because the services take a reference to it, then replaces the view
    // of an earlier call. Stores a test wants to swap, such as the defaults or settings, must
    // therefore be swapped before this runs. With replay set, the view shows the guided card even
    // though setup is already completed.
    SetupView& makeView(bool replay = false)
    {
        makeModel();
        // The callbacks capture the fixture rather than values, so the update flag is read when
        // the view asks, and the counters can be checked after each step.
        SetupView::Services services{*settings,
                                     *model,
                                     *defaults,
                                     [this] { return updateAvailable; },
                                     QStringLiteral("1.4"),
                                     QStringLiteral("212"),
                                     [this] { ++closes; },
                                     [this] { ++quickSearches; }};
        view = std::make_unique<SetupView>(std::move(services), replay);
        return *view;
    }

    // Reads the stored title through the current defaults object, so it also shows that a page
    // change reached the store and not just the view.
    QString lastPage() const { return defaults->stringValue(QString::fromLatin1(SetupView::lastPageKey)); }

    bool updateAvailable = false;
    int closes = 0;
    int quickSearches = 0;
    // Declared in the derived fixture, so it is destroyed before the model, settings and defaults
    // of the base class that it was built over.
    std::unique_ptr<SetupView> view;
};

TEST_F(SetupViewTest, OpensOnTheRememberedPageAndRemembersEveryPageChange)
{
    // Without this the view would be in its guided flow, where no remembered page is opened.
    settings->markSetupCompleted();
    defaults->setString(QString::fromLatin1(SetupView::lastPageKey), QStringLiteral("Gestures"));
    SetupView& v = makeView();
    EXPECT_EQ(v.displayedSection(), SetupSection::onboarding) << "until it appears";
    v.appeared();
    EXPECT_EQ(v.displayedSection(), SetupSection::gestures);
    EXPECT_TRUE(model->isAutoRefreshing());

    v.selectSection(QStringLiteral("Help"));
    EXPECT_EQ(lastPage(), QStringLiteral("Help"));
    // The refused title leaves the page where it was, on Help, instead of falling back to General.
    v.selectSection(QStringLiteral("Onboarding"));
    EXPECT_EQ(v.displayedSection(), SetupSection::help) << "onboarding is not offered once setup is done";

    // Auto refresh follows visibility: appearing turned it on above, and this has to turn it off.
    v.disappeared();
    EXPECT_FALSE(model->isAutoRefreshing());
}

// Anything in the store that is not exactly a page title must open General. The lower-case "help"
// is in the list because titles are matched with their case: "Help" is a page, "help" is not.
TEST_F(SetupViewTest, StoredLastPagesOfEveryWrongKindOpenGeneral)
{
    settings->markSetupCompleted();
    const QVariant wrong[] = {QVariant(42), QVariant(true), QVariant(QStringList{QStringLiteral("Help")}),
                              QVariant(QStringLiteral("help")), QVariant(QString())};
    for (const QVariant& value : wrong) {
        {
            // Written past the defaults class, to plant kinds of value its string setter could
            // not. The inner scope matters: QSettings flushes when destroyed, so the file is
            // complete before it is read again.
            QSettings raw(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat);
            raw.setValue(QString::fromLatin1(SetupView::lastPageKey), value);
        }
        // A fresh object reads the changed file, and the view is then built anew over it, so no
        // value from the previous round carries over.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        SetupView& v = makeView();
        v.appeared();
        EXPECT_EQ(v.displayedSection(), SetupSection::general) << value.toString().toStdString();
    }
}

// A start request is used up as it is applied: the view goes to the page and sets the preference
// back to automatic. That reset is itself a preference change, and with an update waiting an
// automatic start means General, so treating it as a request would undo the move.
TEST_F(SetupViewTest, RequestsWhileOpenActOnceAndTheResetIsNotARequest)
{
    settings->markSetupCompleted();
    defaults->setString(QString::fromLatin1(SetupView::lastPageKey), QStringLiteral("Gestures"));
    // Set before the view appears, because the waiting update has to win over the remembered
    // Gestures page.
    updateAvailable = true;
    SetupView& v = makeView();
    v.appeared();
    EXPECT_EQ(v.displayedSection(), SetupSection::general) << "an update opens General";

    // A Spotify request while an update waits opens Spotify; the reset to
    // automatic that follows must not send the page back to General.
    model->setStartSectionPreference(SetupStartSection::spotifyPage);
    EXPECT_EQ(v.displayedSection(), SetupSection::spotify);
    EXPECT_EQ(model->startSectionPreference(), SetupStartSection::automatic);

    // Asking twice for YouTube applies both times.
    v.selectSection(QStringLiteral("Help"));
    model->setStartSectionPreference(SetupStartSection::youtubePage);
    EXPECT_EQ(v.displayedSection(), SetupSection::youtube);
    // Moving away first makes the second request visible. It can act because the first one was
    // reset; the preference would otherwise already hold the YouTube value.
    v.selectSection(QStringLiteral("Help"));
    model->setStartSectionPreference(SetupStartSection::youtubePage);
    EXPECT_EQ(v.displayedSection(), SetupSection::youtube);
}

TEST_F(SetupViewTest, BeforeSetupOnlyTheCardShowsAndRequestsAreCleared)
{
    SetupView& v = makeView();
    v.appeared();
    EXPECT_TRUE(v.usesGuidedFlow());
    EXPECT_EQ(v.navigationTitle(), QStringLiteral("Larkspin Onboarding"));
    EXPECT_EQ(v.heroSubtitle(), QStringLiteral("Larkspin lives in your tray. Here is how to reach it"));
    // The request is consumed although the card keeps its page. Left in place, it would still be
    // pending when setup ends, and the next check expects General rather than Spotify.
    model->setStartSectionPreference(SetupStartSection::spotifyPage);
    EXPECT_EQ(v.displayedSection(), SetupSection::onboarding);
    EXPECT_EQ(model->startSectionPreference(), SetupStartSection::automatic);
    EXPECT_EQ(lastPage(), QString()) << "nothing remembered while guided";

    // Completing setup moves to General.
    settings->markSetupCompleted();
    // No call is made on the view in between: it follows the settings change by itself.
    EXPECT_EQ(v.displayedSection(), SetupSection::general);
}

// The sidebar is plain data, a list of groups each holding a header and rows, so the test reads it
// by key. The first group has an empty header and starts with General, which carries the update
// dot.
TEST_F(SetupViewTest, SidebarGroupsBadgesAndDots)
{
    settings->markSetupCompleted();
    updateAvailable = true;
    SetupView& v = makeView();
    v.appeared();
    const QVariantList groups = v.sidebar();
    ASSERT_EQ(groups.size(), 5);
    EXPECT_EQ(groups[0].toMap()[QStringLiteral("header")].toString(), QString());
    const QVariantMap general = groups[0].toMap()[QStringLiteral("rows")].toList()[0].toMap();
    EXPECT_TRUE(general[QStringLiteral("updateDot")].toBool());
    EXPECT_TRUE(general[QStringLiteral("selected")].toBool());
    // Asks for the sidebar again on each call, since a list fetched earlier would keep its old
    // badges. It also gives false when there is no such row, so the two true results come first to
    // show that the row is there.
    const auto desktopBadge = [&] {
        for (const QVariant& row : v.sidebar()[1].toMap()[QStringLiteral("rows")].toList())
            if (row.toMap()[QStringLiteral("title")] == QStringLiteral("Desktop"))
                return row.toMap()[QStringLiteral("newBadge")].toBool();
        return false;
    };
    EXPECT_TRUE(desktopBadge());
    v.selectSection(QStringLiteral("Desktop"));
    EXPECT_TRUE(desktopBadge()) << "the badge stays while the page is read";
    v.selectSection(QStringLiteral("General"));
    EXPECT_FALSE(desktopBadge()) << "the badge goes once the page was left";
    EXPECT_EQ(v.versionText(), QStringLiteral("1.4 (212)"));
}

// Ending the card stores the picks, completes setup, closes and launches the panel at once, but
// quick search waits for the event loop. The count is therefore 0 straight after the call and 1
// once events have run.
TEST_F(SetupViewTest, FinishingTheCardCompletesSetupAndOpensQuickSearchOnTheNextTurn)
{
    SetupView& v = makeView();
    // With both sources picked, Spotify is the one that becomes the playback source.
    v.setOnboardingSourcePicks({PlaybackSource::spotify, PlaybackSource::youtube});
    v.finishGuidedFlow(OnboardingReadyAction::searchForASong);
    EXPECT_TRUE(settings->setupCompleted());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::spotify);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(panelLaunches, 1);
    EXPECT_EQ(quickSearches, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(quickSearches, 1);
}

TEST_F(SetupViewTest, ReplayingTheCardLeavesSetupAndThePicksAlone)
{
    settings->markSetupCompleted();
    settings->setPlaybackSource(PlaybackSource::youtube);
    // The stored source is YouTube and the pick below is Spotify, so a replay that saved its picks
    // would show up as a changed source. The panel is not launched either, while the close and the
    // delayed quick search still happen.
    SetupView& v = makeView(true);
    EXPECT_TRUE(v.usesGuidedFlow());
    v.setOnboardingSourcePicks({PlaybackSource::spotify});
    v.finishGuidedFlow(OnboardingReadyAction::searchForASong);
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(panelLaunches, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(quickSearches, 1);
}

// While the settings cannot be written the window says so, in one line that
// says what to do, and stops saying it once a write works again.
TEST_F(SetupViewTest, TheWindowSaysSoWhileTheSettingsCannotBeSaved)
{
    // A file where the settings' folder belongs: no write can succeed.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile blocker(blocked);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The path runs through a plain file as if it were a folder. The store is swapped before the
    // view is made, so model and view are both built over the one that fails.
    settings = std::make_unique<SettingsStore>(blocked + QStringLiteral("/settings.json"), clock, loginItem);
    settings->markSetupCompleted();
    SetupView& v = makeView();
    int changes = 0;
    QObject::connect(&v, &SetupView::changed, [&changes] { ++changes; });
    // Nothing has been tried yet: marking setup completed only queued a write, so there is no
    // problem to report until the delay has passed.
    EXPECT_TRUE(v.saveProblem().isEmpty());

    // Writes are delayed on the fake clock and finished elsewhere, so both steps are needed:
    // advance by the full delay to start one, then wait for its outcome.
    const auto writeNow = [this] {
        clock.advance(SettingsStore::kWriteDelay);
        settings->waitForWrites();
    };
    writeNow();
    EXPECT_EQ(v.saveProblem(),
              QStringLiteral("Settings can't be saved. Free some disk space, or make the data folder writable."));
    EXPECT_GE(changes, 1);

    ASSERT_TRUE(QFile::remove(blocked));
    // With the blocker gone the path can be created, but a change is made as well so that there is
    // a new write to succeed and clear the message.
    settings->setHapticsEnabled(false);
    writeNow();
    EXPECT_TRUE(v.saveProblem().isEmpty());
}

} // namespace
} // namespace larkspin
