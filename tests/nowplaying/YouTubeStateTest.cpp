/*
 * Runs the now-playing service and its YouTube driver against a fake tab and a clock moved by
 * hand, and checks what reaches the display, the tab, the log and the cache file. A test usually
 * prepares settings, calls startOn to open a tab and start the service, then scripts the tab's
 * answers or publishes reports and moves time with advance or run. It reads the outcome from the
 * displayed state and the driver, and from three records kept along the way: the states published,
 * the commands sent and the lines logged. Whatever shapes the start must be set before it.
 */
#include "nowplaying/PlayerStateFile.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace larkspin;
using namespace std::chrono_literals;
using test::FakeYouTubeBridge;
using Reaction = FakeYouTubeBridge::Reaction;
using Name = YouTubeBridgeCommandName;

namespace {

QString watch(char letter)
{
    return FakeYouTubeBridge::watchURL(QString(11, QChar(letter)));
}

QString thumbnail(char letter)
{
    return QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg").arg(QString(11, QChar(letter)));
}

class YouTubeState : public test::CoordinatorFixture {
protected:
    // How many repeat-mode commands the tab has been sent.
    int repeatSends() const
    {
        int n = 0;
        for (const auto& sent : youtubeTab.sent()) {
            n += sent.name == Name::setRepeatMode ? 1 : 0;
        }
        return n;
    }

    void startOn(char letter, bool playing)
    {
        youtubeTab.openTab(watch(letter), playing);
        start(PlaybackSource::youtube);
        startedAtMs = manual.nowMs();
        advance(100ms);
    }

    // Time moves in steps of 50 ms, so work that one timer starts can set the next before the
    // clock has gone past it. A total that is no multiple is rounded up: 120 ms would run for 150.
    void run(Clock::Duration total)
    {
        for (Clock::Duration done{0}; done < total; done += 50ms) {
            advance(50ms);
        }
    }

    // A report of the page as a test script writes it, numbered after
    // everything the tab sent so far.
    YouTubeTabState page(char letter, bool playing, double position = 10)
    {
        YouTubeTabState s;
        s.uuid = QStringLiteral("tab-1");
        s.url = watch(letter);
        s.videoID = QString(11, QChar(letter));
        s.title = QStringLiteral("Video ") + *s.videoID;
        s.duration = 200;
        s.currentTime = position;
        s.playing = playing;
        s.readyState = 4;
        // The counter starts at 1000 and grows with each page. A number below the stream's last
        // one would be dropped as stale unless its time were clearly later.
        s.seq = ++seq;
        s.updatedAtMs = manual.nowMs();
        // The reason follows the play state because a pause reason is believed at once, whereas a
        // paused heartbeat would first be held for 0.45 s while the display plays.
        s.eventReason = playing ? QStringLiteral("play") : QStringLiteral("pause");
        return s;
    }

    // Takes the address, id, number and time from an ordinary page and lays an ad over them: an
    // advertiser's title, 15 s long, at 3 s, playing. The right-hand side is built completely
    // before it is assigned, so reading s inside it still gives the page's values.
    YouTubeTabState adOn(char letter, YouTubeAdSkip skip, std::optional<double> skipIn)
    {
        YouTubeTabState s = page(letter, true, 3);
        s = YouTubeTabState(s.uuid, s.url, s.videoID, QStringLiteral("An advertiser"), std::nullopt, 15, 3, true,
                            true, skip, skipIn, 4, 1, false, 1, std::nullopt, false, false, false,
                            QStringLiteral("timeupdate"), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                            s.seq, s.updatedAtMs, std::nullopt, std::nullopt);
        return s;
    }

    QStringList linesOf(const char* category) const
    {
        QStringList out;
        for (const Line& line : lines) {
            if (line.category == QLatin1String(category)) {
                out << line.message;
            }
        }
        return out;
    }

    // The thumbnail is the artwork: no catalogue lookups.
    void settingsYouTubeArtwork()
    {
        makeSettings(PlaybackSource::youtube);
        settings->setArtworkSource(ArtworkSource::youtube);
    }

