/*
 * Plays a browser bridge with a single tab, for tests. A sent command is recorded in sent_, the
 * script picks a Reaction to it, act() changes tab_, and snapshot() turns the tab into a state
 * that announce() keeps as lastState_ and signals. Delayed reports and acknowledgements wait on
 * the test's clock, so they come when that clock reaches them. Without a tab from openTab(),
 * commands are still recorded but change nothing and get no acknowledgement.
 */
#include "tests/support/youtube/FakeYouTubeBridge.h"

#include <algorithm>

namespace larkspin::test {

namespace {

// The videos of the fake's playlist are "aaaaaaaaaaa", "bbbbbbbbbbb", …:
// next and previous step through the letters.
QString videoIn(const QString& url)
{
    // Takes up to eleven characters after the first "v=", so "watch?v=bbbbbbbbbbb&t=5" gives
    // "bbbbbbbbbbb"; without "v=" the result is a null string.
    const int at = url.indexOf(QStringLiteral("v="));
    return at < 0 ? QString() : url.mid(at + 2, 11);
}

QString stepped(const QString& videoID, int step)
{
    // Just the first letter counts, and an empty ID counts as 'a', so a step forward from it gives
    // "bbbbbbbbbbb".
    const QChar first = videoID.isEmpty() ? QChar('a') : videoID.front();
    // The ends hold rather than wrap: a step back from 'a' stays at 'a', a step forward from 'z'
    // stays at 'z'.
    const char letter = static_cast<char>(std::clamp(first.toLatin1() + step, int('a'), int('z')));
    return QString(11, QChar(letter));
}

} // namespace

QString FakeYouTubeBridge::watchURL(const QString& videoID)
{
    return QStringLiteral("https://www.youtube.com/watch?v=") + videoID;
}

FakeYouTubeBridge::FakeYouTubeBridge(Clock& clock) : clock_(clock) {}

void FakeYouTubeBridge::announce(const YouTubeTabState& state)
{
    // Stored before the signals, so a slot that reads lastState() sees this same report.
    lastState_ = state;
    emit lastStateChanged();
    emit tabReportAccepted(state, ++acceptedReports_);
}

// The stop ends the wait of a pending sendCommandAwaitAck(), which then checks its own copy of the
// token before it touches the tab.
FakeYouTubeBridge::~FakeYouTubeBridge() { stop_.request_stop(); }

void FakeYouTubeBridge::later(Clock::Duration delay, std::function<void()> fn)
{
    timers_.push_back(clock_.after(delay, std::move(fn)));
}

void FakeYouTubeBridge::openTab(const QString& url, bool playing)
{
    // A new tab starts without a repeat mode, so setPageRepeatMode() has to follow openTab();
    // before it, the mode is dropped.
    tab_ = Tab{url, playing, 0, std::nullopt};
    report();
}

void FakeYouTubeBridge::setPageRepeatMode(std::optional<QString> mode)
{
    if (tab_) {
        tab_->repeatMode = std::move(mode);
    }
}

void FakeYouTubeBridge::closeTab()
{
    tab_.reset();
    lastState_.reset();
    emit lastStateChanged();
}

YouTubeTabState FakeYouTubeBridge::snapshot(Origin origin)
{
    // Needs an open tab: tab_ is read unchecked here, and the callers test it first.
    YouTubeTabState state;
    state.uuid = QStringLiteral("tab-1");
    state.url = tab_->url;
    state.videoID = videoIn(tab_->url);
    state.title = QStringLiteral("Video ") + state.videoID.value_or(QString());
    state.duration = 200;
    state.currentTime = tab_->currentTime;
    state.playing = tab_->playing;
    state.repeatMode = tab_->repeatMode;
    state.readyState = 4;
    state.volume = 1;
    // Two snapshots of an unchanged tab still differ in seq; a state given to publish() keeps its
    // own number and leaves this count alone.
    state.seq = ++seq_;
    state.updatedAtMs = clock_.nowMs();
    // What a page says of why it reports: its player's own event after a
    // command or a click, the answer to a state request.
    switch (origin) {
    case Origin::query:
        state.eventReason = QStringLiteral("query");
        break;
    case Origin::command:
        state.eventOrigin = QStringLiteral("command");
        [[fallthrough]];
    case Origin::page:
        // The reason is the tab's state after the command, not the command's name: a seek in a
        // paused tab reports "pause".
        state.eventReason = tab_->playing ? QStringLiteral("play") : QStringLiteral("pause");
        break;
    }
    return state;
}

void FakeYouTubeBridge::report(Origin origin)
{
    // A delayed report may come due after closeTab(); it is then dropped.
    if (!tab_) {
        return;
    }
    announce(snapshot(origin));
}

void FakeYouTubeBridge::publish(const YouTubeTabState& state)
{
    announce(state);
}

void FakeYouTubeBridge::actOnPage(YouTubeBridgeCommandName name)
{
    // Bypasses sent_ and the script, as no command went through the bridge.
    if (act(name, std::nullopt)) {
        report(Origin::page);
    }
}

void FakeYouTubeBridge::ageLastReport(qint64 ageMs)
{
    if (lastState_) {
        lastState_->updatedAtMs = clock_.nowMs() - ageMs;
    }
}

QStringList FakeYouTubeBridge::sentNames() const
{
    QStringList names;
    for (const Sent& sent : sent_) {
        names << youTubeBridgeCommandNameText(sent.name);
    }
    return names;
}

bool FakeYouTubeBridge::act(YouTubeBridgeCommandName name, const std::optional<YouTubeBridgeCommandParams>& params)
{
    // The result says whether the command counts as carried out; the reports after it hang on
    // that.
    if (!tab_) {
        return false;
    }
    switch (name) {
    case YouTubeBridgeCommandName::play:
        tab_->playing = true;
        return true;
    case YouTubeBridgeCommandName::pause:
        tab_->playing = false;
        return true;
    case YouTubeBridgeCommandName::toggle:
    case YouTubeBridgeCommandName::playPause:
        tab_->playing = !tab_->playing;
        return true;
    case YouTubeBridgeCommandName::next:
    case YouTubeBridgeCommandName::prev:
        tab_->url = watchURL(stepped(videoIn(tab_->url), name == YouTubeBridgeCommandName::next ? 1 : -1));
        tab_->currentTime = 0;
        tab_->playing = true;
        return true;
    case YouTubeBridgeCommandName::setRepeatMode:
        if (!params || !params->repeatMode) {
            return false;
        }
        tab_->repeatMode = *params->repeatMode;
        return true;
    case YouTubeBridgeCommandName::openURL:
        if (!params || !params->url) {
            return false;
        }
        tab_->url = *params->url;
        tab_->currentTime = 0;
        tab_->playing = true;
        return true;
    case YouTubeBridgeCommandName::seekToTime:
        // A seek without seconds goes to the start.
        tab_->currentTime = params && params->seconds ? *params->seconds : 0;
        return true;
    default:
        // Commands the tab does not model count as carried out, so their report still follows.
        return true;
    }
}

void FakeYouTubeBridge::sendCommand(YouTubeBridgeCommandName command,
                                    std::optional<YouTubeBridgeCommandParams> params)
{
    // Recorded before the script runs, so the script can already find this send in sent().
    sent_.push_back({command, params, std::nullopt, clock_.nowMs()});
    const Reaction reaction = script_ ? script_(sent_.back()) : Reaction{};
    if (reaction.acts && act(command, params) && reaction.reportAfter) {
        later(*reaction.reportAfter, [this] { report(Origin::command); });
    }
}

QCoro::Task<std::optional<YouTubeCommandAck>> FakeYouTubeBridge::sendCommandAwaitAck(
    YouTubeBridgeCommandName command, std::optional<YouTubeBridgeCommandParams> params, Clock::Duration timeout)
{
    sent_.push_back({command, params, timeout, clock_.nowMs()});
    const Sent sent = sent_.back();
    const Reaction reaction = script_ ? script_(sent) : Reaction{};
    const std::stop_token token = stop_.get_token();
    // A lag equal to the timeout is too late: ackLag 20 with timeout 20 gives no acknowledgement.
    if (!reaction.acknowledge || reaction.ackLag >= timeout || !tab_) {
        if (reaction.acts && tab_) {
            // A page that acts but whose answer is lost.
            act(command, params);
            if (reaction.reportAfter) {
                later(*reaction.reportAfter, [this] { report(Origin::command); });
            }
        }
        // The sender waits out its full timeout, even with no tab, while a report scheduled above
        // runs from the time of the send.
        co_await clock_.sleep(timeout, token);
        co_return std::nullopt;
    }
    co_await clock_.sleep(reaction.ackLag, token);
    // The tab may have been closed during the lag, so it is checked again before act() and
    // snapshot().
    if (token.stop_requested() || !tab_) {
        co_return std::nullopt;
    }
    // The tab acts after the lag, not at the send, so the state in the acknowledgement shows the
    // result.
    const bool acted = reaction.acts && act(command, params);
    YouTubeCommandAck ack;
    ack.commandId = QStringLiteral("cmd-%1").arg(sent_.size());
    ack.ok = reaction.ok;
    if (!reaction.error.isEmpty()) {
        ack.error = reaction.error;
    }
    ack.updatedAtMs = clock_.nowMs();
    if (reaction.ackCarriesState) {
        ack.state = snapshot(Origin::command);
        ack.seq = ack.state->seq;
        // As the bridge does: the acknowledgement's report is followed
        // before the acknowledgement is handed to its sender.
        announce(*ack.state);
    }
    if (acted && reaction.reportAfter) {
        later(*reaction.reportAfter, [this] { report(Origin::command); });
    }
    co_return ack;
}

void FakeYouTubeBridge::requestState()
{
    ++stateRequests_;
    if (stateRequestLag_) {
        later(*stateRequestLag_, [this] { report(Origin::query); });
    }
}

QCoro::Task<bool> FakeYouTubeBridge::ensureReady(Clock::Duration)
{
    co_return ready_;
}

QCoro::Task<bool> FakeYouTubeBridge::probeReady(Clock::Duration)
{
    co_return ready_;
}

QCoro::Task<bool> FakeYouTubeBridge::hasAnyYouTubeTabOpen(qint64)
{
    if (tabScans_.empty()) {
        co_return tab_.has_value();
    }
    const bool answer = tabScans_.front();
    // The last answer stays in the queue: {false, true} answers false, then true from there on.
    if (tabScans_.size() > 1) {
        tabScans_.pop_front();
    }
    co_return answer;
}

} // namespace larkspin::test
