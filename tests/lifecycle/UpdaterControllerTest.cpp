/*
 * Checks how update settings and version texts are cleaned up, and how UpdaterController drives an
 * update framework behind an interface. The fixture builds each controller around a fake framework
 * that records what it is told, with an opener that records addresses in place of a browser. Tests
 * play the framework's part by calling its observer; those callbacks are queued, so the
 * controller's state changes only once settle() has run the event loop. The opener is shared by
 * all controllers of one test, so its count keeps growing across them.
 */
#include "lifecycle/UpdatePolicy.h"
#include "lifecycle/UpdaterController.h"

#include "platform/standin/StandinUpdateFramework.h"
#include "tests/support/FakeUpdateFramework.h"
#include "tests/support/RecordingOpener.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace larkspin {
namespace {

using test::FakeUpdateFramework;

TEST(UpdatePolicy, FeedAddressIsTrimmedAndOnlyAWebAddress)
{
    const struct {
        const char* setting;
        std::optional<const char*> feed;
    } cases[] = {
        {"https://example.org/appcast.xml", "https://example.org/appcast.xml"},
        {"  https://example.org/appcast.xml \n", "https://example.org/appcast.xml"},
        {"http://example.org/feed", "http://example.org/feed"},
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {"ftp://example.org/feed", std::nullopt},
        {"file:///tmp/feed.xml", std::nullopt},
        {"not a url", std::nullopt},
        {"https://", std::nullopt},
        {"https://exa mple.org/feed", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto feed = UpdatePolicy::feedAddress(QString::fromUtf8(c.setting));
        if (c.feed) {
            // The value is dereferenced next, so a missing feed has to end the test here.
            ASSERT_TRUE(feed) << c.setting;
            EXPECT_EQ(*feed, QUrl(QString::fromUtf8(*c.feed))) << c.setting;
        } else {
            EXPECT_EQ(feed, std::nullopt) << c.setting;
        }
    }
    // Only white space is trimmed; the trailing equals sign belongs to the key and stays.
    EXPECT_EQ(UpdatePolicy::publicKey(QStringLiteral("  abc=\n")), QStringLiteral("abc="));
    EXPECT_TRUE(UpdatePolicy::publicKey(QStringLiteral(" \n")).isEmpty());
}

TEST(UpdatePolicy, VersionLabelAddsADifferingBuild)
{
    // Both texts are trimmed first. The build goes in parentheses only when it differs from the
    // display version: 2.1 with 210 gives "2.1 (210)", while 2.1 with 2.1 stays "2.1". A build
    // alone becomes the label, and two blank texts give none.
    const struct {
        const char* display;
        const char* build;
        std::optional<const char*> label;
    } cases[] = {
        {"2.1", "210", "2.1 (210)"},
        {"2.1", "2.1", "2.1"},
        {"2.0 beta 3", "203", "2.0 beta 3 (203)"},
        {"2.1", "", "2.1"},
        {" 2.1 ", " 210 ", "2.1 (210)"},
        {"", "210", "210"},
        {"", "", std::nullopt},
        {"  ", "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto label = UpdatePolicy::versionLabel(QString::fromUtf8(c.display), QString::fromUtf8(c.build));
        // Lifts the expected text into an optional QString, so that a missing label is compared as
        // missing and not as an empty string.
        EXPECT_EQ(label, c.label ? std::optional<QString>(QString::fromUtf8(*c.label)) : std::nullopt)
            << c.display << " / " << c.build;
    }
}

// The opener belongs to the fixture and so outlives the controllers, which are local to the test
// bodies. The framework pointer does not own anything: it refers to the fake inside the latest
// controller from make() and dangles once that controller is gone.
class UpdaterControllerTest : public ::testing::Test {
protected:
    std::unique_ptr<UpdaterController> make(const QString& feed, const QString& key, bool framework = true)
    {
        auto fake = std::make_unique<FakeUpdateFramework>();
        // Set before the controller is built, because the tests look at startedWith right after
        // construction.
        fake->present = framework;
        // The pointer must be taken before the move below, which empties the unique_ptr. The
        // parameter hides the member of the same name, hence this->.
        this->framework = fake.get();
        return std::make_unique<UpdaterController>(std::move(fake), opener, UpdaterController::BuildSettings{feed, key});
    }
    // Has all three things that updates need: a web feed, a key that is not blank, and a framework
    // that is present.
    std::unique_ptr<UpdaterController> enabled() { return make(QStringLiteral("https://example.org/feed.xml"), QStringLiteral("key")); }
    // Runs the callbacks posted to this thread. Without it, the controller has not yet seen
    // anything the observer was told.
    static void settle() { QCoreApplication::processEvents(); }

    test::RecordingOpener opener;
    FakeUpdateFramework* framework = nullptr;
};

TEST_F(UpdaterControllerTest, RunsTheFrameworkOnlyWithFeedKeyAndFramework)
{
    // The first row has everything, and its feed still needs trimming. Each later row spoils one
    // thing only, so a failure points at the condition that was not checked.
    const struct {
        const char* feed;
        const char* key;
        bool framework;
        bool enabled;
    } cases[] = {
        {" https://example.org/feed.xml\n", "key", true, true},
        {"https://example.org/feed.xml", "", true, false},
        {"https://example.org/feed.xml", "  ", true, false},
        {"   ", "key", true, false},
        {"gopher://example.org/feed", "key", true, false},
        {"https://example.org/feed.xml", "key", false, false},
    };
    for (const auto& c : cases) {
        // Has to stay alive through the checks, since it owns the fake that framework points to.
        const auto updater = make(QString::fromUtf8(c.feed), QString::fromUtf8(c.key), c.framework);
        EXPECT_EQ(updater->updatesEnabled(), c.enabled) << c.feed << " / " << c.key;
        EXPECT_EQ(framework->startedWith, c.enabled);
        // The observer is attached even when updates are disabled.
        EXPECT_NE(framework->observer, nullptr);
        EXPECT_EQ(updater->checksByItself(), c.enabled);
        if (c.enabled) {
            EXPECT_EQ(framework->automaticChecks, true);
            EXPECT_EQ(framework->automaticDownloads, true);
            EXPECT_EQ(framework->interval, 43'200.0);
        } else {
            // Empty, not false: with updates disabled the controller leaves the framework's
            // schedule untouched.
            EXPECT_EQ(framework->automaticChecks, std::nullopt);
            EXPECT_EQ(framework->interval, std::nullopt);
        }
    }
}

TEST_F(UpdaterControllerTest, WithoutTheFrameworkACheckOpensTheFeedOrDoesNothing)
{
    // A feed but no key: the user's check opens the feed's page, and the
    // schedule and the probe do nothing.
    auto updater = make(QStringLiteral("  https://example.org/releases \n"), QString());
    EXPECT_TRUE(updater->canCheck());
    updater->probeForUpdates();
    // Had this reached the framework, automaticChecks would hold false; the check at the end of
    // this block expects it to be empty.
    updater->setAutomaticChecksEnabled(false);
    updater->checkForUpdates();
    // Guards the index on the next line.
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://example.org/releases")));
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(framework->userChecks + framework->backgroundChecks, 0);
    EXPECT_EQ(framework->automaticChecks, std::nullopt);

    // Neither: nothing to open, nothing to offer.
    updater = make(QString(), QString());
    // By now framework points to the new fake, as make() ran before the assignment destroyed the
    // first controller.
    EXPECT_FALSE(updater->canCheck());
    updater->checkForUpdates();
    // Still the one address from the first controller, since both share the opener.
    EXPECT_EQ(opener.opened.size(), 1);

    // This system's stand-in never runs, however the build is set.
    UpdaterController standin(std::make_unique<StandinUpdateFramework>(), opener,
                            {QStringLiteral("https://example.org/releases"), QStringLiteral("key")});
    EXPECT_FALSE(standin.updatesEnabled());
    standin.checkForUpdates();
    // The check fell back to opening the feed although a key is set, which brings the shared count
    // from one to two.
    EXPECT_EQ(opener.opened.size(), 2);
}

TEST_F(UpdaterControllerTest, FindsSkipsAndChecksMoveTheCue)
{
    auto updater = enabled();
    int changes = 0;
    QObject::connect(updater.get(), &UpdaterController::changed, [&changes] { ++changes; });
    // The reference is good only as long as updater lives.
    UpdateFrameworkObserver& observer = *framework->observer;

    // Callbacks land on a later turn, not inside the framework's call.
    observer.didFindValidUpdate({QStringLiteral("2.1"), QStringLiteral("210")});
    EXPECT_FALSE(updater->updateAvailable());
    settle();
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), QStringLiteral("2.1 (210)"));
    // One find gives one signal, however many of its properties changed.
    EXPECT_EQ(changes, 1);

    // The user's check drops the cue at once and keeps the version.
    updater->checkForUpdates();
    EXPECT_EQ(framework->userChecks, 1);
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), QStringLiteral("2.1 (210)"));
    EXPECT_TRUE(opener.opened.isEmpty());

