/*
 * Makes one song of each kind in a folder of its own and plays it through a real LocalFilesStore
 * and its player. Sox, ffmpeg or plain bytes produce the files; the scan must list each one and
 * playback must move forward. A missing decoder therefore shows as a song that is listed but does
 * not play.
 */
#include "sources/localfiles/LocalFilesStore.h"

#include "LocalFilesFixtures.h"
#include "core/async/ManualClock.h"
#include "settings/SettingsStore.h"
#include "tests/support/TempAppFolders.h"

using namespace larkspin;
using namespace larkspin::test;

namespace {

class LocalFileKinds : public TempAppFolders {
protected:
    void SetUp() override
    {
        // The base goes first, since path() in the tests relies on its folders. A skip raised in
        // SetUp keeps the test body from running.
        TempAppFolders::SetUp();
        if (!haveSox() || !haveFfmpeg()) {
            GTEST_SKIP() << "sox or ffmpeg is not installed (scripts/install-deps installs both)";
        }
    }
};

bool writeWithSox(const QString& path)
{
    // Sox picks the format from the file's extension. A program that cannot start or crashes gives
    // a negative result, so it too counts as failure.
    return QProcess::execute(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                                     QStringLiteral("-c"), QStringLiteral("2"), path,
                                                     QStringLiteral("synth"), QStringLiteral("3"),
                                                     QStringLiteral("sine"), QStringLiteral("440")})
           == 0;
}

// Each kind of file the folder lists that this machine can make plays
// through the real player: the decoder it needs is installed.
TEST_F(LocalFileKinds, EveryKindThatIsListedPlays)
{
    // writeWav and writeMp3 return nothing, so their wrappers answer true. 120 MP3 frames of 1152
    // samples at 44.1 kHz last about 3.1 seconds, close to the other files.
    const struct {
        const char* name;
        std::function<bool(const QString&)> write;
    } kinds[] = {
        {"song.wav", [](const QString& p) { writeWav(p, 3); return true; }},
        {"song.flac", writeWithSox},
        {"song.mp3", [](const QString& p) { writeMp3(p, 120); return true; }},
        // AAC in its MP4 box and bare (ffmpeg picks the container by name).
        {"song.m4a", [](const QString& p) { return writeM4a(p, 3); }},
        {"song.aac", [](const QString& p) { return writeM4a(p, 3); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // A separate folder for each kind keeps the scan at exactly one song.
        const QString music = path(QStringLiteral("Music-") + QString::fromLatin1(kind.name));
        QDir().mkpath(music);
        ASSERT_TRUE(kind.write(music + QLatin1Char('/') + QString::fromLatin1(kind.name)));

        ManualClock clock;
        NoLoginItem loginItem;
        SettingsStore settings(path(QStringLiteral("settings.json")), clock, loginItem);
        // Declared before the store, so it is still there if the store logs while it is being
        // destroyed.
        QStringList lines;
        LocalFilesStore::Dependencies deps;
        deps.log = [&lines](const QString& message, const QString&) { lines << message; };
            LocalFilesStore store(settings, clock, std::move(deps));
        ReasonRecorder reasons(store.player());
        ASSERT_TRUE(store.chooseFolder(music));
        ASSERT_TRUE(scanEndsWith(store, 1)) << "not listed";

        store.player().playQueue(store.tracks(), 0, std::nullopt);
        // 0.3 seconds into a 3 second song shows that sound is being decoded, not just that the
        // file opened.
        EXPECT_TRUE(waitUntil([&] { return store.player().snapshotPlayerState().position > 0.3; }, 8000))
            << "never played; log: " << lines.join(QLatin1Char('|')).toStdString()
            << " reasons: " << reasons.reasons.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(lines.contains(QStringLiteral("localfiles: file could not be played, skipping")));
    }
}

} // namespace
