/*
 * Holds the rules for playback actions on a YouTube tab as functions that keep no state of their
 * own; callers pass in times, flags and the history. One group decides whether an action starts,
 * waits or is dropped, and whether it can reach a tab. Another compares song keys taken before and
 * after a command to tell a track change from a restart. record() and stepBack() work as a pair on
 * one History: a step back notes the address it expects, and the next recorded address settles it.
 */
#include "nowplaying/YouTubeActionPolicy.h"

#include "bridge/YouTubeBrowserPolicy.h"
#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "nowplaying/YouTubeURLPolicy.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace larkspin::YouTubeActionPolicy {

namespace {

bool isPlayPause(std::optional<PlayerAction> action)
{
    return action == PlayerAction::toggle || action == PlayerAction::resume;
}

} // namespace

Intake intake(bool inFlight, std::optional<PlayerAction> current, std::optional<PlayerAction> queued,
              PlayerAction incoming)
{
    if (!inFlight) {
        return Intake::start;
    }
    // Tested before the equality check below, so a second toggle during a toggle waits instead of
    // being dropped: two quick presses are two changes of state.
    if (isPlayPause(current) && isPlayPause(incoming)) {
        return Intake::coalesce;
    }
    if (incoming == current || incoming == queued) {
        return Intake::drop;
    }
    return Intake::queue;
}

bool isStale(bool inFlight, qint64 startedAtMs, qint64 nowMs)
{
    // A start time of 0 or less never counts as stale. An action started at 1000 is stale from
    // 4000 on, not at 3999.
    return inFlight && startedAtMs > 0 && nowMs - startedAtMs >= kStaleAfterMs;
}

qint64 actionLockWindowMs(PlayerAction action)
{
    switch (action) {
    case PlayerAction::prev:
    case PlayerAction::next:
        return 580;
    case PlayerAction::toggle:
    case PlayerAction::resume:
        return 340;
    case PlayerAction::panelToggle:
    case PlayerAction::playURL:
        return 450;
    }
    return 450;
}

bool isThrottled(PlayerAction action)
{
    return action == PlayerAction::panelToggle || action == PlayerAction::playURL;
}

bool isNavigation(PlayerAction action)
{
    return action == PlayerAction::prev || action == PlayerAction::next;
}

bool isRecent(qint64 updatedAtMs, qint64 nowMs, qint64 maxAgeMs)
{
    const qint64 age = nowMs - updatedAtMs;
    return age >= 0 && age < maxAgeMs;
}

bool isWithin(qint64 updatedAtMs, qint64 nowMs, qint64 maxAgeMs)
{
    const qint64 age = nowMs - updatedAtMs;
    return age >= 0 && age <= maxAgeMs;
}

TabOutcome tabOutcome(PlayerAction action, bool hasTab, bool recentState, bool resumable, bool playingNow)
{
    // The order matters: a found tab wins over everything, then a recent report, and only without
    // both does it count whether there is something to resume.
    if (hasTab) {
        return TabOutcome::dispatch;
    }
    if (recentState) {
        return TabOutcome::dispatchOnRecentState;
    }
    if (!resumable) {
        return TabOutcome::ignoredNoTab;
    }
    // A toggle while something plays would be a pause, which has no use for a recovery. When
    // nothing plays it is a play, and is handled like resume.
    if (action == PlayerAction::toggle) {
        return playingNow ? TabOutcome::ignoredNoActiveTab : TabOutcome::recovery;
    }
    if (action == PlayerAction::resume) {
        return TabOutcome::recovery;
    }
    return TabOutcome::ignoredNoActiveTab;
}

Recovery recovery(qint64 stateAgeMs, const QString& lastError)
{
    // Either error code rules out a missing tab however old the state is, since a page had to be
    // there to report it.
    if (stateAgeMs >= 120000 && !lastError.contains(QLatin1String("tab-unresponsive"))
        && !lastError.contains(QLatin1String("autoplay-blocked"))) {
        return Recovery::noTabConfirmed;
    }
    return Recovery::asleep;
}

SongKeys songKeys(const PlayerState& shown)
{
    const QString url = shown.url.trimmed();
    SongKeys keys;
    keys.video = Normalizer::extractVideoID(url).value_or(url);
    keys.title = TitleCleaner::clean(shown.track).trimmed().toLower();
    keys.position = shown.position;
    return keys;
}

bool songChanged(const SongKeys& before, const SongKeys& now)
{
    // A key that appears where there was none counts as a change, but one that vanishes does not,
    // so a state briefly without texts confirms nothing.
    return (!before.video.isEmpty() && !now.video.isEmpty() && before.video != now.video)
        || (!before.title.isEmpty() && !now.title.isEmpty() && before.title != now.title)
        || (before.video.isEmpty() && !now.video.isEmpty()) || (before.title.isEmpty() && !now.title.isEmpty());
}

bool rewound(const SongKeys& before, const SongKeys& now, double elapsedSeconds, double windowSeconds)
{
    if (before.video.isEmpty() || before.video != now.video) {
        return false;
    }
    const double was = std::max(before.position, 0.0);
    const double is = std::max(now.position, 0.0);
    // The limit shrinks for short positions: from 100 s in, the new position must be below 2.2 s,
    // but from 5 s in, below 1.75 s (0.35 × 5).
    return was > 4.0 && elapsedSeconds >= windowSeconds && is < std::min(0.35 * was, 2.2);
}

