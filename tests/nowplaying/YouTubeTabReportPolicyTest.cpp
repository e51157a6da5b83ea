/*
 * Checks what the report policy decides when a YouTube tab reports its state, using plain values
 * and a fixed time in place of a live tab and clock. Each table row starts from one base report
 * and one base display, and a tweak changes only what that row is about. The report then goes
 * through the live or polled step and, if that step asks for it, through the resolution, which
 * sees the display and memory the first step left. Effects from both steps become lines of text
 * compared in order, while each step's write is compared on the fields the row names.
 */
#include "nowplaying/YouTubeTabReportPolicy.h"

#include <gtest/gtest.h>

#include <functional>

using namespace larkspin;
namespace Report = YouTubeTabReportPolicy;
using How = Report::How;
using Kind = Report::Effect::Kind;

// Named: the unit build shares one translation unit among test files.
namespace tab_report {

// Ages are built by subtracting from this fixed time, so a limit can be tested to the millisecond,
// as with 44'999 against 45'000.
constexpr qint64 kNow = 1'700'000'000'000;

// Repeats the letter to the eleven characters of a YouTube video ID, so video('a') is
// "aaaaaaaaaaa" and different letters give different videos.
QString video(char letter)
{
    return QString(11, QChar(letter));
}

QString watch(char letter)
{
    return QStringLiteral("https://www.youtube.com/watch?v=") + video(letter);
}

// Expected writes are compared with this address character by character, so it has to keep the
// exact form the policy produces.
QString thumbnail(char letter)
{
    return QStringLiteral("https://i.ytimg.com/vi/%1/hqdefault.jpg").arg(video(letter));
}

// The tab plays video `letter`, "Band A - Song A" by default.
YouTubeTabState page(char letter, bool playing, double position)
{
    YouTubeTabState s;
    s.uuid = QStringLiteral("tab-1");
    s.url = watch(letter);
    s.videoID = video(letter);
    s.title = QStringLiteral("Band A - Song A");
    s.channel = QStringLiteral("Band A");
    s.duration = 200;
    s.currentTime = position;
    s.playing = playing;
    s.readyState = 4;
    s.seq = 7;
    // The report is as new as the test's clock; rows for a stale report say so through the source
    // word, not through this time.
    s.updatedAtMs = kNow;
    s.eventReason = playing ? QStringLiteral("play") : QStringLiteral("pause");
    return s;
}

// The display shows video a's song, resolved a second ago.
Report::Facts showingA()
{
    // The addresses, the refreshURL and the remembered ID all name video a, so page('a') reports
    // the track on display and page('b') a different one. A row that wants another starting point
    // overrides single fields.
    Report::Facts f;
    f.shows.track = QStringLiteral("Song A");
    f.shows.artist = QStringLiteral("Band A");
    f.shows.state = QStringLiteral("playing");
    f.shows.url = watch('a');
    f.shows.ytTabURL = watch('a');
    f.shows.artURL = thumbnail('a');
    f.shows.refreshURL = QStringLiteral("yt:") + video('a');
    f.shows.position = 10;
    f.shows.duration = 200;
    f.shows.updated = kNow - 1000;
    f.memory.lastVideoID = video('a');
    f.status = YouTubeModeStatus::ok;
    f.nowMs = kNow;
    return f;
}

// Prints only the fields listed for each kind, so a difference in any other field of an effect
// goes unnoticed by the rows.
QString text(const Report::Effect& e)
{
    switch (e.kind) {
    case Kind::status:
        return QStringLiteral("status ") + toString(e.status);
    case Kind::adPlaying:
        return QStringLiteral("ad ") + (e.flag ? u'1' : u'0');
    case Kind::observeRepeat:
        return QStringLiteral("repeat");
    case Kind::recordURL:
        return QStringLiteral("record ") + e.text;
    case Kind::log:
        return QStringLiteral("log ") + e.text;
    case Kind::logPoll:
        return QStringLiteral("poll ") + e.text;
    case Kind::forgetArtwork:
        return QStringLiteral("forget");
    case Kind::cover:
        return QStringLiteral("cover %1 %2").arg(e.text, e.flag ? QStringLiteral("playing") : QStringLiteral("paused"));
    }
    // Reached only by a kind without a case above; it would show up as an empty line in the
    // compared text.
    return {};
}

// One report through both steps, as the resolver carries it: the report's
// write lands, then the resolution sees it.
struct Outcome {
    Report::Taken taken;
    // Empty when the first step asked for no resolution.
    std::optional<Report::Resolved> resolved;
    QStringList effects; // both steps'
};

// The source "live" selects the live step; any other word is handed to the polled step as it is.
// Both steps get an unchanged transition, so no row covers a change of display mode. The caller's
// facts stay untouched, because the second step works on a copy.
Outcome run(const YouTubeTabState& report, const QString& source, const Report::Facts& facts,
        const Report::ArtworkFacts& artwork)
{
    Outcome r;
    r.taken = source == QLatin1String("live") ? Report::live(report, YouTubeDisplayPolicy::Transition::unchanged, facts)
                                              : Report::polled(report, source, facts);
    for (const Report::Effect& e : r.taken.effects) {
        r.effects << text(e);
    }
    if (r.taken.resolution) {
        Report::Facts after = facts;
        // Memory always carries over, even when the first step wrote nothing, so the resolution
        // knows what the report has already recorded.
        after.memory = r.taken.memory;
        // A write of How::nothing leaves the display alone, so the resolution must still see the
        // state from the facts instead of that write's state.
        if (r.taken.write.how != How::nothing) {
            after.shows = r.taken.write.state;
        }
        r.resolved = Report::resolved(*r.taken.resolution, artwork, YouTubeDisplayPolicy::Transition::unchanged, after);
        for (const Report::Effect& e : r.resolved->effects) {
            r.effects << text(e);
        }
    }
    return r;
}

// What a row expects of one write. A plain {} expects no write at all, and the optional fields
// left unset are not compared, which lets a row name only what matters to it.
struct Shown {
    How how = How::nothing;
    const char* track = nullptr; // unchecked when null
    const char* state = nullptr;
    QString art = {};            // unchecked when empty
    std::optional<bool> loading = std::nullopt;
    std::optional<double> position = std::nullopt;
};

void expectShown(const Report::Write& w, const Shown& s, const char* which)
{
    // Compared as integers, so a failure prints the two values as numbers.
    EXPECT_EQ(static_cast<int>(w.how), static_cast<int>(s.how)) << which;
    // Without a write there is no state to compare; if one was expected, the check above has
    // already failed.
    if (w.how == How::nothing) {
        return;
    }
    if (s.track) {
        EXPECT_EQ(w.state.track.toStdString(), s.track) << which;
    }
    if (s.state) {
        EXPECT_EQ(w.state.state.toStdString(), s.state) << which;
    }
    if (!s.art.isEmpty()) {
        EXPECT_EQ(w.state.artURL.toStdString(), s.art.toStdString()) << which;
    }
    if (s.loading) {
        EXPECT_EQ(w.state.metaLoading, *s.loading) << which;
    }
    if (s.position) {
        EXPECT_DOUBLE_EQ(w.state.position, *s.position) << which;
    }
}

TEST(YouTubeTabReportPolicy, EachReportWritesOnceAndTheResolutionOnceAfterIt)
{
    using Tweak = std::function<void(YouTubeTabState&, Report::Facts&, Report::ArtworkFacts&)>;
    // A search results page with no video ID; the argument is the age of what is on display. At
    // 44'999 ms nothing happens, and at 45'000 ms the display is paused, so the limit itself
    // already counts as expired.
    const auto noVideoPage = [](qint64 shownAgeMs) -> Tweak {
        return [shownAgeMs](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts&) {
            r.url = QStringLiteral("https://www.youtube.com/results?search_query=song");
            r.videoID.reset();
            f.shows.updated = kNow - shownAgeMs;
        };
    };
    // Keeps video a but changes its title, with a last refresh of the same video the given time
    // ago. At 2000 ms the live report is still held back from a resolution, and at 2001 ms it gets
    // one.
    const auto newTitleAfter = [](qint64 sinceRefreshMs) -> Tweak {
        return [sinceRefreshMs](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts&) {
            r.title = QStringLiteral("Band A - Other Song");
            f.memory.liveRefreshSignature = QStringLiteral("yt:") + video('a');
            f.memory.liveRefreshAtMs = kNow - sinceRefreshMs;
        };
    };
    // Replaces the base report with video b and turns on the catalogue's artwork. The three rows
    // cover a cached match, a lookup still running, where the thumbnail stays marked as loading,
    // and a finished lookup without a match. In all three the polled step's write still names Song
    // A with b's thumbnail, and only the resolution publishes the new title.
    const auto apple = [](std::optional<ArtworkResult> cached, bool settled) -> Tweak {
        return [cached, settled](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts& a) {
            r = page('b', true, 1);
            r.title = QStringLiteral("Some Band - Night Song");
            r.channel = QStringLiteral("Some Band");
            f.appleArtwork = true;
            a = {cached, settled};
        };
    };
    // Only artworkURL is compared, in the final write; no row checks appleURL.
    ArtworkResult match;
    match.artworkURL = QStringLiteral("https://is1-ssl.mzstatic.com/image/b.jpg");
    match.appleURL = QStringLiteral("https://music.apple.com/song/2");

    struct Case {
        const char* name;
        const char* source; // "live", or the poll's word
        Tweak tweak;
        // Both steps' effects in one list, in order; it does not tell which step an effect came
        // from.
        QStringList effects;
        Shown write;
        Shown final;
    };
    const Case cases[] = {
        {"another video with a meaningful title shows its address, thumbnail and title at once",
         "live",
         [](YouTubeTabState& r, Report::Facts&, Report::ArtworkFacts&) {
             r = page('b', true, 0.5);
             r.title = QStringLiteral("Some Band - Night Song");
             r.channel = QStringLiteral("Some Band");
         },
         {"status ok", "ad 0", "repeat", "log youtube metadata changed track=\"Night Song\" artist=\"Some Band\"",
          "status ok", "ad 0", "repeat", "forget", "poll youtube[bridge-live]: playing Night Song \u2014 Some Band"},
         {How::showInPlace, "Night Song", "playing", thumbnail('b'), false, 0.5},
         {How::publish, "Night Song", "playing", thumbnail('b'), false, 0.5}},
        {"another video without a meaningful title loads",
         "live",
         [](YouTubeTabState& r, Report::Facts&, Report::ArtworkFacts&) {
             // With no channel and only the site's name as title, the first write says
             // "Loading..." and the resolution then publishes "YouTube" with an empty artist,
             // which is why the poll line ends right after the dash.
             r = page('b', true, 0.5);
             r.title = QStringLiteral("YouTube");
             r.channel.reset();
         },
         {"status ok", "ad 0", "repeat", "status ok", "ad 0", "repeat", "forget",
          "poll youtube[bridge-live]: playing YouTube \u2014 "},
         {How::showInPlace, "Loading...", "playing", thumbnail('b'), true},
         {How::publish, "YouTube", "playing", thumbnail('b'), false}},
        {"the track on display moves only its position and play state",
         "live",
         [](YouTubeTabState& r, Report::Facts&, Report::ArtworkFacts&) { r = page('a', false, 30); },
         {"status ok", "ad 0", "repeat"},
         {How::showInPlace, "Song A", "paused", thumbnail('a'), false, 30},
         {}},
        {"a polled report of the track just published moves only its position",
         "bridge",
         [](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts& a) {
             // Runs a first report at 10.0 to obtain the memory left by a publication, then
             // reports 10.3 for the same track. The first run has to reach a resolution, since its
             // memory is taken from there.
             const Outcome before = run(page('a', true, 10.0), QStringLiteral("bridge"), f, a);
             f.memory = before.resolved->memory;
             r = page('a', true, 10.3);
         },
         {"status ok", "ad 0", "repeat"},
         {},
         {How::positionOnly, "Song A", "playing", thumbnail('a'), false, 10.3}},
        {"a new title of the video on display is logged, and resolved before it shows",
         "live",
         newTitleAfter(2001),
         {"status ok", "ad 0", "repeat", "log youtube metadata changed track=\"Other Song\" artist=\"Band A\"",
          "status ok", "ad 0", "repeat", "poll youtube[bridge-live]: playing Other Song \u2014 Band A"},
         {How::showInPlace, "Song A", "playing"},
         {How::publish, "Other Song", "playing"}},
        {"within 2 s of the track's last resolution a live report only shows",
         "live",
         newTitleAfter(2000),
         {"status ok", "ad 0", "repeat", "log youtube metadata changed track=\"Other Song\" artist=\"Band A\""},
         {How::showInPlace, "Song A", "playing"},
         {}},
        {"an ad keeps the song and covers it",
         "live",
         [](YouTubeTabState& r, Report::Facts&, Report::ArtworkFacts&) {
             // The advertiser's title must not appear in any effect or write; the song stays and
             // only the cover effect is added.
             r.isAdPlaying = true;
             r.title = QStringLiteral("An advertiser");
         },
         {"status ok", "ad 1", "repeat", "cover live playing"},
         {},
         {}},
        {"the home page's preview plays under the song on display",
         "live",
         [](YouTubeTabState& r, Report::Facts&, Report::ArtworkFacts&) {
             // Unlike the search page, the bare home address with a playing report yields a cover
             // effect, and the song's status is not touched.
             r.url = QStringLiteral("https://www.youtube.com/");
             r.videoID.reset();
         },
         {"ad 0", "cover home-feed-preview playing"},
         {},
         {}},
        {"a page without a video keeps the last one shown for 45 s", "bridge", noVideoPage(44'999), {}, {}, {}},
        {"a page without a video after 45 s pauses the display",
         "bridge",
         noVideoPage(45'000),
         {"ad 0", "status noVideo", "poll youtube[bridge]: no video on this page; nothing playing"},
         {How::showInPlace, "Song A", "paused"},
         {}},
        {"a stale report's playing flag is not believed",
         "bridge-stale",
         [](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts&) {
             // The base report says playing while the display is paused, so the published "paused"
             // shows that the display's state won.
             f.shows.state = QStringLiteral("paused");
             r.title = QStringLiteral("Band A - Other Song");
         },
         {"status ok", "ad 0", "repeat", "poll youtube[bridge-stale]: paused Other Song \u2014 Band A"},
         {},
         {How::publish, "Other Song", "paused"}},
        {"a fresh report's playing flag is",
         "bridge",
         [](YouTubeTabState& r, Report::Facts& f, Report::ArtworkFacts&) {
             // Same setup as the stale row apart from the source word, so that word alone accounts
             // for the different play state.
             f.shows.state = QStringLiteral("paused");
             r.title = QStringLiteral("Band A - Other Song");
         },
         {"status ok", "ad 0", "repeat", "poll youtube[bridge]: playing Other Song \u2014 Band A"},
         {},
         {How::publish, "Other Song", "playing"}},
        {"the catalogue's cached match replaces the thumbnail, settled",
         "bridge",
         apple(match, true),
         {"status ok", "ad 0", "repeat", "forget", "poll youtube[bridge]: playing Night Song \u2014 Some Band"},
         {How::showInPlace, "Song A", "playing", thumbnail('b')},
         {How::publish, "Night Song", "playing", match.artworkURL, false}},
        {"a catalogue lookup under way keeps the thumbnail loading",
         "bridge",
         apple(std::nullopt, false),
         {"status ok", "ad 0", "repeat", "forget", "poll youtube[bridge]: playing Night Song \u2014 Some Band"},
         {How::showInPlace, "Song A", "playing", thumbnail('b')},
         {How::publish, "Night Song", "playing", thumbnail('b'), true}},
        {"a catalogue lookup that found nothing settles on the thumbnail",
         "bridge",
         apple(std::nullopt, true),
         {"status ok", "ad 0", "repeat", "forget", "poll youtube[bridge]: playing Night Song \u2014 Some Band"},
         {How::showInPlace, "Song A", "playing", thumbnail('b')},
         {How::publish, "Night Song", "playing", thumbnail('b'), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each row, so one tweak cannot leak into the next. The position 10.2 lies
        // close to the 10 on display.
        YouTubeTabState report = page('a', true, 10.2);
        Report::Facts facts = showingA();
        Report::ArtworkFacts artwork;
        c.tweak(report, facts, artwork);
        const Outcome r = run(report, QString::fromLatin1(c.source), facts, artwork);
        // Joining the lists makes order, number and wording of the effects all count, and a
        // failure shows both sequences whole.
        EXPECT_EQ(r.effects.join(u'\n').toStdString(), c.effects.join(u'\n').toStdString());
        expectShown(r.taken.write, c.write, "the report's write");
        // A resolution that did not happen is checked as a default Write, which relies on its how
        // being How::nothing. An empty final therefore accepts both no resolution and one that
        // writes nothing.
        expectShown(r.resolved ? r.resolved->write : Report::Write{}, c.final, "the resolution's write");
    }
}

} // namespace tab_report