    // The tab's last word comes `reportAtMs` after the start; the heartbeat's
    // third tick (15 s) then finds it that much younger than 15 s.
    void silentFrom(int reportAtMs)
    {
        settingsYouTubeArtwork();
        youtubeTab.openTab(watch('a'), true);
        start(PlaybackSource::youtube);
        advance(std::chrono::milliseconds(reportAtMs));
        youtubeTab.report();
        // From here on requests go unanswered. An answer would be a new report and start the
        // silence over.
        youtubeTab.setStateRequestAnswer(std::nullopt);
        // With 3'000 the report is 11'999 ms old when the display is checked and the counts are
        // taken, and 12'000 ms old at the tick one millisecond later; with 2'999 it is 12'001
        // there. Taking the counts just before the tick leaves earlier polls out of them.
        advance(std::chrono::milliseconds(15'000 - reportAtMs - 1));
        ASSERT_EQ(service->displayState().state, QStringLiteral("playing"));
        requestsBeforeTick = youtubeTab.stateRequests();
        publishedBeforeTick = published.size();
        advance(1ms);
    }

    // Searches the publishes since the tick's baseline rather than the present display, because a
    // poll at about the same time may already have shown the tab's old playing report again.
    bool pausedAtTick() const
    {
        return std::any_of(published.begin() + static_cast<std::ptrdiff_t>(publishedBeforeTick), published.end(),
                           [](const PlayerState& p) { return p.state == QLatin1String("paused"); });
    }

    // A catalogue that answers `answer` after half a second.
    void catalogueAnswers(std::optional<ArtworkResult> answer)
    {
        resolveArtwork = [this, answer](QString, std::optional<QString>, QString,
                                        bool) -> QCoro::Task<std::optional<ArtworkResult>> {
            ++lookups;
            co_await manual.sleep(500ms, {});
            co_return answer;
        };
        youtubeTab.setStateRequestAnswer(std::nullopt);
        // The catalogue is in place before the start, and this helper returns 200 ms after it,
        // while the first lookup is still in its half second. Callers can therefore look at the
        // loading state or change the video before the answer arrives.
        startOn('a', true);
        advance(100ms);
    }

    // The title equals the one the fake page shows for video a, which makes it the likely match; a
    // test that wants a poor match changes only that title.
    static ArtworkResult matchOfA()
    {
        ArtworkResult match;
        match.title = QStringLiteral("Video aaaaaaaaaaa");
        match.artworkURL = QStringLiteral("https://is1-ssl.mzstatic.com/image/a.jpg");
        match.appleURL = QStringLiteral("https://music.apple.com/song/1");
        return match;
    }

    // Later reports of the same track neither look it up again nor bring
    // the loading look back.
    void expectSettled(const QString& art, int expectedLookups)
    {
        youtubeTab.publish(page('a', true, 12));
        // Three seconds take in another poll as well as the new report, so a lookup repeated by
        // either would raise the count.
        run(3s);
        EXPECT_FALSE(service->displayState().metaLoading);
        EXPECT_EQ(service->displayState().artURL, art);
        EXPECT_EQ(lookups, expectedLookups);
    }

    qint64 seq = 1000;
    qint64 startedAtMs = 0;
    int requestsBeforeTick = 0;
    std::size_t publishedBeforeTick = 0;
    int lookups = 0;
};

} // namespace

TEST_F(YouTubeState, AnotherVideoShowsItsAddressThumbnailAndTitleAtOnceAndIsSavedOnceResolved)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    ASSERT_EQ(service->displayState().url, watch('a'));
    EXPECT_EQ(service->displayState().artURL, thumbnail('a'));
    EXPECT_FALSE(service->displayState().metaLoading);

    // The title carries the channel's name in front, so the display must show the split result,
    // Night Song by Some Band, and not the raw title.
    YouTubeTabState next = page('b', true, 0.5);
    next.title = QStringLiteral("Some Band - Night Song");
    next.channel = QStringLiteral("Some Band");
    youtubeTab.publish(next);
    // Shown at once, before any coalescing window.
    EXPECT_EQ(service->displayState().url, watch('b'));
    EXPECT_EQ(service->displayState().artURL, thumbnail('b'));
    EXPECT_EQ(service->displayState().track, QStringLiteral("Night Song"));
    EXPECT_EQ(service->displayState().artist, QStringLiteral("Some Band"));
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));

    advance(100ms);
    const PlayerState& shown = service->displayState();
    EXPECT_EQ(shown.refreshURL, QStringLiteral("yt:bbbbbbbbbbb"));
    EXPECT_FALSE(shown.pending);
    EXPECT_FALSE(shown.metaLoading);
    // The cache file is written apart from the display; reading it without this wait could find it
    // unfinished or absent.
    service->waitForStateFiles();
    QFile cache(supportFile(QLatin1String(YouTubeDriver::cacheFileName)));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const std::optional<PlayerState> saved = PlayerStateFile::decode(cache.readAll());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->url, watch('b'));
    EXPECT_EQ(saved->track, QStringLiteral("Night Song"));
}

TEST_F(YouTubeState, ASteadyStreamPublishesAtMostOncePerHalfSecondOfPositionBeyondItsLiveSteps)
{
    settingsYouTubeArtwork();
    youtubeTab.setStateRequestAnswer(std::nullopt);
    startOn('a', true);
    run(1s);
    published.clear();
    // Four reports a second for four seconds, the position running with the
    // clock: each moves the shown position at once, and the resolution adds
    // at most one coalesced publish per half-second step (eight).
    double position = 20.0;
    for (int i = 0; i < 16; ++i) {
        youtubeTab.publish(page('a', true, position));
        position += 0.25;
        advance(250ms);
    }
    // Sixteen reports give sixteen immediate steps. They cover 16 × 0.25 = 4 s, hence eight
    // half-second steps, and one publish is left as slack. The position compared below has run on
    // to 24.0 while the last report said 23.75, which the tolerance of 0.6 allows for.
    EXPECT_LE(published.size(), 16u + 8u + 1u);
    EXPECT_NEAR(service->displayState().position, position, 0.6);
}

