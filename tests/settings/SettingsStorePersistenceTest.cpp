/*
 * Checks when the store writes its file and what happens when it cannot. Changes gather in memory
 * for a delay driven by the manual clock, then the whole payload is written at once, so a later
 * write makes good what an earlier one missed. Failures are provoked by a blocked folder or by a
 * file layer that fails at a chosen step, and unusable files are placed before open(). The tests
 * read the file back through the fixture and count writes and log lines.
 */
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/support/FailingDocumentFiles.h"

#include <QDirIterator>
#include <QFileInfo>

#include <functional>

namespace larkspin::test {
namespace {

using SettingsPersistence = SettingsStoreFixture;

TEST_F(SettingsPersistence, FreshInstallationKeepsInitialValuesAndWritesNothing)
{
    SettingsStore& store = open();
    EXPECT_EQ(store.snapshot(), SettingsPayload{});
    // With no file at all usage counts are on, whereas a file that lacks the key turns them off.
    EXPECT_TRUE(store.usageCountsEnabled());
    settle();
    EXPECT_EQ(store.writeCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(settingsPath()));
    EXPECT_EQ(loginItem.calls(), 0);
}

TEST_F(SettingsPersistence, BurstOfChangesIsWrittenAFewTimesAndTheLastValueLands)
{
    SettingsStore& store = open();
    for (int i = 0; i < 100; ++i) {
        store.setSourceMRU({QString::number(i)});
        store.setShowMiniSeekbar(i % 2 == 0);
        clock.advance(std::chrono::milliseconds(10));
    }
    settle();
    // One write per delay window at most: 1000 ms of changes, 200 ms windows.
    EXPECT_GE(store.writeCount(), 1u);
    // 100 changes 10 ms apart span five windows of 200 ms, and settle() may add one more write.
    // The last round has i = 99, which is odd, so the seekbar flag ends as false.
    EXPECT_LE(store.writeCount(), 6u);
    EXPECT_EQ(fileSettings().sourceMRU, QStringList{"99"});
    EXPECT_FALSE(fileSettings().showMiniSeekbar);

    // A burst with no time passing is one write, and nothing before the delay.
    const std::size_t before = store.writeCount();
    for (int i = 0; i < 100; ++i) {
        store.setSourceMRU({QStringLiteral("b%1").arg(i)});
    }
    // Stops 1 ms short of the delay, where nothing may be written yet; settle() then moves past it
    // and the hundred changes become one write.
    clock.advance(SettingsStore::kWriteDelay - std::chrono::milliseconds(1));
    store.waitForWrites();
    EXPECT_EQ(store.writeCount(), before);
    settle();
    EXPECT_EQ(store.writeCount(), before + 1);
    EXPECT_EQ(fileSettings().sourceMRU, QStringList{"b99"});
}

TEST_F(SettingsPersistence, ChangeStillWaitingIsWrittenWhenTheStoreGoes)
{
    open().setHapticsEnabled(false);
    open(); // replaces the first store before its delay passed
    // Read without settle(): the write has to be finished by the time the old store is gone.
    EXPECT_FALSE(fileSettings().hapticsEnabled);
}

TEST_F(SettingsPersistence, EveryPropertySurvivesARestart)
{
    SettingsStore& store = open();
    store.setArtworkSource(ArtworkSource::youtube);
    // Self-hosting and stored credentials make the subsonic source usable, so the launch check of
    // the second store leaves it in place.
    store.setSelfHostedEnabled(true);
    subsonicCredentialsStored = true;
    store.setPlaybackSource(PlaybackSource::subsonic);
    store.setPlayerLayout(PlayerLayout::artwork);
    store.setPlayerPlacement(PlayerPlacement::menuBar);
    store.setMenuBarTextStyle(MenuBarTextStyle::artistTitle);
    store.setShowShuffleRepeatControls(false);
    store.setLocalFilesFolderBookmark(QByteArray("bookmark"));
    store.setFunnelMilestones(QStringList{"firstPlay"});
    DesktopLyricsSettings lyrics;
    lyrics.movement = DesktopLyricsMovement::still;
    store.setDesktopLyrics(lyrics);
    store.setUsageCountsEnabled(false);
    const SettingsPayload written = store.snapshot();
    settle();

    SettingsStore& again = open();
    EXPECT_EQ(again.snapshot(), written);
    // The saved layout is still artwork; the menu bar placement overrides it in the effective
    // value.
    EXPECT_EQ(again.effectivePlayerLayout(), PlayerLayout::popover);
}

TEST_F(SettingsPersistence, FailedWriteIsLoggedAndTheNextChangeWritesAgain)
{
    // A file where the support folder belongs: the folder cannot be made.
    const QString folder = QFileInfo(settingsPath()).absolutePath();
    {
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    SettingsStore& store = open();
    store.setHapticsEnabled(false);
    settle();
    EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json cannot be saved: ")), 1);
    EXPECT_FALSE(store.hapticsEnabled()) << "memory stays authoritative";

    ASSERT_TRUE(QFile::remove(folder));
    store.setShowMiniSeekbar(true);
    settle();
    // The first change was refused, yet it arrives with the second because the write takes the
    // whole state from memory.
    EXPECT_FALSE(fileSettings().hapticsEnabled);
    EXPECT_TRUE(fileSettings().showMiniSeekbar);
    EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json cannot be saved: ")), 1);
}

// A disk that fills up or turns read-only fails every write until it is
// mended: whichever step fails, the file keeps the last settings that were
// written, the log hears of it once per change between failing and working,
// and the store says so while it lasts.
TEST_F(SettingsPersistence, AWriteThatFailsAtAnyStepKeepsTheFileAndIsToldOncePerChange)
{
    using Step = FailingDocumentFiles::Step;
    for (const Step step : FailingDocumentFiles::allSteps) {
        SCOPED_TRACE(FailingDocumentFiles::name(step));
        // A step starts without a file and with an empty log, so the counts below belong to that
        // step.
        QFile::remove(settingsPath());
        clearLog();
        auto failing = std::make_shared<FailingDocumentFiles>();
        // The hook is filled from this member in open(), so it has to be set first. The test keeps
        // its own pointer to switch the failure on and off later.
        files = failing;
        SettingsStore& store = open();
        int told = 0;
        QObject::connect(&store, &SettingsStore::savesFailingChanged, [&told] { ++told; });
        store.setSetupCompleted(true);
        settle();
        // The first write goes through, and its bytes are the mark that failed ones must leave
        // untouched.
        const QByteArray written = fileBytes();
        ASSERT_TRUE(fileSettings().setupCompleted);

        failing->failing = step;
        store.setHapticsEnabled(false);
        settle();
        store.setShowMiniSeekbar(true);
        settle();
        EXPECT_EQ(fileBytes(), written) << "the last good file stays whole";
        EXPECT_EQ(QDir(QFileInfo(settingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("settings.json")})
            << "no copy is left behind";
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json cannot be saved: ")), 1);
        EXPECT_TRUE(store.savesFailing());

        failing->failing.reset();
        store.setShowVolumeControl(false);
        settle();
        EXPECT_FALSE(fileSettings().hapticsEnabled) << "the next write carries every change";
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json saved again")), 1);
        EXPECT_FALSE(store.savesFailing());

        failing->failing = step;
        store.setShowVolumeControl(true);
        settle();
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json cannot be saved: ")), 2);
        EXPECT_TRUE(store.savesFailing());
        // Failing, working and failing again make three signals, though two writes failed in the
        // first stretch.
        EXPECT_EQ(told, 3);
        close();
    }
}

struct BrokenFile {
    const char* name;
    std::function<void(SettingsStoreFixture&, const QString& path)> make;
    QByteArray bytes; // what the kept-aside file holds, for plain files
};

TEST_F(SettingsPersistence, UnusableFileKeepsDefaultsAndIsKeptAsideBeforeTheNextWrite)
{
    // Builds the make function of a row: the returned lambda owns a copy of the bytes and writes
    // them to the given path.
    const auto file = [](QByteArray bytes) {
        return [bytes](SettingsStoreFixture&, const QString& path) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
    };
    // The size is explicit because the first byte is zero and would end the text at once.
    const QByteArray junk("\x00\x01\xfe\xff\x7f{\"", 7);
    const std::vector<BrokenFile> cases = {
        {"flag as number", file(R"({"setupCompleted":1,"hapticsEnabled":false})"),
         R"({"setupCompleted":1,"hapticsEnabled":false})"},
        {"source as number", file(R"({"playbackSource":2})"), R"({"playbackSource":2})"},
        {"list of mixed kinds", file(R"({"sourceMRU":["music",1]})"), R"({"sourceMRU":["music",1]})"},
        {"bookmark not base64", file(R"({"localFilesFolderBookmark":"@@"})"), R"({"localFilesFolderBookmark":"@@"})"},
        {"truncated", file(R"({"hapticsEnabled":fal)"), R"({"hapticsEnabled":fal)"},
        {"top level array", file("[true]"), "[true]"},
        {"binary junk", file(junk), junk},
        {"empty", file(""), ""},
        {"directory", [](SettingsStoreFixture&, const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }, {}},
        {"unreadable", file(R"({"hapticsEnabled":false})"), R"({"hapticsEnabled":false})"},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString aside = supportPath(QStringLiteral("settings.json.bad-20231114T221320Z"));
        // Closed before the folder is emptied, so that the previous store cannot write into this
        // row's folder.
        close();
        clearLog();
        clock.setNow(ManualClock().now()); // the name below carries this time
        QDir(supportPath({})).removeRecursively();
        QDir().mkpath(supportPath({}));
        c.make(*this, settingsPath());
        if (QByteArray(c.name) == "unreadable") {
            QFile::setPermissions(settingsPath(), QFileDevice::Permissions());
            QFile probe(settingsPath());
            if (probe.open(QIODevice::ReadOnly)) {
                // Running as root: permissions do not stop a read, so this
                // file is readable and valid. Nothing to test for this row.
                QFile::setPermissions(settingsPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                continue;
            }
        }

        SettingsStore& store = open();
        SettingsPayload expected;
        // An unusable file still counts as an earlier installation: usage counts are off, unlike
        // with no file at all. The other fields are defaults, and readable values such as
        // hapticsEnabled in the first row are not salvaged.
        expected.usageCountsEnabled = false;
        EXPECT_EQ(store.snapshot(), expected);
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings file unusable")), 1);
        settle();
        EXPECT_EQ(store.writeCount(), 0u) << "loading alone writes nothing";
        // Moving the file aside waits for the first write, so opening alone leaves it in place.
        EXPECT_FALSE(QFileInfo::exists(aside));

        store.setHapticsEnabled(false);
        settle();
        ASSERT_TRUE(QFileInfo::exists(aside));
        // The directory row moves a directory aside, which has no bytes to compare.
        if (QFileInfo(aside).isFile()) {
            // The unreadable row keeps its empty permissions after the move, so they are restored
            // before reading.
            QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile kept(aside);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.bytes);
        }
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("kept aside as settings.json.bad-")), 1);
        SettingsPayload written = expected;
        written.hapticsEnabled = false;
        EXPECT_EQ(fileSettings(), written);

        // Only the first write moves a file aside.
        store.setHapticsEnabled(true);
        settle();
        EXPECT_TRUE(fileSettings().hapticsEnabled);
        EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("kept aside as")), 1);
    }
}

} // namespace
} // namespace larkspin::test
