/*
 * Checks the rules that the store adds to plain loading and saving: which playback source is used,
 * when a stored value is overruled, and what a setter sets off besides its own field. Sources are
 * judged when a switch goes off, when a stored file is opened and when a late answer about
 * credentials arrives, with YouTube as the last resort. Tests place a file and the hook answers
 * before open(), then look at the store, its signals, the log and the written file.
 */
#include "tests/settings/SettingsStoreFixture.h"

#include <vector>

namespace larkspin::test {
namespace {

using SettingsRules = SettingsStoreFixture;

// The values a change signal delivered.
template <typename T, typename Signal>
std::shared_ptr<std::vector<T>> record(SettingsStore& store, Signal signal)
{
    // Shared between the test and the connected lambda, so the vector outlives whichever goes
    // first. With the store as context the connection ends with it, and T has to be named by the
    // caller because it cannot be deduced from the signal.
    auto seen = std::make_shared<std::vector<T>>();
    QObject::connect(&store, signal, &store, [seen](const T& value) { seen->push_back(value); });
    return seen;
}

TEST_F(SettingsRules, ChosenSourcesFormARecentListOfFour)
{
    SettingsStore& store = open();
    // Music is chosen first and is the oldest of five, so it drops off the end of the list of
    // four.
    for (PlaybackSource s : {PlaybackSource::music, PlaybackSource::spotify, PlaybackSource::subsonic,
                             PlaybackSource::localFiles, PlaybackSource::youtube}) {
        store.setPlaybackSource(s);
    }
    EXPECT_EQ(store.sourceMRU(), (QStringList{"youtube", "local_files", "subsonic", "spotify"}));

    store.setPlaybackSource(PlaybackSource::subsonic); // already listed: moves to the front
    EXPECT_EQ(store.sourceMRU(), (QStringList{"subsonic", "youtube", "local_files", "spotify"}));

    auto listChanged = record<QStringList>(store, &SettingsStore::sourceMRUChanged);
    auto sourceChanged = record<PlaybackSource>(store, &SettingsStore::playbackSourceChanged);
    // Lets the earlier changes be written first, so that the count below belongs to the next call
    // alone.
    settle();
    const std::size_t writes = store.writeCount();
    store.setPlaybackSource(PlaybackSource::subsonic); // the current one again
    settle();
    EXPECT_TRUE(listChanged->empty());
    EXPECT_TRUE(sourceChanged->empty());
    // Choosing the current source again sends no signal but is still written once, unlike
    // setLaunchAtLogin with its current value, which writes nothing.
    EXPECT_EQ(store.writeCount(), writes + 1);
}

TEST_F(SettingsRules, SwitchingASourceOffFallsBackToYouTubeOnlyWhenItPlays)
{
    struct Case {
        PlaybackSource source;
        void (SettingsStore::*switchOff)(bool);
    };
    const std::vector<Case> cases = {
        {PlaybackSource::spotify, &SettingsStore::setSpotifyEnabled},
        {PlaybackSource::subsonic, &SettingsStore::setSelfHostedEnabled},
        {PlaybackSource::localFiles, &SettingsStore::setLocalFilesEnabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.source).toStdString());
        SettingsStore& store = open();
        store.setPlaybackSource(PlaybackSource::music);
        store.setPlaybackSource(c.source);
        (store.*c.switchOff)(false);
        EXPECT_EQ(store.playbackSource(), PlaybackSource::youtube);
        // This fall-back also puts YouTube at the front of the recent list, which the one after a
        // late credentials answer does not do.
        EXPECT_EQ(store.sourceMRU().value(0), QLatin1String("youtube"));

        // With Music playing, switching the other source off changes neither the source nor the
        // list.
        store.setPlaybackSource(PlaybackSource::music);
        const QStringList before = store.sourceMRU();
        (store.*c.switchOff)(false);
        EXPECT_EQ(store.playbackSource(), PlaybackSource::music);
        EXPECT_EQ(store.sourceMRU(), before);
    }
}

TEST_F(SettingsRules, StoredSourceIsCheckedAtLaunch)
{
    struct Case {
        const char* name;
        QByteArray file;
        std::optional<bool> credentials; // none: the secret store cannot be asked yet
        PlaybackSource loaded;
        int launchLines;
        bool rewritten;
    };
    // Local files need a folder, and no bookmark is stored, so the list is walked and music is
    // found. Self-hosting without credentials has no list to walk and ends at YouTube. An answer
    // of none is no refusal: the source is kept and nothing is written.
    const std::vector<Case> cases = {
        // The switch rule already fell back: no launch-check line.
        {"legacy source switched off", R"({"playbackSource":"navidrome","selfHostedEnabled":false})", false,
         PlaybackSource::youtube, 0, true},
        {"local files without a folder",
         R"({"playbackSource":"local_files","localFilesEnabled":true,"sourceMRU":["local_files","music"]})", false,
         PlaybackSource::music, 1, true},
        {"self-hosted without credentials", R"({"playbackSource":"subsonic","selfHostedEnabled":true})", false,
         PlaybackSource::youtube, 1, true},
        {"self-hosted with credentials", R"({"playbackSource":"subsonic","selfHostedEnabled":true})", true,
         PlaybackSource::subsonic, 0, false},
        {"self-hosted, secret store not reachable yet", R"({"playbackSource":"subsonic","selfHostedEnabled":true})",
         std::nullopt, PlaybackSource::subsonic, 0, false},
        {"usable source", R"({"playbackSource":"music","sourceMRU":["spotify"]})", false, PlaybackSource::music, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Closed before the file is placed, because a waiting change of the old store would be
        // written over it.
        close();
        clearLog();
        writeSettings(c.file);
        subsonicCredentialsStored = c.credentials;
        SettingsStore& store = open();
        EXPECT_EQ(store.playbackSource(), c.loaded);
        EXPECT_EQ(countLines(QStringLiteral("source"), QStringLiteral("unavailable at launch")), c.launchLines);
        settle();
        // No setter has been called, so a write here comes from correcting the stored source.
        EXPECT_EQ(store.writeCount(), c.rewritten ? 1u : 0u);
        if (c.rewritten) {
            EXPECT_EQ(fileSettings().playbackSource, c.loaded);
        }
    }
}

TEST_F(SettingsRules, TheSecretStoresLateAnswerSettlesAKeptSubsonicSource)
{
    struct Case {
        const char* name;
        std::optional<PlaybackSource> chosenMeanwhile;
        std::vector<bool> answers; // in order; "stored" each
        PlaybackSource settled;
        int launchLines;
    };
    // In the third row the false after true is ignored, as the first answer has already settled
    // the matter. In the last row the user's choice of Spotify stands although the answer is no.
    const std::vector<Case> cases = {
        {"nothing stored: falls back as at launch", std::nullopt, {false}, PlaybackSource::music, 1},
        {"a sign-in stored: stays", std::nullopt, {true}, PlaybackSource::subsonic, 0},
        {"only the first answer counts", std::nullopt, {true, false}, PlaybackSource::subsonic, 0},
        {"the user chose a source meanwhile", PlaybackSource::spotify, {false}, PlaybackSource::spotify, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        close();
        clearLog();
        writeSettings(R"({"playbackSource":"subsonic","selfHostedEnabled":true,"spotifyEnabled":true,)"
                      R"("sourceMRU":["subsonic","music"]})");
        subsonicCredentialsStored = std::nullopt;
        SettingsStore& store = open();
        ASSERT_EQ(store.playbackSource(), PlaybackSource::subsonic);
        ASSERT_TRUE(store.subsonicAwaitsSecretStore());
        if (c.chosenMeanwhile) {
            store.setPlaybackSource(*c.chosenMeanwhile);
        }
        // Taken after the user's choice, so the comparison covers just what the answers change.
        const QStringList mru = store.sourceMRU();
        for (const bool stored : c.answers) {
            store.subsonicCredentialsAnswered(stored);
        }
        EXPECT_FALSE(store.subsonicAwaitsSecretStore());
        EXPECT_EQ(store.playbackSource(), c.settled);
        EXPECT_EQ(store.sourceMRU(), mru) << "the fall-back is no choice of the user's";
        EXPECT_EQ(countLines(QStringLiteral("source"), QStringLiteral("unavailable at launch")), c.launchLines);
        settle();
        EXPECT_EQ(fileSettings().playbackSource, c.settled);
    }
}

TEST_F(SettingsRules, LaunchCheckLineNamesBothSources)
{
    writeSettings(R"({"playbackSource":"local_files","localFilesEnabled":true,"sourceMRU":["local_files","music"]})");
    open();
    EXPECT_EQ(countLines(QStringLiteral("source"),
                         QStringLiteral("playback source local_files unavailable at launch; falling back to music")),
              1);
}

TEST_F(SettingsRules, AStoredMusicSourceFallsBackAtLaunchWithoutTheMusicApp)
{
    // Set before open(), where the launch check needs it. The list names nothing but music, so the
    // walk ends at YouTube.
    musicAppInstalled = false;
    writeSettings(R"({"playbackSource":"music","sourceMRU":["music"]})");
    EXPECT_EQ(open().playbackSource(), PlaybackSource::youtube);
    EXPECT_EQ(countLines(QStringLiteral("source"),
                         QStringLiteral("playback source music unavailable at launch; falling back to youtube")),
              1);
}

TEST_F(SettingsRules, FirstAvailableSourceWalksTheRecentList)
{
    struct Case {
        PlaybackSource preferring;
        QStringList mru;
        bool selfHosted, spotify, localFiles, credentials;
        PlaybackSource answer;
        // The default lets the earlier rows leave out the last value and still mean that the app
        // is installed.
        bool musicApp = true;
    };
    // In the second row Spotify is off, subsonic has no credentials, and local_files is the first
    // usable entry. In the fourth, self-hosting is on with credentials, yet "navidrome" in the
    // list leads to YouTube: the earlier name is accepted under playbackSource but not here.
    const std::vector<Case> cases = {
        {PlaybackSource::music, {}, false, false, false, false, PlaybackSource::music},
        {PlaybackSource::spotify, {"navidrome", "subsonic", "local_files", "music"}, true, false, true, false,
         PlaybackSource::localFiles},
        {PlaybackSource::subsonic, {"subsonic"}, true, true, false, true, PlaybackSource::subsonic},
        {PlaybackSource::localFiles, {"bogus", "navidrome"}, true, true, false, true, PlaybackSource::youtube},
        {PlaybackSource::spotify, {"spotify", "music"}, false, false, false, false, PlaybackSource::music},
        // Without the Music app, Music is passed over like any unusable source.
        {PlaybackSource::music, {}, false, false, false, false, PlaybackSource::youtube, false},
        {PlaybackSource::spotify, {"music", "local_files"}, false, false, true, false, PlaybackSource::localFiles, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsStore::firstAvailableSource(c.preferring, c.mru, c.selfHosted, c.spotify, c.localFiles,
                                                      c.credentials, c.musicApp),
                  c.answer)
            << c.mru.join(',').toStdString();
    }
}

TEST_F(SettingsRules, ShuffleRepeatSwitchCountsOnlyOnceChangedByTheUser)
{
    writeSettings(R"({"showShuffleRepeatControls":false})");
    SettingsStore& store = open();
    // A stored false without hasExplicitShuffleRepeatPreference is overruled. The setter below
    // records that flag along with the value, and the false then survives a restart.
    EXPECT_TRUE(store.showShuffleRepeatControls());
    store.setShowShuffleRepeatControls(false);
    settle();
    EXPECT_TRUE(fileSettings().hasExplicitShuffleRepeatPreference);
    EXPECT_FALSE(open().showShuffleRepeatControls());
}

TEST_F(SettingsRules, UsageCountsStayOffForFilesThatPredateThem)
{
    writeSettings(R"({"setupCompleted":true})");
    EXPECT_FALSE(open().usageCountsEnabled());
    // Written while the first store is open; that works because it has no change waiting that
    // open() would let it write over this file.
    writeSettings(R"({"usageCountsEnabled":true})");
    EXPECT_TRUE(open().usageCountsEnabled());
}

TEST_F(SettingsRules, LoginItemFollowsTheSetting)
{
    writeSettings(R"({"launchAtLogin":true})");
    open();
    // A stored true causes no registration at launch; a stored false, further down, does remove
    // one that exists.
    EXPECT_EQ(loginItem.calls(), 0);

    loginItem.enabled = true;
    writeSettings(R"({"launchAtLogin":false})");
    SettingsStore& store = open();
    EXPECT_EQ(loginItem.disableCalls, 1);
    EXPECT_FALSE(loginItem.enabled);

    settle();
    const std::size_t writes = store.writeCount();
    store.setLaunchAtLogin(false); // its current value
    settle();
    EXPECT_EQ(loginItem.calls(), 1);
    EXPECT_EQ(store.writeCount(), writes);

    loginItem.failCalls = true;
    // A failed registration is logged, and the setting is neither rolled back nor kept out of the
    // file.
    store.setLaunchAtLogin(true);
    settle();
    EXPECT_TRUE(store.launchAtLogin()) << "the user's choice stays";
    EXPECT_TRUE(fileSettings().launchAtLogin);
    EXPECT_EQ(countLines(QStringLiteral("app"), QStringLiteral("login item register failed: no session")), 1);
}

TEST_F(SettingsRules, FinishingSetupRegistersTheLoginItem)
{
    SettingsStore& store = open();
    EXPECT_EQ(loginItem.calls(), 0) << "not registered before the first run ends";
    store.markSetupCompleted();
    EXPECT_TRUE(store.setupCompleted());
    // The default is on, so finishing the setup is what turns it off.
    EXPECT_FALSE(store.panelAutoHideLearned());
    EXPECT_EQ(loginItem.enableCalls, 1);
    EXPECT_TRUE(loginItem.enabled);
}

TEST_F(SettingsRules, AttachedPanelAlwaysUsesThePopoverLayout)
{
    SettingsStore& store = open();
    auto effective = record<PlayerLayout>(store, &SettingsStore::effectivePlayerLayoutChanged);
    store.setPlayerLayout(PlayerLayout::artwork);
    EXPECT_EQ(store.effectivePlayerLayout(), PlayerLayout::artwork);
    store.setPlayerPlacement(PlayerPlacement::menuBar);
    EXPECT_EQ(store.effectivePlayerLayout(), PlayerLayout::popover);
    // Changes the stored layout while the effective one stays popover, so no third signal is sent.
    store.setPlayerLayout(PlayerLayout::compact);
    EXPECT_EQ(store.effectivePlayerLayout(), PlayerLayout::popover);
    EXPECT_EQ(*effective, (std::vector<PlayerLayout>{PlayerLayout::artwork, PlayerLayout::popover}));
}

TEST_F(SettingsRules, SettersNotifyOnlyOnChange)
{
    SettingsStore& store = open();
    auto seen = record<bool>(store, &SettingsStore::hapticsEnabledChanged);
    // On is the default, so this call changes nothing.
    store.setHapticsEnabled(true);
    EXPECT_TRUE(seen->empty());
    store.setHapticsEnabled(false);
    EXPECT_EQ(*seen, std::vector<bool>{false});
    EXPECT_EQ(store.property("hapticsEnabled").toBool(), false);
}

} // namespace
} // namespace larkspin::test
