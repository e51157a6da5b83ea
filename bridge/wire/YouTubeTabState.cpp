/*
 * Builds, checks, trims and converts the state a browser tab reports. The ad fields are brought
 * into line with each other: adSkip is none unless an ad is playing, and adSkipIn is set only for
 * a countdown. The long constructor and fromJson() each see to this, since fromJson() fills a
 * default-built state field by field. Decoding then runs checkRanges(), which refuses or resets
 * numbers, before the reader's single final check. Cutting long texts is a separate step that
 * callers ask for with sanitized(); neither toJson() nor fromJson() does it.
 */
#include "bridge/wire/YouTubeTabState.h"

#include "core/async/NumberPolicy.h"

#include "bridge/wire/WireReader.h"

#include <cmath>

namespace larkspin {

QString youTubeAdSkipText(YouTubeAdSkip skip)
{
    switch (skip) {
    case YouTubeAdSkip::countdown:
        return QStringLiteral("countdown");
    case YouTubeAdSkip::available:
        return QStringLiteral("available");
    case YouTubeAdSkip::none:
        // Leaves the switch instead of returning, so a value outside the enum is also written as
        // "none".
        break;
    }
    return QStringLiteral("none");
}

// The strict counterpart of adSkipFrom(): unknown text gives nullopt here and none there.
std::optional<YouTubeAdSkip> youTubeAdSkipFromText(const QString& text)
{
    if (text == QLatin1String("none")) {
        return YouTubeAdSkip::none;
    }
    if (text == QLatin1String("countdown")) {
        return YouTubeAdSkip::countdown;
    }
    if (text == QLatin1String("available")) {
        return YouTubeAdSkip::available;
    }
    return std::nullopt;
}

// Normalises the ad fields and takes the other values as given, with no range checks. With
// isAdPlaying_ false, a countdown of 5 ends up as none with no seconds. adSkipIn repeats the
// expression for adSkip from the parameters instead of reading the member, so it does not depend
// on the order in which the members are declared.
YouTubeTabState::YouTubeTabState(
    std::optional<QString> uuid_, QString url_, std::optional<QString> videoID_, QString title_,
    std::optional<QString> channel_, double duration_, double currentTime_, bool playing_,
    bool isAdPlaying_, YouTubeAdSkip adSkip_, std::optional<double> adSkipIn_, qint64 readyState_,
    double volume_, bool muted_, double playbackRate_, std::optional<QString> repeatMode_,
    bool captionsEnabled_, bool theaterEnabled_, bool fullscreenEnabled_,
    std::optional<QString> eventReason_, std::optional<QString> eventOrigin_,
    std::optional<QString> playbackPolicy_, std::optional<QString> pauseDiagnostic_,
    std::optional<qint64> lastUserPauseAtMs_, qint64 seq_, qint64 updatedAtMs_,
    std::optional<qint64> tabId_, std::optional<qint64> csVersion_)
    : uuid(std::move(uuid_)),
      url(std::move(url_)),
      videoID(std::move(videoID_)),
      title(std::move(title_)),
      channel(std::move(channel_)),
      duration(duration_),
      currentTime(currentTime_),
      playing(playing_),
      isAdPlaying(isAdPlaying_),
      adSkip(isAdPlaying_ ? adSkip_ : YouTubeAdSkip::none),
      adSkipIn(adSkipSeconds(adSkipIn_, isAdPlaying_ ? adSkip_ : YouTubeAdSkip::none)),
      readyState(readyState_),
      volume(volume_),
      muted(muted_),
      playbackRate(playbackRate_),
      repeatMode(std::move(repeatMode_)),
      captionsEnabled(captionsEnabled_),
      theaterEnabled(theaterEnabled_),
      fullscreenEnabled(fullscreenEnabled_),
      eventReason(std::move(eventReason_)),
      eventOrigin(std::move(eventOrigin_)),
      playbackPolicy(std::move(playbackPolicy_)),
      pauseDiagnostic(std::move(pauseDiagnostic_)),
      lastUserPauseAtMs(lastUserPauseAtMs_),
      seq(seq_),
      updatedAtMs(updatedAtMs_),
      tabId(tabId_),
      csVersion(csVersion_)
{
}

// Reads a peer's text without failing: absent text, unknown text and no ad playing all give none.
YouTubeAdSkip YouTubeTabState::adSkipFrom(const std::optional<QString>& text, bool isAdPlaying)
{
    if (!text || !isAdPlaying) {
        return YouTubeAdSkip::none;
    }
    if (*text == QLatin1String("countdown")) {
        return YouTubeAdSkip::countdown;
    }
    if (*text == QLatin1String("available")) {
        return YouTubeAdSkip::available;
    }
    return YouTubeAdSkip::none;
}

// Keeps the seconds only for a countdown, and only as a whole number from 1 to 600: 5.0 gives 5,
// while 0, 5.5 and 601 give nullopt.
std::optional<int> YouTubeTabState::adSkipSeconds(std::optional<double> value, YouTubeAdSkip adSkip)
{
    if (adSkip != YouTubeAdSkip::countdown || !value) {
        return std::nullopt;
    }
    const double v = *value;
    // These tests must come before the cast, as converting a double that does not fit an int is
    // undefined behaviour.
    if (!std::isfinite(v) || v < 1 || v > 600 || std::floor(v) != v) {
        return std::nullopt;
    }
    return static_cast<int>(v);
}

namespace {

// The limit counts user-perceived characters, so a letter is not split from its combining accent,
// and the result can hold more UTF-16 units than `limit`.
void cut(QString& text, qsizetype limit)
{
    text = WireJson::graphemeLeft(text, limit);
}

void cut(std::optional<QString>& text, qsizetype limit)
{
    if (text) {
        cut(*text, limit);
    }
}

} // namespace

// Works on a copy, so the original keeps its full texts: a title of 600 characters comes back with
// its first 512.
YouTubeTabState YouTubeTabState::sanitized() const
{
    YouTubeTabState copy = *this;
    cut(copy.uuid, 128);
    cut(copy.url, 2048);
    cut(copy.videoID, 64);
    cut(copy.title, 512);
    cut(copy.channel, 256);
    cut(copy.repeatMode, 32);
    return copy;
}

Result<QJsonObject> YouTubeTabState::toJson() const
{
    // Checked before anything is written, because JSON has no NaN or infinity. Ranges are not
    // tested here, only on decoding.
    for (double number : {duration, currentTime, volume, playbackRate}) {
        if (!std::isfinite(number)) {
            return fail(QString(WireJson::kEncodingError),
                        QStringLiteral("A tab state with a number that is not finite cannot be written."));
        }
    }
    QJsonObject o;
    // Leaves out the key of an unset field. The parameter is generic because it serves optionals
    // of text, int and qint64 alike.
    const auto put = [&o](const char* key, const auto& optional) {
        if (optional) {
            o.insert(QLatin1String(key), *optional);
        }
    };
    put("uuid", uuid);
    o.insert(QLatin1String("url"), url);
    put("videoId", videoID);
    o.insert(QLatin1String("title"), title);
    put("channel", channel);
    o.insert(QLatin1String("duration"), duration);
    o.insert(QLatin1String("currentTime"), currentTime);
    o.insert(QLatin1String("playing"), playing);
    o.insert(QLatin1String("isAdPlaying"), isAdPlaying);
    o.insert(QLatin1String("adSkip"), youTubeAdSkipText(adSkip));
    put("adSkipIn", adSkipIn);
    o.insert(QLatin1String("readyState"), readyState);
    o.insert(QLatin1String("volume"), volume);
    o.insert(QLatin1String("muted"), muted);
    o.insert(QLatin1String("playbackRate"), playbackRate);
    put("repeatMode", repeatMode);
    o.insert(QLatin1String("captionsEnabled"), captionsEnabled);
    o.insert(QLatin1String("theaterEnabled"), theaterEnabled);
    o.insert(QLatin1String("fullscreenEnabled"), fullscreenEnabled);
    put("eventReason", eventReason);
    put("eventOrigin", eventOrigin);
    put("playbackPolicy", playbackPolicy);
    put("pauseDiagnostic", pauseDiagnostic);
    put("lastUserPauseAtMs", lastUserPauseAtMs);
    o.insert(QLatin1String("seq"), seq);
    o.insert(QLatin1String("updatedAtMs"), updatedAtMs);
    put("tabId", tabId);
    put("v", csVersion);
    return o;
}

namespace {

// A peer's numbers are held to what a tab can report before anything does
// sums with them or turns them into integers: a required one out of range
// refuses the state, an optional one counts as absent.
void checkRanges(WireReader& r, YouTubeTabState& s)
{
    using namespace NumberPolicy;
    if (!isPlausibleSeconds(s.duration)) {
        r.failWith("duration", QStringLiteral("out of range"));
    }
    if (!isPlausibleSeconds(s.currentTime)) {
        r.failWith("currentTime", QStringLiteral("out of range"));
    }
    // Written as a negated range so that NaN, which fails these comparisons, is refused as well.
    if (!(s.volume >= 0 && s.volume <= 1)) {
        r.failWith("volume", QStringLiteral("out of range"));
    }
    if (!(s.playbackRate >= 0 && s.playbackRate <= 16)) {
        r.failWith("playbackRate", QStringLiteral("out of range"));
    }
    if (!isPlausibleTimestampMs(s.updatedAtMs)) {
        r.failWith("updatedAtMs", QStringLiteral("out of range"));
    }
    if (s.lastUserPauseAtMs && !isPlausibleTimestampMs(*s.lastUserPauseAtMs)) {
        s.lastUserPauseAtMs.reset();
    }
    // Counters and identifiers: whole numbers a double holds exactly.
    constexpr qint64 kLargestCount = qint64(1) << 53;
    // 2^53 is 9007199254740992; beyond it, neighbouring whole numbers start to share one double.
    // seq has no absent state, so a value out of range becomes 0, the same as a missing key in
    // fromJson().
    if (s.seq < 0 || s.seq > kLargestCount) {
        s.seq = 0;
    }
    // Falls back to 0 like seq: a readyState of 7 is read as 0, and the state is still accepted.
    if (s.readyState < 0 || s.readyState > 4) {
        s.readyState = 0;
    }
    // Pointers let the loop reset the fields themselves; a tabId of -1 becomes absent without
    // refusing the state.
    for (std::optional<qint64>* id : {&s.tabId, &s.csVersion}) {
        if (*id && (**id < 0 || **id > kLargestCount)) {
            id->reset();
        }
    }
}

} // namespace

Result<YouTubeTabState> YouTubeTabState::fromJson(const QJsonObject& object)
{
    WireReader r(object, QStringLiteral("tab state"));
    YouTubeTabState s;
    s.uuid = r.optionalText("uuid");
    s.url = r.requiredText("url");
    s.videoID = r.optionalText("videoId");
    s.title = r.requiredText("title");
    s.channel = r.optionalText("channel");
    s.duration = r.requiredNumber("duration");
    s.currentTime = r.requiredNumber("currentTime");
    s.playing = r.requiredFlag("playing");
    // These three reads depend on their order: adSkip needs isAdPlaying, and adSkipIn needs
    // adSkip. A missing isAdPlaying counts as false, so "countdown" with 5 seconds then yields
    // none and no seconds.
    s.isAdPlaying = r.optionalFlag("isAdPlaying").value_or(false);
    s.adSkip = adSkipFrom(r.lenientText("adSkip"), s.isAdPlaying);
    s.adSkipIn = adSkipSeconds(r.lenientNumber("adSkipIn"), s.adSkip);
    s.readyState = r.optionalInteger("readyState").value_or(0);
    s.volume = r.requiredNumber("volume");
    s.muted = r.requiredFlag("muted");
    s.playbackRate = r.requiredNumber("playbackRate");
    s.repeatMode = r.optionalText("repeatMode");
    s.captionsEnabled = r.requiredFlag("captionsEnabled");
    s.theaterEnabled = r.requiredFlag("theaterEnabled");
    s.fullscreenEnabled = r.requiredFlag("fullscreenEnabled");
    s.eventReason = r.optionalText("eventReason");
    s.eventOrigin = r.optionalText("eventOrigin");
    s.playbackPolicy = r.optionalText("playbackPolicy");
    s.pauseDiagnostic = r.optionalText("pauseDiagnostic");
    s.lastUserPauseAtMs = r.optionalInteger("lastUserPauseAtMs");
    s.seq = r.optionalInteger("seq").value_or(0);
    s.updatedAtMs = r.requiredInteger("updatedAtMs");
    s.tabId = r.optionalInteger("tabId");
    s.csVersion = r.optionalInteger("v");
    // Must run after the last read and before the ok() check, since a refused range is recorded in
    // `r` and acted on only there.
    checkRanges(r, s);
    if (!r.ok()) {
        return tl::unexpected<Error>(r.error());
    }
    return s;
}

} // namespace larkspin
