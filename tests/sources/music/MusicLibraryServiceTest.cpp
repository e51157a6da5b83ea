/*
 * Drives the music library service with a fake AppleScript runner, a loopback HTTP server, a clock
 * moved by hand and a temporary artwork folder, so neither the Music app nor the real search is
 * involved. A test queues replies first, then calls the service and checks the result together
 * with what the runner or server was asked and what was logged. Replies are used up in order
 * unless a test answers by script text. Asynchronous calls go through await, which pumps the event
 * loop until the task ends.
 */
#include "sources/music/MusicLibraryService.h"

#include "core/Normalizer.h"
#include "core/async/ManualClock.h"
#include "core/async/SerialQueue.h"
#include "tests/sources/music/MusicControllerFixture.h"
#include "tests/support/FakeAppleScriptRunner.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/TempAppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

using namespace std::chrono_literals;

namespace larkspin::test {
namespace {

using Answer = FakeAppleScriptRunner::Answer;

// Owns all that the service is built from and tears it down in a fixed order: held replies go
// first, then the queue runs dry, then the service is destroyed.
class MusicLibraryServiceTest : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        folder = path(QStringLiteral("music-art"));
        QDir().mkpath(folder);
        // Both logs end up in one list. The lock is shared with lines(), so a line may arrive from
        // the service's queue while the test is reading.
        const auto keep = [this](const QString& line) {
            std::lock_guard guard(mutex);
            logged.append(line);
        };
        // Searches go to the loopback server and the storefront is always GB, which is why
        // expected requests and log lines end in country=GB.
        MusicLibraryService::Catalogue catalogue{
            .network = &network,
            .itunesSearch = server.url(QStringLiteral("/search")),
            .storefront = []() -> QCoro::Task<QString> { co_return QStringLiteral("GB"); }};
        service = std::make_unique<MusicLibraryService>(runner, clock, catalogue, folder,
                                                        MusicLibraryService::Logs{keep, keep});
    }
    void TearDown() override
    {
        // Held replies are let go before the wait: a run that is still held is unfinished work,
        // and the queue would not become idle.
        runner.release();
        settle();
        service.reset();
        // Delivers what was posted while the service was being destroyed, before the folders are
        // removed.
        settle();
        TempAppFolders::TearDown();
    }
    void settle()
    {
        // TearDown calls this once more after the service is gone, hence the null check; only the
        // posted events are left to deliver then.
        service ? service->queue().waitForIdle() : void();
        // Several passes, because handling one event can lead to another being posted.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
        }
    }
    QStringList lines()
    {
        std::lock_guard guard(mutex);
        return logged;
    }
    QString hashed(const QString& id) const
    {
        // The name must follow the service's own rule, since tests place files here for the
        // service to find. The ID is hashed exactly as given, so a change of case gives another
        // file.
        return QDir(folder).filePath(Normalizer::stableHash(QStringLiteral("music-") + id) + QStringLiteral(".jpg"));
    }
    // Writes PNG data whatever the name ends in; the service is expected to accept it under a .jpg
    // name, so the content decides and not the ending. A failed ASSERT leaves only this helper:
    // the test is marked as failed but its body runs on.
    static void writeImage(const QString& file, int side = 64)
    {
        QImage image(side, side, QImage::Format_RGB32);
        // The seed depends on the side alone, so images of one side have the same pixels on every
        // run.
        quint32 seed = quint32(side);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Noise, so the file is well over the smallest artwork size.
                seed = seed * 1103515245u + 12345u;
                // The shift drops the low 8 bits and leaves 24, one byte for each colour.
                image.setPixel(x, y, seed >> 8);
            }
        }
        ASSERT_TRUE(image.save(file, "PNG"));
        ASSERT_GT(QFileInfo(file).size(), 1024);
    }
    static void writeBytes(const QString& file, const QByteArray& bytes)
    {
        // Opening with WriteOnly empties a file that is already there, so this also replaces an
        // earlier image. The bytes are flushed when the file object goes out of scope.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // The task's answer once it has come (the test fails when it never does).
    template <typename T>
    T await(QCoro::Task<T> task)
    {
        // Stays empty until the task has ended. Events are processed at each poll, because the
        // task needs this thread's event loop to go on. On a timeout the caller gets T{}, which
        // for these tasks is false or nullopt and may equal the expected value, so it is the
        // EXPECT_TRUE that reports the failure.
        std::optional<T> out;
        keep(std::move(task), &out);
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return out.has_value();
        }));
        return out.value_or(T{});
    }

    // Members are destroyed in reverse order. The service is declared last, so it goes before the
    // runner, clock, network and log list it uses.
    FakeAppleScriptRunner runner;
    ManualClock clock;
    QNetworkAccessManager network;
    LoopbackHttpServer server;
    QString folder;
    std::mutex mutex;
    QStringList logged;
    std::unique_ptr<MusicLibraryService> service;
};