TEST_F(YouTubeState, ThePollShowsAReportByItsAgeAndHoldsARecentPlayingDisplayThroughALossOfContact)
{
    settingsYouTubeArtwork();
    youtubeTab.setStateRequestAnswer(std::nullopt);
    startOn('a', true);
    struct Case {
        qint64 age;
        int requests; // asked for by the poll
    };
    // These ages sit on both sides of the poll's limits: up to 8'000 ms the report is used without
    // a request, from 8'001 ms it is used and the tab is asked as well, and 44'999 ms is the last
    // usable millisecond while playing.
    const Case cases[] = {{8'000, 0}, {8'001, 1}, {14'999, 1}, {15'000, 1}, {44'999, 1}};
    for (const Case& c : cases) {
        youtubeTab.ageLastReport(c.age);
        const int before = youtubeTab.stateRequests();
        // Polling by hand keeps the age exactly on its limit; waiting for the timed poll would add
        // to it.
        auto poll = youtubeDriver->poll();
        settle();
        EXPECT_EQ(youtubeTab.stateRequests() - before, c.requests) << c.age;
        EXPECT_EQ(service->displayState().url, watch('a'));
    }

    // 45 s old and playing: not shown; a playing display within 6 s of the
    // tab's last "playing" is held, the status says the tab is missing.
    youtubeTab.ageLastReport(45'000);
    auto held = youtubeDriver->poll();
    settle();
    EXPECT_EQ(service->displayState().state, QStringLiteral("playing"));
    EXPECT_EQ(youtubeDriver->status(), YouTubeModeStatus::noTab);

    // A paused page that says nothing new is held for three minutes.
    youtubeTab.publish(page('a', false, 50));
    advance(100ms);
    youtubeTab.ageLastReport(179'999);
    auto hold = youtubeDriver->poll();
    settle();
    EXPECT_EQ(service->displayState().state, QStringLiteral("paused"));
    EXPECT_EQ(youtubeDriver->status(), YouTubeModeStatus::ok);
}

// The polls in between show the tab's last report again (up to 15 s old it
// still counts as playing), so what the heartbeat did is read from what it
// published and logged at its tick.
TEST_F(YouTubeState, ATabSilentFor12000msIsOnlyAskedAgain)
{
    // Exactly 12'000 ms is not beyond the limit, so the tick brings a request but no pause.
    silentFrom(3'000);
    EXPECT_GE(youtubeTab.stateRequests() - requestsBeforeTick, 1);
    EXPECT_FALSE(pausedAtTick());
    EXPECT_FALSE(linesOf("youtube").join(QLatin1Char('\n')).contains(QStringLiteral("UI resynced to paused")));
}

TEST_F(YouTubeState, ATabSilentFor12001msTurnsThePlayingDisplayToPausedAndSaysTheTabSleeps)
{
    // A last report one millisecond earlier makes the silence 12'001 ms, over the limit: the tick
    // now both asks and pauses.
    silentFrom(2'999);
    EXPECT_GE(youtubeTab.stateRequests() - requestsBeforeTick, 1);
    EXPECT_TRUE(pausedAtTick());
    EXPECT_TRUE(linesOf("youtube").contains(
        QStringLiteral("youtube tab silent while connected; UI resynced to paused (state age 12001ms)")));
}

TEST_F(YouTubeState, AnAdKeepsTheSongOnDisplayCountsItsSkipDownAndOffersTheTabOnlyOnceSkipIsThere)
{
    settingsYouTubeArtwork();
    youtubeTab.setStateRequestAnswer(std::nullopt);
    startOn('a', true);
    run(1s);
    const QString song = service->displayState().track;
    ASSERT_EQ(song, QStringLiteral("Video aaaaaaaaaaa"));

    youtubeTab.publish(adOn('a', YouTubeAdSkip::none, std::nullopt));
    advance(100ms);
    EXPECT_TRUE(youtubeDriver->isAdPlaying());
    EXPECT_EQ(youtubeDriver->adLength(), 15);
    EXPECT_EQ(youtubeDriver->adSkip(), YouTubeAdSkip::none);
    // The ad's title must not replace the song's, but its 15 s length and position of 3 do show,
    // so the display mixes the song held from before with the ad's own report.
    EXPECT_EQ(service->displayState().track, song) << "the held song";
    EXPECT_EQ(service->displayState().duration, 15) << "with the ad's progress";
    EXPECT_EQ(service->displayState().position, 3);
    youtubeDriver->showTabForSkip();
    EXPECT_EQ(youtubeTab.tabShows(), 0);
    EXPECT_TRUE(linesOf("youtube").contains(
        QStringLiteral("Open YouTube on the ad cover ignored: YouTube is not showing its Skip")));

    // Counted from this first 5, the 4 arrives after 400 ms and is held back, the 3 after 1'100 ms
    // and is shown. The number 4 is passed over.
    youtubeTab.publish(adOn('a', YouTubeAdSkip::countdown, 5));
    advance(400ms);
    youtubeTab.publish(adOn('a', YouTubeAdSkip::countdown, 4));
    advance(100ms);
    EXPECT_EQ(youtubeDriver->adSkipIn(), 5) << "the count steps at most once a second";
    advance(600ms);
    youtubeTab.publish(adOn('a', YouTubeAdSkip::countdown, 3));
    advance(50ms);
    EXPECT_EQ(youtubeDriver->adSkipIn(), 3);

    youtubeTab.publish(adOn('a', YouTubeAdSkip::available, std::nullopt));
    advance(50ms);
    EXPECT_EQ(youtubeDriver->adSkip(), YouTubeAdSkip::available);
    EXPECT_FALSE(youtubeDriver->adSkipIn());
    youtubeDriver->showTabForSkip();
    EXPECT_EQ(youtubeTab.tabShows(), 1);

    // An ordinary page ends the ad: length and skip return to their empty values and the song's
    // own 200 s come back.
    youtubeTab.publish(page('a', true, 0.5));
    advance(100ms);
    EXPECT_FALSE(youtubeDriver->isAdPlaying());
    EXPECT_EQ(youtubeDriver->adLength(), 0);
    EXPECT_EQ(youtubeDriver->adSkip(), YouTubeAdSkip::none);
    EXPECT_EQ(service->displayState().duration, 200);
}

TEST_F(YouTubeState, TheAdCoverOffersToShowTheTabWhereNoSafariExists)
{
    struct Case {
        const char* label;
        bool safari;
        YouTubeBrowser reportedBy;
        bool showsTab;
    };
    // The offer falls away when Safari exists and its tab reports. Without Safari, the browser
    // named by the report no longer counts, so the third row still offers the tab.
    const Case cases[] = {
        {"Safari on the system, its tab reports", true, YouTubeBrowser::safari, false},
        {"Safari on the system, a Chromium tab reports", true, YouTubeBrowser::chrome, true},
        {"no Safari, whatever the report names", false, YouTubeBrowser::safari, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The old service goes first, and both facts are changed before startOn builds a new one,
        // so each row starts with its own system.
        service.reset();
        youtubeSafariOnSystem = c.safari;
        youtubeTab.setStateBrowser(c.reportedBy);
        startOn('a', true);
        run(1s);
        youtubeTab.publish(adOn('a', YouTubeAdSkip::available, std::nullopt));
        advance(100ms);
        ASSERT_TRUE(youtubeDriver->isAdPlaying());
        EXPECT_EQ(youtubeDriver->adShowsTab(), c.showsTab);
    }
}

TEST_F(YouTubeState, AClosedChromiumTabKeepsTheSongIdleAndSaysTheTabIsMissing)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    run(1s);
    youtubeTab.closeTab();
    emit notifications.chromeTabClosed();
    advance(100ms);
    // Status and display part here: the tab is missing, yet title and thumbnail stay while the
    // play state falls to idle.
    EXPECT_EQ(youtubeDriver->status(), YouTubeModeStatus::noTab);
    EXPECT_EQ(service->displayState().state, QStringLiteral("idle"));
    EXPECT_EQ(service->displayState().track, QStringLiteral("Video aaaaaaaaaaa"));
    EXPECT_EQ(service->displayState().artURL, thumbnail('a'));
    const std::optional<StatusDisplay> status = service->statusDisplay();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->primary, QStringLiteral("YouTube isn't connected"));

    // Without the extension ever seen, Chromium's own lines say what to add.
    chromeFacts.seen = false;
    youtubeTab.setChromeConnected(false);
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Add Larkspin Companion to Chromium"));
}

// Where Safari is not on the system the lines name the Chromium browser and
// its extension, even while the bridge would still follow Safari (a stored
// choice of Safari, no Chromium extension seen yet).
TEST_F(YouTubeState, WithoutSafariTheStatusLinesAndCommandErrorsNameTheChromiumBrowser)
{
    // The lines in before are what the panel says while the bridge has not started; asleep is the
    // first line after a command came back as unresponsive. Both must name the browser the user
    // has, so the two rows without Safari speak of Chromium.
    struct Case {
        const char* label;
        bool safari;
        bool seen;
        StatusDisplay before;
        QString asleep;
    };
    const auto lines = [](const char* primary, const char* secondary) {
        return StatusDisplay{QString::fromUtf8(primary), QString::fromUtf8(secondary), std::nullopt, false};
    };
    const Case cases[] = {
        {"Safari on the system", true, true, lines("Can't reach your YouTube tab", "Check Safari extension settings"),
         QStringLiteral("YouTube tab is asleep. Click the tab in Safari once.")},
        {"no Safari, the extension seen", false, true,
         lines("Can't reach your YouTube tab", "Check Larkspin Companion in Chromium"),
         QStringLiteral("The YouTube tab in Chromium isn't answering. Click it once.")},
        {"no Safari, nothing seen", false, false, lines("Add Larkspin Companion to Chromium", "Then play the song again"),
         QStringLiteral("The YouTube tab in Chromium isn't answering. Click it once.")},
    };
    // Past the first run, where the lines wait for the user's choice.
    makeSettings(PlaybackSource::youtube);
    settings->setSetupCompleted(true);
    youtubeTab.setSafariStandsDown(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        service.reset();
        youtubeSafariOnSystem = c.safari;
        chromeFacts.seen = c.seen;
        // Before the bridge runs the status is notConnected.
        youtubeBridgeStarted = false;
        start(PlaybackSource::youtube);
        advance(100ms);
        ASSERT_EQ(youtubeDriver->status(), YouTubeModeStatus::notConnected);
        EXPECT_EQ(service->statusDisplay(), std::optional(c.before));

        service.reset();
        youtubeBridgeStarted = true;
        youtubeTab.setScript([](const auto&) {
            FakeYouTubeBridge::Reaction r;
            r.ok = false;
            r.error = QStringLiteral("tab-unresponsive");
            return r;
        });
        startOn('a', true);
        service->send(PlayerAction::toggle);
        run(1s);
        ASSERT_TRUE(service->statusDisplay());
        EXPECT_EQ(service->statusDisplay()->primary, c.asleep);
    }
}

TEST_F(YouTubeState, WithNoTabThePollsKeepAskingButPublishAndLogOnlyWhatChanged)
{
    startOn('a', true);
    run(1s);
    youtubeTab.closeTab();
    emit notifications.chromeTabClosed();
    run(10s);
    ASSERT_EQ(youtubeDriver->status(), YouTubeModeStatus::noTab);
    // The baseline is taken ten seconds after the closing, when the change to noTab has been
    // published and logged; what follows must add nothing to either.
    const std::size_t publishes = published.size();
    const auto pollLines = [this] {
        return std::count_if(lines.begin(), lines.end(), [](const Line& line) {
            return line.category == QLatin1String("nowplaying") && line.message.startsWith(QLatin1String("youtube: no state"));
        });
    };
    const auto linesBefore = pollLines();
    const int asksBefore = youtubeTab.stateRequests();

    // At one poll every 2.5 s a minute holds 24; asking for twenty leaves room for where the
    // minute begins.
    run(60s);
    // The poll still runs at its interval: a tab opened now must be found.
    EXPECT_GE(youtubeTab.stateRequests() - asksBefore, 20);
    EXPECT_EQ(published.size(), publishes);
    EXPECT_EQ(pollLines(), linesBefore);

    // A tab that comes back is published and logged again.
    youtubeTab.openTab(watch('b'), false);
    run(5s);
    EXPECT_GT(published.size(), publishes);
    EXPECT_EQ(service->displayState().url, watch('b'));
}

TEST_F(YouTubeState, TheStatusLinesAskTheSystemForItsBrowsersAtMostEvery30Seconds)
{
    // Asking walks the application folders and PATH on the main thread:
    // the panel reads the status lines on every refresh.
    chromeFactsFromSystem = true;
    youtubeBrowser = YouTubeBrowser::chrome;
    youtubeTab.setChromeConnected(false);
    startOn('a', true);
    youtubeTab.closeTab();
    emit notifications.chromeTabClosed();
    advance(100ms);
    // Twenty readings at one moment must cost one look at the system. The result is reused 29 s
    // later and renewed after another 1.5 s, 30.5 s in all.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(service->statusDisplay());
    }
    EXPECT_EQ(service->statusDisplay()->primary, QStringLiteral("Add Larkspin Companion to Chromium"));
    EXPECT_EQ(systemBrowserQuestions, 1);
    advance(29'000ms);
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(systemBrowserQuestions, 1);
    advance(1'500ms);
    ASSERT_TRUE(service->statusDisplay());
    EXPECT_EQ(systemBrowserQuestions, 2);
}

TEST_F(YouTubeState, LeavingAPlayingTabPausesItAndComingBackTakesTheTabsRepeatMode)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    run(500ms);
    switchTo(PlaybackSource::localFiles);
    EXPECT_TRUE(youtubeTab.sentNames().contains(QStringLiteral("pause")));
    EXPECT_FALSE(youtubeTab.tabPlaying());

    // Published while another source is selected, so the mode must be taken from the tab's last
    // report when YouTube comes back, without waiting for a poll.
    YouTubeTabState repeating = page('a', false);
    repeating.repeatMode = QStringLiteral("one");
    youtubeTab.publish(repeating);
    switchTo(PlaybackSource::youtube);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
    run(500ms);
    EXPECT_EQ(service->displayState().url, watch('a'));

    // Leaving a paused tab sends nothing.
    const auto sent = youtubeTab.sent().size();
    switchTo(PlaybackSource::localFiles);
    EXPECT_EQ(youtubeTab.sent().size(), sent);
}

TEST_F(YouTubeState, ARepeatChangeShowsAtOnceAndFollowsWhatTheTabFinallyReports)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    run(500ms);

    // A tab that carries the change out: one command, the mode confirmed.
    service->toggleRepeatMode();
    settle();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all) << "shown before the tab answers";
    advance(300ms);
    EXPECT_EQ(repeatSends(), 1);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);
    EXPECT_TRUE(linesOf("youtube").contains(QStringLiteral("youtube repeat attempt observed=all target=all")));

    // The repeat-one key over a tab reporting "all": its hold steps from the
    // tab's mode, and the page ignores it: four attempts, then the tab's mode.
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        FakeYouTubeBridge::Reaction r;
        // The tab answers the repeat command but leaves the page as it is, so the driver has to go
        // by the mode reported, not by the answer.
        r.acts = sent.name != Name::setRepeatMode;
        return r;
    });
    service->setRepeatModeToggling(RepeatModeState::one);
    settle();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
    run(8s);
    // One command from the first change plus four attempts at the second. As the tab reports all
    // and not off, no hold outlives the attempts and its mode is shown.
    EXPECT_EQ(repeatSends(), 1 + 4);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);
    EXPECT_TRUE(linesOf("youtube").contains(QStringLiteral("youtube repeat final target=one final=all")));
}