    // Skipping clears the version as well, unlike the user's check above, and the controller
    // remembers which version was skipped.
    observer.userDidSkip({QStringLiteral("2.1"), QStringLiteral("210")});
    settle();
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), std::nullopt);
    // The skipped version stays quiet; another one is announced.
    observer.didFindValidUpdate({QStringLiteral("2.1"), QStringLiteral("210")});
    // The skipped version is reported through both callbacks that can raise the cue, and neither
    // may do so.
    observer.willShowUpdate(false, {QStringLiteral("2.1"), QStringLiteral("210")});
    settle();
    EXPECT_FALSE(updater->updateAvailable());
    observer.willShowUpdate(false, {QStringLiteral("2.2"), QStringLiteral("220")});
    settle();
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), QStringLiteral("2.2 (220)"));

    // Finding nothing withdraws both the cue and the version 2.2 that was waiting.
    observer.didNotFindUpdate();
    settle();
    EXPECT_FALSE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), std::nullopt);

    // The framework's own window showing it is no cue of ours.
    observer.willShowUpdate(true, {QStringLiteral("2.3"), QString()});
    settle();
    EXPECT_FALSE(updater->updateAvailable());

    // A find without a label waits with no version.
    observer.didFindValidUpdate({QString(), QStringLiteral(" ")});
    settle();
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), std::nullopt);

    // Scheduled finds are the app's gentle cue, never the framework's window.
    EXPECT_TRUE(observer.supportsGentleScheduledUpdateReminders());
    // These two are answered directly, so no settle() is needed before looking at the result.
    EXPECT_FALSE(observer.shouldShowScheduledUpdate({QStringLiteral("2.3"), QStringLiteral("230")}));
}