TEST_F(MusicLibraryServiceTest, BulkReadFallsBackPerTrackButNeverForAMissingPlaylist)
{
    struct Case {
        Answer bulk;
        const char* reason;
    };
    // Three ways for the bulk run to give no rows: the script's own mismatch word, an empty reply
    // and a script error. Each must lead to the per-track script and name its reason in the log.
    const Case cases[] = {{Answer::reply("MISMATCH"), "mismatch"},
                          {Answer::reply(""), "empty"},
                          {Answer::error(-1712), "error"}};
    for (const Case& c : cases) {
        logged.clear();
        // The order matters: the first reply serves the bulk run and the second the per-track run
        // that follows it.
        runner.answerNext(c.bulk);
        // Both rows carry ID1, so one track is left although title, artist and album differ.
        runner.answerNext(Answer::reply("ID1|||Song|||Band|||Album\nID1|||song|||band|||Other"));
        const QList<Track> tracks = service->fetchTracks(QStringLiteral("PL1"));
        ASSERT_EQ(tracks.size(), 1) << c.reason;
        EXPECT_TRUE(lines().contains(QStringLiteral("music library bulk read fell back reason=%1 lovedOnly=false")
                                         .arg(QLatin1String(c.reason))))
            << lines().join(u'\n').toStdString();
    }
    // A missing playlist is a final answer. The count rising by exactly one shows that no
    // per-track run followed, and the empty log that it was not treated as a fallback.
    const int before = runner.runs();
    logged.clear();
    runner.answerNext(Answer::reply("NOPLAYLIST"));
    EXPECT_TRUE(service->fetchTracks(QStringLiteral("PL1")).isEmpty());
    EXPECT_EQ(runner.runs(), before + 1);
    EXPECT_TRUE(lines().isEmpty());
    // -600 (not running) is silent, any other failure is logged.
    runner.answerAlways(Answer::error(-600));
    EXPECT_TRUE(service->fetchPlaylists().isEmpty());
    EXPECT_TRUE(lines().filter(QStringLiteral("AppleScript error")).isEmpty());
}

TEST_F(MusicLibraryServiceTest, FavouritesTryEachPlaylistThenTheLovedTracks)
{
    // Answers by script text and not by order: only the bulk read of the second spelling finds a
    // playlist, everything else is told there is none.
    runner.answerBy([](const QString& script) {
        if (script.contains(QStringLiteral("\"Favourite Songs\")")) && script.contains(QStringLiteral("bulk"))) {
            return Answer::reply("F1|||Fav|||A|||B");
        }
        return Answer::reply("NOPLAYLIST");
    });
    const QList<Track> tracks = service->fetchTracks(QStringLiteral("music-favorites"));
    ASSERT_EQ(tracks.size(), 1);
    EXPECT_EQ(tracks[0].id, u"F1");
    EXPECT_TRUE(runner.scripts()[0].contains(QStringLiteral("\"Favorite Songs\"")));
    // A playlist was found, so the read of loved tracks, the last resort, must not have been run.
    EXPECT_FALSE(runner.scripts().last().contains(QStringLiteral("trackLoved to loved")));
}

TEST_F(MusicLibraryServiceTest, SearchNeedsTwoCharactersAndKeepsTheAppClosed)
{
    // The spaces are trimmed before counting: " a " is one character, too short, and no script is
    // run for it.
    EXPECT_TRUE(service->searchLibrary(QStringLiteral(" a ")).isEmpty());
    EXPECT_EQ(runner.runs(), 0);
    runner.answerNext(Answer::reply("ID1|||A|||B|||C\nID1|||A2|||B|||C"));
    EXPECT_EQ(service->searchLibrary(QStringLiteral("ab")).size(), 1);
    // The script must not contain a launch command, so a search does not open the app.
    EXPECT_FALSE(runner.scripts()[0].contains(QStringLiteral("to launch")));
}

