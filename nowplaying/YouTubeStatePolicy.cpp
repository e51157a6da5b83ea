/*
 * Decides, report by report, what of a YouTube tab's word reaches the display: play or pause,
 * repeat mode, song names, position, ad count and status lines. There is no clock here; callers
 * pass the time in. Smoothing, Optimistic, RepeatOverride, Settle and AdSkip belong to the caller
 * and are changed through references, so the same object has to come back with the next report.
 * Together, signature and positionOnlyRefresh tell a full publish from a small move and from
 * nothing new.
 */
#include "nowplaying/YouTubeStatePolicy.h"

#include "bridge/YouTubeTabOrderPolicy.h"

#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace larkspin::YouTubeStatePolicy {

namespace {

bool isOneOf(const QString& word, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return word == QLatin1String(w); });
}

QString lowerTrimmed(const QString& text)
{
    return text.trimmed().toLower();
}

// An address without a canonical form gives an empty key, so callers must test for empty before
// comparing, or two unknown addresses would count as the same video.
QString canonicalKey(const QString& url)
{
    return lowerTrimmed(YouTubeURLPolicy::canonicalYouTubePlaybackURL(url).value_or(QString()));
}

} // namespace

// ---------------------------------------------------------------- smoothing

bool stabilizedPlaying(Smoothing& m, bool playing, const QString& url, double position, const QString& reason,
                       const QString& origin, qint64 nowMs, bool displayShowsPlaying)
{
    const auto clearCandidate = [&] {
        m.pauseCandidateAtMs = 0;
        m.pauseCandidatePosition = position;
    };
    const auto takePlaying = [&] {
        m.playingTrueAtMs = nowMs;
        clearCandidate();
        return true;
    };
    if (!m.url || *m.url != url) {
        m.url = url;
        m.sample = position;
        m.sampleAtMs = nowMs;
        clearCandidate();
        if (playing) {
            m.playingTrueAtMs = nowMs;
        }
        return playing;
    }
    // An explicit pause or end stops at once, even when the report's playing flag still says true;
    // the smoothing below is for reports that bring no such event.
    if (isOneOf(reason, {"pause", "ended"})) {
        clearCandidate();
        return false;
    }
    if (isOneOf(reason, {"play", "playing"})) {
        return takePlaying();
    }
    if (origin == QLatin1String("command")) {
        if (playing) {
            return takePlaying();
        }
        clearCandidate();
        return false;
    }
    // Movement is measured from a kept sample, not from the previous report: steps of 0.03 s or
    // less within a second leave the sample in place and add up.
    const double dt = static_cast<double>(nowMs - m.sampleAtMs) / 1000.0;
    const double dp = position - m.sample;
    if (dp > 0.12 || std::abs(dp) > 0.03 || dt > 1.0) {
        m.sample = position;
        m.sampleAtMs = nowMs;
    }
    // A position moving forward outweighs a paused flag: 0.5 s in 1 s counts as playing. From 3.5
    // s after the sample on, the step no longer counts.
    if (playing || (dp > 0.12 && dt < 3.5)) {
        return takePlaying();
    }
    // The first paused report only opens a candidate and still answers playing. With the candidate
    // opened at 1000 ms and the position at rest, a report at 1300 ms answers playing too; one at
    // 1500 ms is past the 450 ms and can be believed. A shift of more than 0.25 s from the
    // candidate's position cancels it.
    if (displayShowsPlaying) {
        if (m.pauseCandidateAtMs == 0) {
            m.pauseCandidateAtMs = nowMs;
            m.pauseCandidatePosition = position;
            return true;
        }
        if (std::abs(position - m.pauseCandidatePosition) > 0.25) {
            return takePlaying();
        }
        if (nowMs - m.pauseCandidateAtMs < 450) {
            return true;
        }
    }
    if (displayShowsPlaying && nowMs - m.playingTrueAtMs < 220) {
        return true;
    }
    clearCandidate();
    return false;
}