void record(History& history, const QString& url)
{
    const std::optional<QString> canonical = YouTubeURLPolicy::canonicalYouTubePlaybackURL(url);
    if (!canonical) {
        return;
    }
    // The expected address arrived, so the list stays as it is and the index keeps its place for
    // another step back.
    if (history.pendingTarget == canonical) {
        history.pendingTarget.reset();
        return;
    }
    // Any other valid address means the step back was overtaken, so its target must not swallow a
    // later report.
    history.pendingTarget.reset();
    // The entry a step back reached keeps being reported while it plays.
    const bool positionedOnIt = history.index >= 0 && history.index < history.urls.size()
        && history.urls.at(history.index) == *canonical;
    if (positionedOnIt || (!history.urls.isEmpty() && history.urls.last() == *canonical)) {
        return;
    }
    history.urls.append(*canonical);
    while (history.urls.size() > kHistoryLimit) {
        history.urls.removeFirst();
    }
    // The new entry is the newest and trimming may have shifted the rest, so the old position no
    // longer holds. The next stepBack() finds its place again.
    history.index = -1;
}

std::optional<QString> stepBack(History& history, const QString& shownURL)
{
    if (history.urls.isEmpty()) {
        return std::nullopt;
    }
    int i = history.index;
    // Without a valid position, the last occurrence of the shown address is the starting point,
    // else the newest entry. With A, B, C and C shown, i is 2 and the step goes to B; the next one
    // starts from index 1 and goes to A.
    if (i < 0 || i >= history.urls.size()) {
        const std::optional<QString> shown = YouTubeURLPolicy::canonicalYouTubePlaybackURL(shownURL);
        const int found = shown ? static_cast<int>(history.urls.lastIndexOf(*shown)) : -1;
        i = found >= 0 ? found : static_cast<int>(history.urls.size()) - 1;
        history.index = i;
    }
    if (i <= 0) {
        return std::nullopt;
    }
    history.index = i - 1;
    history.pendingTarget = history.urls.at(i - 1);
    return history.pendingTarget;
}

std::optional<QString> autoplayURL(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (!YouTubeURLPolicy::isYouTubeURL(trimmed)) {
        return std::nullopt;
    }
    QUrl parsed(trimmed, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return std::nullopt;
    }
    QUrlQuery query(parsed);
    // Items are read and written back fully encoded, so the escapes in the other items survive.
    // "v=x&AutoPlay=0&t=5" becomes "v=x&autoplay=1&t=5", in the same order.
    auto items = query.queryItems(QUrl::FullyEncoded);
    const auto found = std::find_if(items.begin(), items.end(), [](const auto& item) {
        return item.first.compare(QLatin1String("autoplay"), Qt::CaseInsensitive) == 0;
    });
    if (found != items.end()) {
        *found = {QStringLiteral("autoplay"), QStringLiteral("1")};
    } else {
        items.append({QStringLiteral("autoplay"), QStringLiteral("1")});
    }
    query.setQueryItems(items);
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

QString messageForCommandError(const QString& error, bool chromiumStandsIn, const QString& siteDomain)
{
    if (chromiumStandsIn) {
        if (auto line = YouTubeBrowserPolicy::chromeCommandErrorLine(error, QStringLiteral("Chromium"))) {
            return *line;
        }
    }
    const QString e = error.toLower();
    if (e.contains(QLatin1String("background playback"))) {
        return QStringLiteral("Safari blocked playback. Set %1 Auto-Play to Allow All Auto-Play.").arg(siteDomain);
    }
    if (e.contains(QLatin1String("autoplay did not start"))) {
        return QStringLiteral("Safari blocked autoplay. Set %1 Auto-Play to Allow All Auto-Play.").arg(siteDomain);
    }
    // An empty line tells the caller to show nothing.
    if (e.contains(QLatin1String("next command")) || e.contains(QLatin1String("previous command"))) {
        return {};
    }
    if (e.contains(QLatin1String("no video element"))) {
        return QStringLiteral("YouTube player is still loading.");
    }
    if (e.contains(QLatin1String("autoplay-blocked"))) {
        return QStringLiteral("Press play to start");
    }
    if (e.contains(QLatin1String("tab-unresponsive"))) {
        return QStringLiteral("YouTube tab is asleep. Click the tab in Safari once.");
    }
    // A text with a space is taken as a readable sentence and shown unchanged; a bare code gets
    // the general line below.
    if (error.contains(QLatin1Char(' '))) {
        return error;
    }
    return QStringLiteral("YouTube didn't respond. Try again.");
}

std::optional<QString> resyncState(const QString& shownState, bool targetPlaying,
                                   const std::optional<YouTubeTabState>& tab, qint64 nowMs)
{
    const QString target = targetPlaying ? QStringLiteral("playing") : QStringLiteral("paused");
    // The display has already moved away from what the command aimed for, so there is nothing to
    // take back.
    if (shownState != target) {
        return std::nullopt;
    }
    const bool tabPlaying = tab && tab->playing && isRecent(tab->updatedAtMs, nowMs, 12000);
    const QString bridgeState = tabPlaying ? QStringLiteral("playing") : QStringLiteral("paused");
    if (bridgeState == shownState) {
        return std::nullopt;
    }
    return bridgeState;
}

} // namespace larkspin::YouTubeActionPolicy
