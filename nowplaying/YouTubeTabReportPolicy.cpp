/*
 * Turns one tab report into plain data for its caller to carry out: ordered effects, at most one
 * write and the updated memory. live and polled both work through a Taking; live writes a quick
 * state and calls resolve only when more than position and play state may have changed, while
 * polled goes to resolve directly. resolve leaves a Resolution only for a video outside an ad, and
 * resolved turns that, with the artwork facts, into a full publish, a position-only write or
 * nothing. The returned memory has to come back in the next report's facts, as smoothing,
 * prediction and repeat limits live there.
 */
#include "nowplaying/YouTubeTabReportPolicy.h"

#include "bridge/YouTubeTabOrderPolicy.h"
#include "core/Normalizer.h"
#include "nowplaying/YouTubeArtworkPolicy.h"
#include "nowplaying/YouTubeURLPolicy.h"
#include "titles/TitleCleaner.h"

namespace larkspin::YouTubeTabReportPolicy {

namespace State = YouTubeStatePolicy;
namespace Order = YouTubeTabOrderPolicy;
namespace Display = YouTubeDisplayPolicy;

namespace {

using Kind = Effect::Kind;

QString word(bool playing)
{
    return playing ? QStringLiteral("playing") : QStringLiteral("paused");
}

// The thumbnail of a video ID that has the form of one; none otherwise.
QString thumbnailOf(const QString& videoID)
{
    return YouTubeURLPolicy::youtubeThumbnailURL(QStringLiteral("https://www.youtube.com/watch?v=") + videoID)
        .value_or(QString());
}

bool blankText(const QString& text)
{
    return text.trimmed().isEmpty();
}

QString extractedVideo(const QString& text)
{
    return Normalizer::extractVideoID(text.trimmed()).value_or(QString()).trimmed();
}

// A heartbeat within the quiet window after a command: not shown.
bool heldBack(const YouTubeTabState& report, qint64 nowMs, qint64 quietUntilMs)
{
    return nowMs < quietUntilMs && Order::isQuietReport(report);
}

// Builds one report's outcome: the effects in order and the one write, the
// states read back from what this report already wrote.
class Taking {
public:
    // Works on a copy of the memory, so an ignored report hands it back unchanged. The facts are
    // held by reference and must outlive this object.
    Taking(const Facts& facts) : facts_(facts) { out_.memory = facts.memory; }

    Memory& memory() { return out_.memory; }
    qint64 now() const { return facts_.nowMs; }
    const Facts& facts() const { return facts_; }

    void add(Kind kind, QString text = {}, bool flag = false)
    {
        out_.effects.push_back({kind, YouTubeModeStatus::ok, flag, std::move(text)});
    }
    void addStatus(YouTubeModeStatus status)
    {
        // Kept beside the effect so status() answers with what this report set: after live queued
        // ok, noVideo queues its own status again even if facts.status was noVideo already.
        status_ = status;
        out_.effects.push_back({Kind::status, status, false, {}});
    }
    YouTubeModeStatus status() const { return status_.value_or(facts_.status); }

    // What the display shows once what this report wrote so far landed.
    const PlayerState& shown() const { return out_.write.how == How::nothing ? facts_.shows : out_.write.state; }
    // A later write of the same report takes the earlier one's place, and
    // lands where the first one would have.
    void show(const PlayerState& state)
    {
        // With two effects queued at the first show, writeAfter is 2 and stays 2 when a second
        // show comes after five.
        if (out_.write.how == How::nothing) {
            out_.writeAfter = out_.effects.size();
        }
        out_.write = {How::showInPlace, state};
    }

    bool smoothedPlaying(const YouTubeTabState& report, bool playing, const QString& url)
    {
        // When live goes on to resolve, the same report passes here twice. The second pass reads
        // the state live has just written, so a freshly opened pause candidate still answers
        // playing.
        const PlayerState& s = shown();
        const bool showsPlaying = s.url.trimmed() == url && s.state == QLatin1String("playing");
        return State::stabilizedPlaying(out_.memory.smoothing, playing, url, report.currentTime,
                                        Order::eventWord(report.eventReason), Order::eventWord(report.eventOrigin),
                                        now(), showsPlaying);
    }

    void recordObservedURL(const QString& url, const QString& source)
    {
        if (State::settled(out_.memory.settle, url, source, now())) {
            add(Kind::recordURL, url);
        }
    }