TEST_F(UpdaterControllerTest, TheScheduleAndTheProbeReachTheFramework)
{
    auto updater = enabled();
    // The probe counts as a background check, which keeps it apart from a check the user asked
    // for.
    updater->probeForUpdates();
    EXPECT_EQ(framework->backgroundChecks, 1);
    EXPECT_EQ(framework->userChecks, 0);
    // One switch governs both checks and downloads, so the two must change together in each
    // direction.
    updater->setAutomaticChecksEnabled(false);
    EXPECT_EQ(framework->automaticChecks, false);
    EXPECT_EQ(framework->automaticDownloads, false);
    updater->setAutomaticChecksEnabled(true);
    EXPECT_EQ(framework->automaticChecks, true);
    EXPECT_EQ(framework->automaticDownloads, true);
    EXPECT_EQ(framework->interval, 43'200.0);
}

TEST_F(UpdaterControllerTest, CallbacksFromAnotherThreadLandOnTheMainThreadAndLateOnesDoNothing)
{
    auto updater = enabled();
    UpdateFrameworkObserver* observer = framework->observer;
    std::thread worker([observer] { observer->didFindValidUpdate({QStringLiteral("3.0"), QStringLiteral("300")}); });
    // Joining before the event loop runs also proves that the callback does not wait for the main
    // thread; if it did, this would hang.
    worker.join();
    // The callback has returned on the worker, yet nothing has changed: it was only posted.
    EXPECT_FALSE(updater->updateAvailable());
    settle();
    EXPECT_TRUE(updater->updateAvailable());
    EXPECT_EQ(updater->availableVersionString(), QStringLiteral("3.0 (300)"));

    // Posted, then the controller goes before the turn comes.
    std::thread late([observer] { observer->didNotFindUpdate(); });
    late.join();
    updater.reset();
    // The queued callback must not touch the destroyed controller. There is no value left to
    // compare, so the test is that this turn passes without a crash.
    settle();
}

} // namespace
} // namespace larkspin