Reconciled reconcileOptimistic(Optimistic& optimistic, bool playing, qint64 sampleUpdatedAtMs, qint64 nowMs)
{
    if (!optimistic.playing) {
        return {playing, false};
    }
    // The prediction yields to a report taken after it, and to any once it is over 4 s old; equal
    // times keep it. Predicted paused at 10000, a playing sample from 9800 seen at 10500 is
    // overruled and keptPrediction is true.
    if (nowMs - optimistic.atMs > 4000 || optimistic.atMs < sampleUpdatedAtMs) {
        optimistic.playing.reset();
        return {playing, false};
    }
    return {*optimistic.playing, *optimistic.playing != playing};
}

RepeatModeState observeRepeat(RepeatModeState shown, RepeatModeState observed)
{
    switch (observed) {
    case RepeatModeState::all:
        return RepeatModeState::all;
    case RepeatModeState::one:
        return shown == RepeatModeState::all ? RepeatModeState::all : RepeatModeState::one;
    case RepeatModeState::off:
        return shown;
    }
    return shown;
}

RepeatModeState observeRepeat(RepeatModeState shown, RepeatModeState observed, RepeatOverride& held, qint64 nowMs)
{
    if (!held.activeAt(nowMs)) {
        held = {};
        return observeRepeat(shown, observed);
    }
    const RepeatModeState hold = *held.mode;
    if (hold == RepeatModeState::off) {
        if (observed == RepeatModeState::off) {
            held = {};
        }
        return observed;
    }
    if (observed == RepeatModeState::off) {
        return hold;
    }
    // The tab now repeats in some form, which ends the hold. All wins over one whichever side
    // names it: held one with a reported all shows all.
    held = {};
    return hold == RepeatModeState::all || observed == RepeatModeState::all ? RepeatModeState::all
                                                                            : RepeatModeState::one;
}

RepeatModeState resolvedRepeatMode(const std::optional<RepeatModeState>& tab, RepeatModeState shown,
                                   const RepeatOverride& held, qint64 nowMs)
{
    if (tab) {
        return shown == RepeatModeState::all && *tab == RepeatModeState::one ? RepeatModeState::all : *tab;
    }
    if (held.activeAt(nowMs)) {
        return *held.mode;
    }
    return shown;
}

bool reportsRepeatTarget(RepeatModeState resolved, RepeatModeState target)
{
    return resolved == target || (target == RepeatModeState::all && resolved == RepeatModeState::one);
}