// The desktop's controls name the mode itself: asking for the mode on show
// sends nothing (where the repeat keys would turn it off), another one is
// carried out like a key's.
TEST_F(YouTubeState, ARepeatModeAskedByNameIsSetOnceAndTheModeOnShowIsKept)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    run(500ms);

    service->requestRepeatMode(RepeatModeState::one);
    settle();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);
    advance(300ms);
    EXPECT_EQ(repeatSends(), 1);

    // With one already on display this request sends nothing, so the count stays at 1.
    service->requestRepeatMode(RepeatModeState::one);
    advance(300ms);
    EXPECT_EQ(repeatSends(), 1);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);

    // A request by name may switch repeat off, which a mere report of off may not.
    service->requestRepeatMode(RepeatModeState::off);
    settle();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::off);
}

TEST_F(YouTubeState, ARepeatModeATabStuckAtOffRefusesStaysOnDisplayFor30Seconds)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        FakeYouTubeBridge::Reaction r;
        r.acts = sent.name != Name::setRepeatMode;
        return r;
    });
    youtubeTab.setPageRepeatMode(QStringLiteral("off"));
    youtubeTab.report();
    run(500ms);
    service->setRepeatModeToggling(RepeatModeState::one);
    run(3s);
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one) << "reports of off do not undo the choice";
    // After eight seconds the attempts are over. The log gives the tab's mode, off, while the
    // display still gives the requested one: the 30 s hold covers the difference.
    run(5s);
    ASSERT_TRUE(linesOf("youtube").contains(QStringLiteral("youtube repeat final target=one final=off")));
    EXPECT_EQ(service->repeatMode(), RepeatModeState::one);

    // Within the window a report of "all" still wins and ends the hold.
    YouTubeTabState all = page('a', true);
    all.repeatMode = QStringLiteral("all");
    youtubeTab.publish(all);
    settle();
    EXPECT_EQ(service->repeatMode(), RepeatModeState::all);
}

