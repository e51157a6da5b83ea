/*
 * Checks that each source's heart reads back what its click wrote. A song goes through the heart's
 * read, then toggle with the state just shown, into a real favourites store in a temporary folder,
 * and then through read again. The Music heart also mixes in the app's loved flag from a cache,
 * which answers late and may refuse a write; a manual clock steps through those delays.
 */
#include "ui/panel/SourceHearts.h"

#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "platform/standin/StandinMusicLovedFlags.h"
#include "tests/ui/panel/FakeMusicLovedFlags.h"
#include "ui/panel/MusicLovedCache.h"

#include <QCoreApplication>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Each source's heart writes its favourite under the reference it reads
// back: a heart that read one reference and wrote another would never fill.
TEST(SourceHeartsTest, EachHeartFindsTheFavouriteItsClickWrote)
{
    // Declared before the store, so that the folder is removed only after the store is gone.
    QTemporaryDir dir;
    ManualClock clock;
    FavoritesStore favorites(dir.path(), clock);
    StandinMusicLovedFlags musicApp;
    MusicLovedCache loved(musicApp);
    const auto shown = [](const char* url) {
        PlayerState state;
        state.url = QString::fromLatin1(url);
        state.track = QStringLiteral("Song");
        state.artist = QStringLiteral("Band");
        return state;
    };
    // The stored reference is not always the address as shown: YouTube keeps the video's id alone,
    // and the Music id is turned to lower case. Spotify's address is kept unchanged.
    struct Case {
        const char* name;
        SourceHeart heart;
        PlayerState shown;
        QString storedID;
        QString storedSource;
    } cases[] = {
        {"YouTube", SourceHearts::youtube(favorites), shown("https://www.youtube.com/watch?v=dQw4w9WgXcQ"),
         "dQw4w9WgXcQ", "youtube"},
        {"Music", SourceHearts::music(favorites, loved), shown("music:00AABBCCDDEEFF11"), "music:00aabbccddeeff11", "music"},
        {"Spotify", SourceHearts::spotify(favorites, nullptr), shown("spotify:track:4uLU6hMCjMI75M1A2tKUQC"),
         "spotify:track:4uLU6hMCjMI75M1A2tKUQC", "spotify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeartReading before = c.heart.read({c.shown, std::nullopt});
        EXPECT_TRUE(before.identified);
        EXPECT_FALSE(before.isFavorite);

        // The second argument is the state the heart showed before the click, not the one wanted:
        // false adds the favourite and true takes it away.
        c.heart.toggle({c.shown, std::nullopt}, before.isFavorite);
        ASSERT_EQ(favorites.count(), 1);
        EXPECT_EQ(favorites.items()[0].id, c.storedID);
        EXPECT_EQ(favorites.items()[0].source, c.storedSource);
        EXPECT_TRUE(c.heart.read({c.shown, std::nullopt}).isFavorite);

        c.heart.toggle({c.shown, std::nullopt}, true);
        EXPECT_EQ(favorites.count(), 0);
        EXPECT_FALSE(c.heart.read({c.shown, std::nullopt}).isFavorite);
    }
    // A page still loading its song waits, though a title names it already.
    PlayerState loading = shown("");
    loading.pending = true;
    const HeartReading waiting = SourceHearts::youtube(favorites).read({loading, std::nullopt});
    EXPECT_TRUE(waiting.identified);
    EXPECT_TRUE(waiting.pending);
    // The store's pending writes must be finished before the temporary folder goes.
    favorites.waitForWrites();
}

// The Music app's loved flag fills the heart beside the favourites; a click
// writes both, and when the app refuses, the favourite alone fills it.
TEST(SourceHeartsTest, TheMusicAppsLovedFlagFillsTheHeartBesideTheFavourites)
{
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    ManualClock clock;
    FavoritesStore favorites(dir.path(), clock);
    test::FakeMusicLovedFlags app(clock);
    MusicLovedCache loved(app);
    const SourceHeart heart = SourceHearts::music(favorites, loved);
    // The step of 100 ms matches the delay set below for this song, and processing the events then
    // delivers the answer.
    const auto answer = [&clock] {
        clock.advance(100ms);
        QCoreApplication::processEvents();
    };
    PlayerState shown;
    shown.url = QStringLiteral("music:00AABBCCDDEEFF11");
    shown.track = QStringLiteral("Song");
    shown.artist = QStringLiteral("Band");
    const HeartSong song{shown, std::nullopt};
    // The app's flags are kept under the lower-case id, without the "music:" prefix and unlike the
    // capitals in the address.
    const QString persistentID = QStringLiteral("00aabbccddeeff11");
    app.flags[persistentID] = true;
    app.delays[persistentID] = 100ms;

    heart.reask(shown, true);
    EXPECT_FALSE(heart.read(song).isFavorite) << "filled before the app answered";
    answer();
    EXPECT_TRUE(heart.read(song).isFavorite);
    // With false as its second argument, reask drops the flag at once, with no answer to wait for.
    heart.reask(shown, false);
    EXPECT_FALSE(heart.read(song).isFavorite) << "another source keeps the Music app's flag";

    // The flag was just dropped, so it is fetched again; otherwise the heart would be empty before
    // the click that is to empty it.
    heart.reask(shown, true);
    answer();
    app.refusing.insert(persistentID);
    heart.toggle(song, true);
    EXPECT_FALSE(heart.read(song).isFavorite) << "the click shows at once";
    answer();
    // The app has refused by now and its own flag is still true, yet the heart stays empty and no
    // favourite is left.
    EXPECT_FALSE(heart.read(song).isFavorite);
    EXPECT_EQ(favorites.count(), 0);

    // A click on the empty heart adds the favourite, which fills the heart by itself while the app
    // goes on refusing.
    heart.toggle(song, false);
    EXPECT_TRUE(heart.read(song).isFavorite);
    answer();
    EXPECT_TRUE(heart.read(song).isFavorite) << "the favourite stays when the app refuses";
    ASSERT_EQ(favorites.count(), 1);
    EXPECT_EQ(favorites.items()[0].id, QStringLiteral("music:") + persistentID);
    favorites.waitForWrites();
}

} // namespace
} // namespace larkspin