TEST_F(MusicLibraryServiceTest, ATimedRunDropsItsLateReply)
{
    // The held reply says success. It is let go only after the time limit, so any true seen later
    // could only come from the late reply.
    runner.answerNext(Answer::reply("1").heldUntilReleased());
    std::optional<bool> done;
    keep(service->setLoved(QStringLiteral("00ab00ab00ab00ab"), true), &done);
    // The script must have started, and the events it posted must be delivered, before the clock
    // moves; otherwise the time could pass before the limit is being counted.
    ASSERT_TRUE(runner.waitUntilHeld(1));
    QCoreApplication::sendPostedEvents();
    // The limit is 2,000 ms: at 1,999 the task is still open, and one more millisecond ends it
    // with false.
    clock.advance(1999ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(done.has_value());
    clock.advance(1ms);
    waitUntil([&] {
        QCoreApplication::processEvents();
        return done.has_value();
    });
    ASSERT_TRUE(done.has_value());
    EXPECT_FALSE(*done);
    // The reply of 1 arrives now and must not change the answer already given.
    runner.release();
    settle();
    EXPECT_FALSE(*done);
    EXPECT_TRUE(runner.scripts()[0].contains(QStringLiteral("\"00AB00AB00AB00AB\"")));
}

TEST_F(MusicLibraryServiceTest, LovedFlagAnswers)
{
    // A blank ID is answered without running a script: unknown when reading the flag, false when
    // setting it.
    EXPECT_EQ(await(service->fetchLoved(QStringLiteral("   "))), std::nullopt);
    EXPECT_EQ(await(service->setLoved(QStringLiteral(" "), true)), false);
    EXPECT_EQ(runner.runs(), 0);
    struct Case {
        const char* reply;
        std::optional<bool> loved;
    };
    // Only 1 and 0 are answers. An empty or unexpected reply means unknown, which must stay apart
    // from false.
    for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"", std::nullopt}, Case{"yes", std::nullopt}}) {
        runner.answerNext(Answer::reply(c.reply));
        EXPECT_EQ(await(service->fetchLoved(QStringLiteral("ID"))), c.loved) << c.reply;
    }
}

TEST_F(MusicLibraryServiceTest, CachedArtworkKeepsOnlyValidOwnFiles)
{
    const QString id = QStringLiteral("00AB00AB00AB00AB");
    // Nothing there, then a stub of exactly 1,024 bytes: deleted, nothing.
    EXPECT_FALSE(service->cachedArtworkURL(id));
    // 1,024 bytes is the boundary and still too small; writeImage makes sure that its files are
    // larger.
    writeBytes(hashed(id), QByteArray(1024, 'x'));
    EXPECT_FALSE(service->cachedArtworkURL(id));
    EXPECT_FALSE(QFile::exists(hashed(id)));
    // A zero-byte file and a large non-image go too.
    writeBytes(hashed(id), {});
    EXPECT_FALSE(service->cachedArtworkURL(id));
    EXPECT_FALSE(QFile::exists(hashed(id)));
    // The plain name serves when the hashed one is missing.
    writeImage(QDir(folder).filePath(id + QStringLiteral(".jpg")));
    EXPECT_EQ(service->cachedArtworkURL(id),
              QUrl::fromLocalFile(QDir(folder).filePath(id + QStringLiteral(".jpg"))).toString());
    // Both names exist from here on, and the hashed one wins.
    writeImage(hashed(id));
    EXPECT_EQ(service->cachedArtworkURL(id), QUrl::fromLocalFile(hashed(id)).toString());
    // The same ID in lower case is another name.
    EXPECT_NE(hashed(id), hashed(id.toLower()));
}