TEST_F(YouTubeState, AnUnconfirmedNextEndsSoftlyAfter43SecondsAndAsksAgain)
{
    settingsYouTubeArtwork();
    startOn('a', false);
    // The next command is neither acknowledged nor carried out, so the loading has to end by time.
    // The limit is 4.3 s, which is why the checks stand at 4.2 s and 4.4 s.
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        Reaction r;
        if (sent.name == Name::next) {
            r.acknowledge = false;
            r.acts = false;
        }
        return r;
    });
    service->send(PlayerAction::next);
    run(4200ms);
    EXPECT_TRUE(youtubeDriver->isTrackTransitionLoading());
    EXPECT_TRUE(service->displayState().pending);
    EXPECT_EQ(youtubeDriver->pendingVideoID(), std::nullopt) << "a step names no video";
    run(200ms);
    EXPECT_FALSE(youtubeDriver->isTrackTransitionLoading());
    EXPECT_TRUE(youtubeDriver->trackTransitionSoftTimedOut());
    EXPECT_FALSE(service->displayState().pending);
    EXPECT_TRUE(service->displayState().metaLoading) << "the soft end keeps the loading look";
    EXPECT_TRUE(linesOf("youtube").contains(QStringLiteral("youtube transition soft-timeout reason=timeout-control-next")));

    // The video arriving later still ends it.
    youtubeTab.actOnPage(Name::next);
    // The page has moved on to video b after the time limit. The transition had merely ended
    // softly, so the arrival clears both the timeout and the loading look.
    run(300ms);
    EXPECT_FALSE(youtubeDriver->trackTransitionSoftTimedOut());
    EXPECT_EQ(service->displayState().url, watch('b'));
    EXPECT_FALSE(service->displayState().metaLoading);
}