// Three cases in order: the tab meets the target; the tab repeats some other way, or off was
// wanted, and what was found shows; the tab stayed off, and the target shows under a hold. Target
// one with the tab at all gives all, without a hold.
RepeatFinal finalRepeat(RepeatModeState target, RepeatModeState found, qint64 nowMs)
{
    if (reportsRepeatTarget(found, target)) {
        return {target, {}};
    }
    if (target == RepeatModeState::off || found != RepeatModeState::off) {
        return {found, {}};
    }
    return {target, {target, nowMs + 30'000}};
}

RepeatModeState normalizedRepeatMode(const std::optional<QString>& text)
{
    const QString word = YouTubeTabOrderPolicy::eventWord(text);
    if (word == QLatin1String("all")) {
        return RepeatModeState::all;
    }
    if (word == QLatin1String("one")) {
        return RepeatModeState::one;
    }
    return RepeatModeState::off;
}

// The first sight of an address only starts its time. Seen at 0, it answers false at 1000 ms, true
// at 1600 ms and true again for later fresh reports, so the receiver gets repeats. Stale sources
// leave the running time untouched.
bool settled(Settle& settle, const QString& url, const QString& source, qint64 nowMs)
{
    if (source.contains(QLatin1String("stale"))) {
        return false;
    }
    const std::optional<QString> canonical = YouTubeURLPolicy::canonicalYouTubePlaybackURL(url);
    if (!canonical) {
        return false;
    }
    if (settle.url == canonical) {
        return nowMs - settle.sinceMs >= 1500;
    }
    settle.url = canonical;
    settle.sinceMs = nowMs;
    return false;
}

// ---------------------------------------------------------------- what shows

TrackArtist trackAndArtist(const QString& title, const std::optional<QString>& channel)
{
    const QString cleaned = TitleCleaner::cleanYouTubeTitle(title);
    const QString channelText = channel.value_or(QString());
    TrackArtist out;
    bool prefixed = false;
    if (!channelText.isEmpty()) {
        const QString lowered = title.toLower();
        // A title that opens with the channel's name is split there first. The match ignores case
        // but the cut is made in the original title: channel "Blue" and title "BLUE - Sky" give
        // track "Sky" and artist "Blue". A separator with nothing after it is passed over.
        for (const char* separator : {" - ", " \u2013 ", " \u2014 ", " | ", " \u2022 ", ": "}) {
            const QString prefix = channelText + QString::fromUtf8(separator);
            if (!lowered.startsWith(prefix.toLower()) || title.size() <= prefix.size()) {
                continue;
            }
            const QString rest = title.mid(prefix.size()).trimmed();
            if (!rest.isEmpty()) {
                out = {rest, channelText};
                prefixed = true;
                break;
            }
        }
    }
    if (!prefixed) {
        const TitleCleaner::ArtistTrack a = TitleCleaner::splitArtistTrack(title);
        const TitleCleaner::ArtistTrack b = TitleCleaner::splitArtistTrack(cleaned);
        out.track = b.track.isEmpty() ? a.track : b.track;
        out.artist = b.artist.isEmpty() ? a.artist : b.artist;
        if (const std::optional<QString> song = TitleCleaner::youtubeSongTitle(title); song && !song->isEmpty()) {
            out.track = *song;
            if (const QString artist = TitleCleaner::cleanYouTubeArtist(channel); !artist.isEmpty()) {
                out.artist = artist;
            }
        }
    }
    if (out.track.isEmpty()) {
        out.track = cleaned.isEmpty() ? title : cleaned;
    }
    if (out.artist.isEmpty()) {
        out.artist = channelText;
    }
    if (const QString artist = TitleCleaner::cleanYouTubeArtist(out.artist); !artist.isEmpty()) {
        out.artist = artist;
    }
    if (const QString track = TitleCleaner::clean(out.track); !track.isEmpty()) {
        out.track = track;
    }
    return out;
}

double resolvedPosition(const PositionInputs& in, const PlayerState& shown)
{
    double p = std::isfinite(in.position) ? std::max(in.position, 0.0) : 0.0;
    if (std::isfinite(in.duration) && in.duration > 0) {
        p = std::min(p, in.duration);
    }
    if (p > 0.08) {
        return p;
    }
    const double c = std::isfinite(shown.position) ? std::max(shown.position, 0.0) : 0.0;
    if (c <= 1.0) {
        return p;
    }
    const QString shownVideo = Normalizer::extractVideoID(shown.url.trimmed()).value_or(QString()).trimmed();
    const QString inCanonical = canonicalKey(in.url);
    const QString inTitle = lowerTrimmed(TitleCleaner::clean(in.title));
    const QString inArtist = lowerTrimmed(in.artist);
    const QString shownArtist = lowerTrimmed(shown.artist);
    // One match is enough, and empty fields never match each other. Titles match only when the
    // artists agree or one side has none, as two songs can share a title.
    const bool sameTrack = (!in.videoID.isEmpty() && in.videoID == shownVideo)
        || (!in.trackKey.isEmpty() && in.trackKey == shown.refreshURL.trimmed())
        || (!inCanonical.isEmpty() && inCanonical == canonicalKey(shown.url))
        || (!in.url.isEmpty() && in.url == shown.url.trimmed())
        || (!inTitle.isEmpty() && inTitle == lowerTrimmed(TitleCleaner::clean(shown.track))
            && (inArtist == shownArtist || inArtist.isEmpty() || shownArtist.isEmpty()));
    if (!sameTrack) {
        return p;
    }
    const double d = std::max(shown.duration, std::isfinite(in.duration) ? in.duration : 0.0);
    // The later of the two marks decides: a 200 s video counts as ending from 198.4 s, a 15 s one
    // from 13.8 s. Up to 12 s in length the test is off.
    if (d > 12 && c >= std::max(d - 1.6, d * 0.92)) {
        return p; // the end of the video: a reading at the start is its loop
    }
    if (p > 0.05) {
        return p;
    }
    // A near-zero reading under these reasons does not replace what shows: with 90 s on display, a
    // heartbeat at 0 returns 90. Other reasons, with no command origin and outside the window,
    // return the reading.
    const bool keepShown = isOneOf(in.reason, {"pause", "play", "playing", "toggle", "ack", "query", "heartbeat",
                                               "timeupdate"})
        || in.origin == QLatin1String("command") || in.withinHeartbeatWindow;
    return keepShown ? c : p;
}

// Position 10.4 gives 20 and 10.6 gives 21, so moves within a half second leave the signature
// equal. The length is left out; a change of it alone has to be caught by positionOnlyRefresh.
QString signature(const PlayerState& s)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    const double position = std::isfinite(s.position) ? std::max(s.position, 0.0) : 0.0;
    return QStringList{s.state,
                       s.refreshURL,
                       s.track,
                       s.artist,
                       s.url,
                       s.artPath,
                       s.artURL,
                       s.appleURL,
                       QString::number(static_cast<qint64>(std::floor(position * 2))),
                       flag(s.pending),
                       flag(s.metaLoading)}
        .join(QLatin1Char('|'));
}

std::optional<PlayerState> positionOnlyRefresh(const PlayerState& shown, const PlayerState& next, qint64 nowMs)
{
    PlayerState copy = shown;
    bool changed = false;
    if (copy.state != next.state) {
        copy.state = next.state;
        changed = true;
    }
    if (next.duration > 0 && std::abs(next.duration - copy.duration) > 0.25) {
        copy.duration = next.duration;
        changed = true;
    }
    const double c = std::max(copy.position, 0.0);
    const double n = std::max(next.position, 0.0);
    const double d = next.duration;
    // The loop test matters only where the two positions are 0.1 s or less apart, which takes a
    // video of at most 2.5 s; longer loops already pass the plain distance test.
    const bool loopedBack = next.state == QLatin1String("playing") && d > 0 && n <= 1.2 && c >= d - 1.2;
    if (std::abs(c - n) > 0.1 || (loopedBack && c != n)) {
        copy.position = n;
        changed = true;
    }
    if (!changed) {
        return std::nullopt;
    }
    copy.updated = nowMs;
    return copy;
}

bool confirmsTransition(const YouTubeTabState& sample, const QString& sampleVideo,
                        const std::optional<QString>& target, const QString& baseline)
{
    const QString video = sampleVideo.trimmed();
    if (video.isEmpty()) {
        return false;
    }
    if (target && !target->isEmpty()) {
        if (video != *target) {
            return false;
        }
    } else if (!baseline.isEmpty() && video == baseline) {
        return false;
    }
    return sample.playing || (sample.readyState >= 2 && sample.currentTime > 0.05);
}

// ---------------------------------------------------------------- poll and heartbeat

PollUse pollUse(qint64 ageMs, bool playing, bool onYouTube)
{
    // Checked from the freshest on: up to 8 s bridge, under 15 s bridgeRequest, under 45 s stale
    // whether playing or not. Only after that does a paused YouTube page count for more; a playing
    // one of 50 s gives none.
    if (ageMs <= 44'999) {
        if (ageMs >= 15'000) {
            return PollUse::stale;
        }
        return ageMs > 8'000 ? PollUse::bridgeRequest : PollUse::bridge;
    }
    if (!playing && ageMs <= 179'999 && onYouTube) {
        return PollUse::pausedHold;
    }
    return PollUse::none;
}

QString pollSourceWord(PollUse use)
{
    switch (use) {
    case PollUse::bridge:
    case PollUse::bridgeRequest:
        return QStringLiteral("bridge");
    case PollUse::stale:
        // The wording matters beyond the log: settled refuses a source containing "stale", and
        // YouTubeTabReportPolicy drops the playing flag for exactly this text.
        return QStringLiteral("bridge-stale");
    case PollUse::pausedHold:
        return QStringLiteral("bridge-paused-hold");
    case PollUse::none:
        break;
    }
    return QString();
}

// A reachable tab is asked after 4 s, and a playing YouTube display is paused too after 12 s; at
// 13 s with the display already paused it is only asked. An unreachable tab is not asked, and a
// playing display pauses after 12 s on YouTube or not.
Heartbeat heartbeat(bool reachable, bool displayPlaying, bool displayOnYouTube, qint64 ageMs)
{
    if (reachable) {
        if (displayPlaying && displayOnYouTube && ageMs > 12'000) {
            return Heartbeat::pauseAndRequest;
        }
        return ageMs > 4'000 ? Heartbeat::request : Heartbeat::nothing;
    }
    return displayPlaying && ageMs > 12'000 ? Heartbeat::pauseLost : Heartbeat::nothing;
}

bool noteAdSkip(AdSkip& shown, bool adPlaying, YouTubeAdSkip skip, std::optional<int> seconds, qint64 monotonicMs)
{
    const YouTubeAdSkip effective = adPlaying ? skip : YouTubeAdSkip::none;
    const std::optional<int> count = effective == YouTubeAdSkip::countdown ? seconds : std::nullopt;
    // A change of the offer itself shows at once, past the one-second limit, and restarts that
    // second. The end of an ad comes through here as none when an offer was showing.
    if (effective != shown.skip) {
        shown.skip = effective;
        shown.skipIn = count;
        shown.steppedAtMs = monotonicMs;
        return true;
    }
    // A count that goes away shows at once; a new number waits for the second to pass. With 5
    // shown at 1000 ms, a 4 at 1600 is dropped and a 4 at 2100 shows; the dropped value is not
    // kept.
    if (!count) {
        if (!shown.skipIn) {
            return false;
        }
        shown.skipIn.reset();
    } else if (shown.skipIn && (*shown.skipIn == *count || monotonicMs - shown.steppedAtMs < 1000)) {
        return false;
    } else {
        shown.skipIn = count;
    }
    shown.steppedAtMs = monotonicMs;
    return true;
}

// ---------------------------------------------------------------- texts

std::optional<StatusDisplay> chromeYouTubeStatus(YouTubeModeStatus status, bool chromiumStandsIn, bool linked,
                                               const QString& browserName)
{
    if (!chromiumStandsIn) {
        return std::nullopt;
    }
    const auto lines = [](QString primary, QString secondary) {
        return StatusDisplay{std::move(primary), std::move(secondary), std::nullopt, false};
    };
    // Until the extension was seen, advice about the tab has no use, so the problem statuses
    // below, apart from noVideo, fall back to this text.
    const StatusDisplay addCompanion = lines(QStringLiteral("Add Larkspin Companion to ") + browserName,
                                             QStringLiteral("Then play the song again"));
    switch (status) {
    case YouTubeModeStatus::ok:
    case YouTubeModeStatus::noVideo:
        return std::nullopt;
    case YouTubeModeStatus::extensionDisabled:
    case YouTubeModeStatus::notConnected:
        if (!linked) {
            return addCompanion;
        }
        return lines(QStringLiteral("Can't reach your YouTube tab"),
                     QStringLiteral("Check Larkspin Companion in ") + browserName);
    case YouTubeModeStatus::noTab:
        return linked ? std::nullopt : std::optional(addCompanion);
    case YouTubeModeStatus::autoplayBlocked:
    case YouTubeModeStatus::tabSuspended:
        if (!linked) {
            return addCompanion;
        }
        return lines(browserName + QStringLiteral(" is holding the song"),
                     QStringLiteral("Click its YouTube tab in ") + browserName + QStringLiteral(" once"));
    case YouTubeModeStatus::mutedByPolicy:
        if (!linked) {
            return addCompanion;
        }
        return lines(QStringLiteral("Playing muted by ") + browserName,
                     QStringLiteral("Click its YouTube tab in ") + browserName + QStringLiteral(" once"));
    }
    return std::nullopt;
}

} // namespace larkspin::YouTubeStatePolicy