    State::PositionInputs positionInputs(const YouTubeTabState& report, const QString& url, const QString& videoID,
                                         const QString& trackKey, const QString& title, const QString& artist) const
    {
        return State::PositionInputs{report.currentTime,
                                     report.duration,
                                     url,
                                     videoID,
                                     trackKey,
                                     title,
                                     artist,
                                     Order::eventWord(report.eventReason),
                                     Order::eventWord(report.eventOrigin),
                                     now() < facts_.quietUntilMs + kPositionHoldMs};
    }

    void resolve(const YouTubeTabState& report, const QString& source);
    Taken take() { return std::move(out_); }

private:
    void noVideo(const QString& source);

    const Facts& facts_;
    Taken out_;
    std::optional<YouTubeModeStatus> status_;
};

void Taking::noVideo(const QString& source)
{
    const PlayerState s = shown();
    // A page between two videos keeps showing the last one for 45 s.
    if (out_.memory.lastVideoID && !out_.memory.lastVideoID->isEmpty() && YouTubeURLPolicy::isYouTubeURL(s.url)
        && now() - s.updated < 45'000) {
        return;
    }
    add(Kind::adPlaying, {}, false);
    // Status and log line go out only when the status is not noVideo yet; the pause below doesn't
    // depend on that, so a display still playing stops either way.
    if (status() != YouTubeModeStatus::noVideo) {
        addStatus(YouTubeModeStatus::noVideo);
        add(Kind::logPoll, QStringLiteral("youtube[%1]: no video on this page; nothing playing").arg(source));
    }
    if (s.state == QLatin1String("playing")) {
        PlayerState paused = s;
        paused.state = QStringLiteral("paused");
        show(paused);
    }
}

void Taking::resolve(const YouTubeTabState& report, const QString& source)
{
    if (heldBack(report, now(), facts_.quietUntilMs)) {
        return;
    }
    const QString title = report.title.trimmed();
    const QString url = report.url.trimmed();
    if (!YouTubeURLPolicy::isYouTubeURL(url)) {
        return;
    }
    const QString videoID = YouTubeURLPolicy::stateVideoID(report, url);
    if (videoID.isEmpty()) {
        noVideo(source);
        return;
    }
    Memory& m = out_.memory;
    YouTubeModeStatus status = YouTubeModeStatus::ok;
    const QString policy = report.playbackPolicy.value_or(QString());
    if (policy == QLatin1String("autoplay-blocked")) {
        status = YouTubeModeStatus::autoplayBlocked;
    }
    // This policy word only counts while the sound is off: muted and playing is mutedByPolicy,
    // muted and paused is autoplayBlocked, and once unmuted the status goes back to ok.
    if (policy == QLatin1String("muted-by-policy") && report.muted) {
        status = report.playing ? YouTubeModeStatus::mutedByPolicy : YouTubeModeStatus::autoplayBlocked;
    }
    addStatus(status);
    if (const QString diagnostic = report.pauseDiagnostic.value_or(QString());
        !diagnostic.isEmpty() && diagnostic != m.lastPauseDiagnostic) {
        m.lastPauseDiagnostic = diagnostic;
        add(Kind::log, QStringLiteral("page playback: ") + diagnostic.left(160));
    }
    // A stale report's playing flag is not believed.
    const bool sampled = smoothedPlaying(report, source != QLatin1String("bridge-stale") && report.playing, url);
    // Smoothing comes first and the prediction has the last word, so a command's result shows even
    // while the smoothed samples still tell the old state.
    const State::Reconciled reconciled = State::reconcileOptimistic(m.optimistic, sampled, report.updatedAtMs, now());
    if (reconciled.keptPrediction) {
        add(Kind::log, QStringLiteral("youtube: stale sample (%1ms old) kept optimistic %2")
                           .arg(m.optimistic.atMs - report.updatedAtMs)
                           .arg(word(reconciled.playing)));
    }
    add(Kind::adPlaying, {}, report.isAdPlaying);
    add(Kind::observeRepeat);
    // During an ad the report's title and length are not used: leaving here keeps lastVideoID, the
    // settle time and the resolution as they were, and cover gets only the source and play state.
    if (report.isAdPlaying) {
        add(Kind::cover, source, reconciled.playing);
        return;
    }
    const QString thumbnail = thumbnailOf(videoID);
    recordObservedURL(url, QStringLiteral("state-") + source);
    // A new video also lifts live's two-second limit, so the next live report may resolve again at
    // once.
    if (m.lastVideoID != videoID) {
        m.lastVideoID = videoID;
        add(Kind::forgetArtwork);
        m.liveRefreshSignature.reset();
        m.liveRefreshAtMs = 0;
        // The old cover is replaced at once, with its file and catalogue address cleared so
        // neither outlives its video; r.shown below reads the result.
        if (shown().artURL != thumbnail) {
            PlayerState s = shown();
            s.artURL = thumbnail;
            s.artPath.clear();
            s.appleURL.clear();
            show(s);
        }
    }

    Resolution r;
    r.source = source;
    r.url = url;
    r.videoID = videoID;
    r.thumbnail = thumbnail;
    r.named = State::trackAndArtist(title, report.channel);
    r.trackKey = YouTubeURLPolicy::youtubeTrackKey(videoID, r.named.track, r.named.artist, report.duration, url);
    // Read after the writes above, so resolved later builds on what this report put on display,
    // not on facts.shows.
    r.shown = shown();
    r.position = State::resolvedPosition(
        positionInputs(report, url, videoID, r.trackKey, r.named.track, r.named.artist), r.shown);
    r.identity = YouTubeArtworkPolicy::identity(r.trackKey, r.named.track, r.named.artist, videoID);
    r.lookupAllowed = YouTubeArtworkPolicy::shouldRunLookup(r.named.track);
    r.playing = reconciled.playing;
    r.duration = report.duration;
    out_.resolution = std::move(r);
}

} // namespace

// The order decides: a home page without a video ID is a preview even while an ad plays, and a
// held-back heartbeat is ignored whatever it shows.
Road liveRoad(const YouTubeTabState& report, qint64 nowMs, qint64 quietUntilMs)
{
    if (!YouTubeURLPolicy::isYouTubeURL(report.url) || heldBack(report, nowMs, quietUntilMs)) {
        return Road::ignored;
    }
    const bool hasVideoID = report.videoID && !report.videoID->trimmed().isEmpty();
    if (!hasVideoID && YouTubeURLPolicy::isBareYouTubeHome(report.url)) {
        return Road::homePreview;
    }
    return report.isAdPlaying ? Road::ad : Road::track;
}

Taken live(const YouTubeTabState& report, Display::Transition marks, const Facts& facts)
{
    Taking t(facts);
    const Road road = liveRoad(report, facts.nowMs, facts.quietUntilMs);
    if (road == Road::ignored) {
        return t.take();
    }
    Memory& m = t.memory();
    const QString sampleURL = report.url.trimmed();
    // A preview on the home page sets no status, history or address memory; it only passes through
    // smoothing to give cover a play state.
    if (road == Road::homePreview) {
        t.add(Kind::adPlaying, {}, false);
        t.add(Kind::cover, QStringLiteral("home-feed-preview"), t.smoothedPlaying(report, report.playing, sampleURL));
        return t.take();
    }
    t.addStatus(YouTubeModeStatus::ok);
    t.add(Kind::adPlaying, {}, report.isAdPlaying);
    t.add(Kind::observeRepeat);
    m.lastYouTubeURL = YouTubeURLPolicy::stripAutoplayParam(report.url);
    t.recordObservedURL(report.url, QStringLiteral("live"));
    const bool playing = t.smoothedPlaying(report, report.playing, sampleURL);
    if (road == Road::ad) {
        t.add(Kind::cover, QStringLiteral("live"), playing);
        return t.take();
    }

    const PlayerState shown = facts.shows;
    const QString videoID = YouTubeURLPolicy::stateVideoID(report, report.url).trimmed();
    const QString shownURL = shown.url.trimmed();
    // Falls back to the whole address, which can't equal a video ID, so anything else on display
    // counts as another video.
    const QString shownVideo = Normalizer::extractVideoID(shown.url).value_or(shown.url).trimmed();
    const bool urlChanged = !sampleURL.isEmpty() && sampleURL != shownURL;
    const bool videoChanged = !videoID.isEmpty() && videoID != shownVideo;
    const TitleCleaner::YouTubeTrackAndArtist named = TitleCleaner::youtubeTrackAndArtist(report.title, report.channel);
    const QString cleanedTitle = TitleCleaner::cleanYouTubeTitle(report.title).trimmed();
    const QString track = named.track.trimmed();
    const QString artist = named.displayArtist.trimmed();
    const QString title = track.isEmpty() ? cleanedTitle : track;
    const QString titleKey = title.toLower();
    const bool titleMeaningful = !titleKey.isEmpty() && !YouTubeURLPolicy::isGenericYouTubeTitle(titleKey);
    const QString trackKey = YouTubeURLPolicy::youtubeTrackKey(videoID, title, artist, report.duration, sampleURL);
    const double position =
        State::resolvedPosition(t.positionInputs(report, sampleURL, videoID, trackKey, title, artist), shown);
    const QString shownTitleKey = TitleCleaner::clean(shown.track).trimmed().toLower();
    const bool shownTitleMeaningful =
        !shownTitleKey.isEmpty() && !YouTubeURLPolicy::isGenericYouTubeTitle(shownTitleKey);
    const QString artistKey = artist.toLower();
    const QString shownArtistKey = shown.artist.trimmed().toLower();
    const QString shownKey = shown.refreshURL.trimmed();
    const bool metadataChanged =
        titleMeaningful && (titleKey != shownTitleKey || (!artistKey.isEmpty() && artistKey != shownArtistKey));

    // Stays true unless the report clearly belongs to the track on display: same address, same or
    // no key, and no real title against a generic one. Even then a changed title or artist
    // refreshes.
    bool refresh = true;
    if (videoChanged) {
        // Another video: its address, thumbnail and title show at once, before
        // its title is logged.
        PlayerState s = shown;
        s.url = report.url;
        s.ytTabURL = report.url;
        const QString thumbnail = thumbnailOf(videoID);
        if (!thumbnail.isEmpty()) {
            s.artPath.clear();
            s.artURL = thumbnail;
        }
        s.metaLoading = thumbnail.isEmpty();
        if (facts.appleArtwork) {
            s.appleURL.clear();
        }
        // A generic title would leave the old song's name under the new video, so the placeholder
        // takes its place until a later report names the track.
        if (!titleMeaningful) {
            s.track = QStringLiteral("Loading...");
            s.artist.clear();
            s.metaLoading = true;
        } else {
            s.track = title;
            if (!artist.isEmpty()) {
                s.artist = artist;
            }
        }
        if (!trackKey.trimmed().isEmpty()) {
            s.refreshURL = trackKey;
        }
        s.updated = t.now();
        t.show(Display::display({s, marks}));
        // Without this, a tab that returns to the video published last could meet its old
        // signature in resolved and get only a position write.
        m.lastSignature.reset();
    } else if (!urlChanged && !shownKey.isEmpty() && (titleKey.isEmpty() || !shown.track.trimmed().isEmpty())
               && (trackKey.isEmpty() || trackKey == shownKey) && (!titleMeaningful || shownTitleMeaningful)) {
        refresh = metadataChanged; // the track on display: only its position and play state
    }

    if (refresh) {
        const QString logKey = titleKey + QLatin1Char('|') + artistKey;
        if (metadataChanged && logKey != m.lastLoggedMetadataKey) {
            m.lastLoggedMetadataKey = logKey;
            t.add(Kind::log, QStringLiteral("youtube metadata changed track=\"%1\" artist=\"%2\"")
                                 .arg(named.track, named.displayArtist));
        }
        // At most one resolve per track in 2 s: after one at 10000 ms, a report at 11500 is held
        // and one at 12001 passes. Another signature passes at once; without a track key, video ID
        // and title make it up.
        const QString signature = trackKey.isEmpty() ? videoID + QLatin1Char('|') + titleKey : trackKey;
        if (m.liveRefreshSignature == signature && t.now() - m.liveRefreshAtMs <= 2000) {
            refresh = false;
        } else {
            m.liveRefreshSignature = signature;
            m.liveRefreshAtMs = t.now();
        }
    }

    // Starts from what this report has written, so a new video's title and artwork stay in the one
    // write that is left.
    PlayerState light = t.shown();
    light.state = word(playing);
    light.position = position;
    if (report.duration > 0) {
        light.duration = report.duration;
    }
    light.updated = t.now();
    t.show(Display::display({light, marks}).withFiniteTimes());
    // Has to follow the write, as resolve reads it back through shown(). The source is not
    // bridge-stale, so the playing flag is believed.
    if (refresh) {
        t.resolve(report, QStringLiteral("bridge-live"));
    }
    return t.take();
}

// No quick write here: what shows changes only through resolve, and the source word decides
// whether the playing flag and the history count.
Taken polled(const YouTubeTabState& report, const QString& source, const Facts& facts)
{
    Taking t(facts);
    t.resolve(report, source);
    return t.take();
}

Resolved resolved(const Resolution& r, const ArtworkFacts& artwork, Display::Transition marks, const Facts& facts)
{
    Resolved out;
    out.memory = facts.memory;
    const PlayerState& shown = r.shown;
    const std::optional<PlayerState>& cache = facts.cache;

    // The artwork: the thumbnail, the catalogue's, or what already shows for
    // this track.
    const bool currentMatches = (!shown.refreshURL.trimmed().isEmpty() && shown.refreshURL.trimmed() == r.trackKey)
        || (!extractedVideo(shown.url).isEmpty() && extractedVideo(shown.url) == r.videoID);
    const bool cacheMatches = cache
        && ((!cache->refreshURL.trimmed().isEmpty() && cache->refreshURL.trimmed() == r.trackKey)
            || (!extractedVideo(cache->url).isEmpty() && extractedVideo(cache->url) == r.videoID)
            || (!cache->url.trimmed().isEmpty() && cache->url.trimmed() == r.url));
    QString artPath;
    QString artURL = r.thumbnail;
    QString appleURL;
    // What shows goes before the cache, and both need artwork of their own; with neither, the
    // thumbnail set above stays.
    const auto keepMatching = [&] {
        if (currentMatches && (!blankText(shown.artURL) || !blankText(shown.artPath))) {
            artPath = shown.artPath.trimmed();
            artURL = shown.artURL.trimmed();
            appleURL = shown.appleURL;
        } else if (cacheMatches && (!blankText(cache->artURL) || !blankText(cache->artPath))) {
            artPath = cache->artPath.trimmed();
            artURL = cache->artURL.trimmed();
            appleURL = cache->appleURL.trimmed();
        }
    };
    // With appleArtwork off the thumbnail is final, even if a catalogue cover shows now. With it
    // on, a cached lookup wins, then keepMatching.
    if (facts.appleArtwork) {
        if (r.lookupAllowed && artwork.cached) {
            artPath.clear();
            artURL = artwork.cached->artworkURL;
            appleURL = artwork.cached->appleURL;
        } else {
            keepMatching();
        }
    }
    // With a thumbnail at hand and appleArtwork on, this still ends false until artwork.settled,
    // so metaLoading stays set while the lookup may bring another cover.
    bool hasArtwork = !artURL.isEmpty() || !artPath.isEmpty();
    if (facts.appleArtwork) {
        // A lookup that found no confident match settles on the thumbnail:
        // the track is not loading for ever.
        hasArtwork = hasArtwork && artwork.settled;
    }

    // Fields not set below carry over from the shown state; album is cleared, since the Resolution
    // has none and the old one would stay.
    PlayerState next = shown;
    next.track = r.named.track;
    next.artist = r.named.artist;
    next.album.clear();
    next.state = word(r.playing);
    next.artPath = artPath;
    next.artURL = artURL;
    next.appleURL = appleURL;
    next.url = r.url;
    next.position = r.position;
    next.duration = r.duration;
    next.updated = facts.nowMs;
    next.refreshURL = r.trackKey;
    // Both marks are set afresh from this report, dropping the shown ones, before display adds the
    // transition's.
    next.pending = false;
    next.metaLoading = !hasArtwork;
    next.userVisible = false;
    next.userHidden = false;
    next.ytWindowIndex.reset();
    next.ytTabIndex.reset();
    next.ytTabURL = r.url;
    next = Display::display({next, marks}).withFiniteTimes();

    // Taken after the marks are laid on, as pending and metaLoading are part of it.
    const QString signature = State::signature(next);
    const PlayerState& current = facts.shows;
    // An equal signature is not enough: a display still pending, or still loading when next is
    // not, gets the full publish, or the mark would stay. Otherwise only small moves are written,
    // and no move leaves the write at nothing.
    if (!current.pending && (!current.metaLoading || next.metaLoading) && out.memory.lastSignature == signature) {
        if (const std::optional<PlayerState> moved = State::positionOnlyRefresh(current, next, facts.nowMs)) {
            out.write = {How::positionOnly, *moved};
        }
        return out;
    }
    // Remembered only with a publish, so a position-only write doesn't change what the next report
    // is compared with.
    out.memory.lastSignature = signature;
    out.memory.lastYouTubeURL = r.url;
    out.effects.push_back({Kind::logPoll, YouTubeModeStatus::ok, false,
                           QStringLiteral("youtube[%1]: %2 %3 \u2014 %4").arg(r.source, next.state, next.track,
                                                                            next.artist)});
    out.write = {How::publish, next};
    return out;
}

} // namespace larkspin::YouTubeTabReportPolicy