// The panel names the coming song by the video a change heads for: known
// for an opened address until the tab confirms it.
TEST_F(YouTubeState, APendingVideoIsTheOpenedAddressUntilTheTabConfirmsIt)
{
    startOn('a', true);
    EXPECT_EQ(youtubeDriver->pendingVideoID(), std::nullopt);
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent&) {
        Reaction r;
        r.acts = false;
        return r;
    });
    service->play(watch('b'));
    advance(50ms);
    ASSERT_TRUE(youtubeDriver->isTrackTransitionLoading());
    EXPECT_EQ(youtubeDriver->pendingVideoID(), QString(11, QChar('b')));

    youtubeTab.publish(page('b', true, 0.5));
    advance(50ms);
    EXPECT_FALSE(youtubeDriver->isTrackTransitionLoading());
    EXPECT_EQ(youtubeDriver->pendingVideoID(), std::nullopt);
}

TEST_F(YouTubeState, TheCachedVideoIsWherePreviousStepsBackTo)
{
    PlayerState cached;
    cached.url = watch('c');
    cached.track = QStringLiteral("Cached song");
    // The file has to exist before the start, since the cache is read at launch, and the folder
    // has to exist first because QFile creates files but not folders.
    QDir().mkpath(supportDir());
    QFile file(supportFile(QLatin1String(YouTubeDriver::cacheFileName)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(*PlayerStateFile::encode(cached));
    file.close();

    // The cache loads at launch; the tab connects afterwards, and the poll's
    // report settles its video in the history.
    start(PlaybackSource::youtube);
    youtubeTab.openTab(watch('a'), true);
    run(3s);
    ASSERT_EQ(youtubeDriver->history().urls, (QStringList{watch('c'), watch('a')}));
    // The page ignores prev. When that step goes unconfirmed the driver opens the history's
    // earlier address itself, so openURL with video c must follow as the second command.
    youtubeTab.setScript([](const FakeYouTubeBridge::Sent& sent) {
        Reaction r;
        r.acts = sent.name != Name::prev;
        return r;
    });
    service->send(PlayerAction::prev);
    run(8s);
    ASSERT_EQ(youtubeTab.sentNames().mid(0, 2), (QStringList{QStringLiteral("prev"), QStringLiteral("openURL")}));
    EXPECT_EQ(youtubeTab.sent()[1].params->url, watch('c'));
}

TEST_F(YouTubeState, ASeekReachesTheTabAndItsAnswerMovesThePosition)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    service->seek(42);
    run(200ms);
    ASSERT_FALSE(youtubeTab.sent().empty());
    EXPECT_EQ(youtubeTab.sent().back().name, Name::seekToTime);
    EXPECT_EQ(youtubeTab.sent().back().params->seconds, 42);
    EXPECT_NEAR(service->displayState().position, 42, 0.5);
}

TEST_F(YouTubeState, AResetForgetsTheVideoTheHistoryAndTheCache)
{
    settingsYouTubeArtwork();
    startOn('a', true);
    run(3s);
    ASSERT_FALSE(youtubeDriver->history().urls.isEmpty());
    // Without this, an answer to a request after the reset would bring the video straight back and
    // hide whether the display was emptied.
    youtubeTab.setStateRequestAnswer(std::nullopt);
    emit notifications.resetYouTubeIntegration();
    settle();
    EXPECT_TRUE(youtubeDriver->history().urls.isEmpty());
    EXPECT_EQ(service->displayState().track, QString());
    EXPECT_EQ(service->displayState().url, QString());
    EXPECT_EQ(service->displayState().state, QStringLiteral("idle"));
    EXPECT_GE(youtubeTab.reconnects(), 1);
}

TEST_F(YouTubeState, ALikelyCatalogueMatchReplacesTheThumbnail)
{
    catalogueAnswers(matchOfA());
    EXPECT_TRUE(service->displayState().metaLoading) << "the catalogue's answer is on its way";
    run(2s);
    EXPECT_EQ(service->displayState().artURL, matchOfA().artworkURL);
    EXPECT_EQ(service->displayState().appleURL, matchOfA().appleURL);
    expectSettled(matchOfA().artworkURL, 1);
}

TEST_F(YouTubeState, WithoutAConfidentMatchTheThumbnailStandsSettled)
{
    ArtworkResult other = matchOfA();
    other.title = QStringLiteral("Something else entirely");
    catalogueAnswers(other);
    // Two lookups of half a second each fit into the two seconds, which is why expectSettled is
    // given 2 here and 1 for the good match.
    run(2s);
    EXPECT_EQ(service->displayState().artURL, thumbnail('a'));
    // By title and channel, then by title alone; then never again.
    expectSettled(thumbnail('a'), 2);
}

TEST_F(YouTubeState, AnAnswerForAVideoNoLongerShownIsNotApplied)
{
    catalogueAnswers(matchOfA());
    // Video b arrives while the lookup for a is still waiting. The catalogue gives b the same
    // answer, whose title does not fit, so the thumbnail of b must stand in either case.
    youtubeTab.publish(page('b', true, 0.5));
    run(2s);
    EXPECT_EQ(service->displayState().url, watch('b'));
    EXPECT_EQ(service->displayState().artURL, thumbnail('b'));
}

namespace {

struct HandOffCase {
    const char* name;
    // No value stands for a Music app that gives no answer.
    std::optional<MusicNowPlaying> music;
    bool bridgeReady;
    const char* opened; // after the video's address; null: nothing opened
};

// The song lasts 203 s and the video 200 s, so a cut at the end shows which length was used:
// position 250 becomes 200.
MusicNowPlaying musicPlaying(const char* title, double position, const char* state = "playing")
{
    return MusicNowPlaying{.title = QString::fromUtf8(title), .state = QString::fromUtf8(state),
                           .position = position, .duration = 203};
}

// GoogleTest finds this through the type's namespace and uses it in messages; without it a struct
// like this would be printed as raw bytes.
void PrintTo(const HandOffCase& c, std::ostream* out)
{
    *out << c.name;
}

class YouTubeHandOff : public YouTubeState, public testing::WithParamInterface<HandOffCase> {};

} // namespace

TEST_P(YouTubeHandOff, ComingFromTheMusicAppContinuesItsSongInTheCachedVideoFromItsPosition)
{
    const HandOffCase& c = GetParam();
    musicAppPresent = true;
    musicApp = c.music;
    settingsYouTubeArtwork();
    startOn('a', true);
    run(500ms);
    switchTo(PlaybackSource::music);
    YouTubeBridgeLink::Status status = youtubeTab.status();
    // Readiness is changed only after the switch to Music, so it is the return that meets an
    // unready bridge, not the start.
    status.ready = c.bridgeReady;
    youtubeTab.setStatus(status);
    const int reconnects = youtubeTab.reconnects();
    // Commands sent before this point, such as the pause on leaving YouTube, are kept out of the
    // search below.
    const auto sentBefore = youtubeTab.sent().size();
    switchTo(PlaybackSource::youtube);
    advance(100ms);

    EXPECT_EQ(musicAppPauses, 1) << "the Music app is asked to pause whatever it played";
    QStringList opened;
    for (auto i = sentBefore; i < youtubeTab.sent().size(); ++i) {
        const auto& sent = youtubeTab.sent()[i];
        if (sent.name == Name::openURL && sent.params && sent.params->url) {
            opened << *sent.params->url;
        }
    }
    EXPECT_EQ(opened, c.opened ? QStringList{watch('a') + QString::fromUtf8(c.opened)} : QStringList());
    // The switch itself asks the bridge to reconnect once; the hand-off once
    // more when the bridge is not ready.
    EXPECT_EQ(youtubeTab.reconnects() - reconnects, 1 + (c.opened && !c.bridgeReady ? 1 : 0));
}

// The case names become part of the test names, which may hold only letters, digits and
// underscores, so they are written without spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, YouTubeHandOff,
    testing::Values(HandOffCase{"sameSong", musicPlaying("Video aaaaaaaaaaa", 42.4), true, "&t=42s"},
                    HandOffCase{"notReady", musicPlaying("Video aaaaaaaaaaa", 42.4), false, "&t=42s"},
                    HandOffCase{"pastTheEnd", musicPlaying("Video aaaaaaaaaaa", 250), true, "&t=200s"},
                    HandOffCase{"musicPaused", musicPlaying("Video aaaaaaaaaaa", 42, "paused"), true, nullptr},
                    HandOffCase{"anotherSong", musicPlaying("Another song", 42), true, nullptr},
                    HandOffCase{"noAnswer", std::nullopt, true, nullptr}),
    [](const testing::TestParamInfo<HandOffCase>& info) { return std::string(info.param.name); });

TEST_F(YouTubeState, AHandOffFromTheMusicAppThatAnswersAfterTheUserMovedOnOpensNothing)
{
    musicAppPresent = true;
    musicApp = musicPlaying("Video aaaaaaaaaaa", 42.4);
    // The Music app needs a second to answer, and both switches back and away happen before that.
    // The two seconds of run then let the late answer arrive, so an unwanted pause or opened video
    // would be seen.
    musicAppDelay = 1s;
    settingsYouTubeArtwork();
    startOn('a', true);
    run(500ms);
    switchTo(PlaybackSource::music);
    run(500ms);
    const auto sentBefore = youtubeTab.sent().size();
    switchTo(PlaybackSource::youtube);
    switchTo(PlaybackSource::localFiles);
    run(2s);
    EXPECT_EQ(musicAppPauses, 0) << "not even the pause after the read";
    for (auto i = sentBefore; i < youtubeTab.sent().size(); ++i) {
        EXPECT_NE(youtubeTab.sent()[i].name, Name::openURL);
    }
}