TEST_F(MusicLibraryServiceTest, HostileFilesAndIDsReachNothingOutsideTheFolder)
{
    const QString outside = path(QStringLiteral("outside.jpg"));
    // Ten bytes is below the smallest size, so the file would be deleted if the service followed
    // the link.
    writeBytes(outside, QByteArray(10, 'x'));
    // A symbolic link in our name to a bad file outside: neither read nor deleted.
    const QString id = QStringLiteral("LINKED");
    ASSERT_TRUE(QFile::link(outside, hashed(id)));
    EXPECT_FALSE(service->cachedArtworkURL(id));
    // QFile::exists follows links, so the link itself is checked with isSymLink and the file
    // behind it separately.
    EXPECT_TRUE(QFileInfo(hashed(id)).isSymLink());
    EXPECT_TRUE(QFile::exists(outside));
    // A folder in our name stays.
    const QString dirID = QStringLiteral("FOLDER");
    ASSERT_TRUE(QDir().mkpath(hashed(dirID)));
    EXPECT_FALSE(service->cachedArtworkURL(dirID));
    EXPECT_TRUE(QFileInfo(hashed(dirID)).isDir());
    // A path as an ID never leaves the folder through the plain name.
    EXPECT_FALSE(service->cachedArtworkURL(QStringLiteral("../outside")));
    EXPECT_TRUE(QFile::exists(outside));
    // A decompression bomb: a small file claiming a huge image.
    const QString bombID = QStringLiteral("BOMB");
    {
        // 20,000 by 20,000 is 400 million pixels: 50 MB at one bit each, but 1.6 GB at 32 bits. A
        // single colour compresses to a small file. The inner block frees the image before the
        // service is asked.
        QImage wide(20000, 20000, QImage::Format_Mono);
        wide.fill(0);
        ASSERT_TRUE(wide.save(hashed(bombID), "PNG"));
    }
    EXPECT_FALSE(service->cachedArtworkURL(bombID));
    EXPECT_FALSE(QFile::exists(hashed(bombID)));
}

TEST_F(MusicLibraryServiceTest, ValidityIsRememberedUntilTheFileChanges)
{
    const QString id = QStringLiteral("MEMO");
    writeImage(hashed(id));
    ASSERT_TRUE(service->cachedArtworkURL(id));
    // Same size and time would be trusted; another content is read again.
    writeBytes(hashed(id), QByteArray(4000, 'z'));
    EXPECT_FALSE(service->cachedArtworkURL(id));
    EXPECT_FALSE(QFile::exists(hashed(id)));
}

TEST_F(MusicLibraryServiceTest, ExtractionCountsOnlyTheTargetItAskedFor)
{
    const QString id = QStringLiteral("00AB00AB00AB00AB");
    const QString outside = path(QStringLiteral("victim.jpg"));
    writeBytes(outside, QByteArray(10, 'v'));
    // The app answers another path: that file is left alone, the target's
    // stub is cleaned up.
    runner.answerNext(Answer::reply(outside));
    // The stub stands where the script was told to write, so it looks like a failed export that
    // must not count as artwork.
    writeBytes(hashed(id), QByteArray(5, 's'));
    EXPECT_EQ(await(service->resolveArtworkURL(id)), std::nullopt);
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(hashed(id)));
    // The app writes the target and names it.
    runner.answerBy([&](const QString&) {
        // The image is written while the script is being answered, so it does not exist before the
        // run, just as with a real export.
        writeImage(hashed(id));
        return Answer::reply(hashed(id));
    });
    EXPECT_EQ(await(service->resolveArtworkURL(id)), std::optional<QString>(QUrl::fromLocalFile(hashed(id)).toString()));
}

// Tracks without an ID each get a file of their own: the next one's
// extraction never overwrites the cover another is still shown with.
TEST_F(MusicLibraryServiceTest, TheCurrentTrackWithoutAnIDIsExtractedIntoAFileOfItsTrack)
{
    // The app writes whichever file the script names and answers its path.
    runner.answerBy([&](const QString& script) {
        EXPECT_TRUE(script.contains(QStringLiteral("set t to current track")));
        // Takes the path between the quotes after POSIX file, so the test need not know how the
        // service names a file for a track without an ID.
        const QRegularExpressionMatch target =
            QRegularExpression(QStringLiteral("POSIX file \"([^\"]+)\"")).match(script);
        if (!target.hasMatch()) {
            return Answer::reply(QString());
        }
        writeImage(target.captured(1));
        return Answer::reply(target.captured(1));
    });
    // The ID is empty, so the second argument alone tells the tracks apart; two different keys
    // must give two files that exist side by side.
    const std::optional<QString> first = await(service->resolveNowPlayingArtworkURL(QString(), u"meta:first"_qs));
    const std::optional<QString> second = await(service->resolveNowPlayingArtworkURL(QString(), u"meta:second"_qs));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(QFile::exists(QUrl(*first).toLocalFile()));
    EXPECT_TRUE(QFile::exists(QUrl(*second).toLocalFile()));
    EXPECT_TRUE(QUrl(*first).toLocalFile().startsWith(folder));
    // Nothing names the track: nothing is asked of the app.
    const int runs = runner.runs();
    EXPECT_EQ(await(service->resolveNowPlayingArtworkURL(QString(), QString())), std::nullopt);
    EXPECT_EQ(runner.runs(), runs);
}

// The search's first answer is a guess: one that is another song is never
// handed on to be played.
TEST_F(MusicLibraryServiceTest, AppleMusicMatchOfAnotherSongIsNone)
{
    struct Case {
        const char* name;
        QString title;
        std::optional<QString> artist;
        QByteArray result;
    };
    // Each answer fails for another reason: A is only the beginning of the title found, the
    // artists share nothing but the ampersand, and the last one has no title to compare.
    const Case cases[] = {
        {"a one-letter title held by another", u"A"_qs, std::nullopt,
         R"({"trackViewUrl":"https://music/2","trackId":2,"trackName":"All Along the Watchtower","artistName":"Jimi Hendrix"})"},
        {"the same title by another artist", u"The Boxer"_qs, u"Simon & Garfunkel"_qs,
         R"({"trackViewUrl":"https://music/3","trackId":3,"trackName":"The Boxer","artistName":"Mumford & Sons"})"},
        {"an answer that names no song", u"The Boxer"_qs, std::nullopt,
         R"({"trackViewUrl":"https://music/4","trackId":4})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is registered again for the same path in each round, so every case gets its
        // own single result.
        server.on(QStringLiteral("/search"), LoopbackHttpServer::Reply{.body = R"({"results":[)" + c.result + "]}"});
        EXPECT_EQ(await(service->resolveAppleMusicMatch(c.title, c.artist)), std::nullopt);
        EXPECT_TRUE(lines().contains(QStringLiteral("apple music match was another song country=GB")));
    }
}

TEST_F(MusicLibraryServiceTest, AppleMusicMatchSendsTheWholeTermEncoded)
{
    server.on(QStringLiteral("/search"),
              LoopbackHttpServer::Reply{.body = R"({"results":[{"trackViewUrl":"https://music/1","trackId":42,)"
                                                R"("trackName":"The Boxer","artistName":"Simon & Garfunkel"}]})"});
    const auto match = await(service->resolveAppleMusicMatch(QStringLiteral("The Boxer"), QStringLiteral("Simon & Garfunkel")));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->trackViewURL, u"https://music/1");
    EXPECT_EQ(match->trackID, 42);
    ASSERT_EQ(server.requests().size(), 1);
    // The artist comes before the title. The ampersand must be sent as %26, since a bare one would
    // end the term and start another parameter.
    EXPECT_EQ(server.requests()[0].target,
              "/search?term=Simon%20%26%20Garfunkel%20The%20Boxer&media=music&entity=song&limit=1&country=GB");
    EXPECT_TRUE(lines().contains(QStringLiteral("apple music match resolved country=GB")));

    // A result without trackViewUrl is no match, even though it has the address of an album.
    server.on(QStringLiteral("/search"), LoopbackHttpServer::Reply{.body = R"({"results":[{"collectionViewUrl":"x"}]})"});
    EXPECT_EQ(await(service->resolveAppleMusicMatch(QStringLiteral("a+b=c"), std::nullopt)),
              std::nullopt);
    // A bare plus in a query is commonly read as a space, so it must go out as %2B; the equals
    // sign becomes %3D.
    EXPECT_EQ(server.requests().last().target, "/search?term=a%2Bb%3Dc&media=music&entity=song&limit=1&country=GB");
    EXPECT_TRUE(lines().contains(QStringLiteral("apple music match had no track url (album-only result) country=GB")));
}

} // namespace
} // namespace larkspin::test
