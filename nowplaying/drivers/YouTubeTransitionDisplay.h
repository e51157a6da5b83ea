#pragma once

#include "bridge/wire/YouTubeTabState.h"
#include "core/PlayerState.h"
#include "core/async/Clock.h"
#include "nowplaying/YouTubeDisplayPolicy.h"
#include "nowplaying/YouTubeStatePolicy.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>

namespace larkspin {

class YouTubeConnection;

// What the YouTube display shows while the tab is between two answers: the
// track transition (from a command or a report of another video until the
// tab confirms it, or 4.3 s: a soft end that keeps the loading look), the ad
// with the chosen song held under it, the pending and loading marks, and the
// short control message.
class YouTubeTransitionDisplay {
public:
    struct Hooks {
        // A transition ended soft: ask the tab again, the video may have
        // come without a word.
        std::function<void()> softTimedOut;
        // An opened address was confirmed but the page settled paused.
        std::function<void()> openSettledPaused;
    };

    YouTubeTransitionDisplay(YouTubeConnection& connection, Hooks hooks);

    // ---- the pending and loading marks
    void showPending();
    void clearTransientLoading(bool forceMetaClear);

    // ---- the track transition
    bool isLoading() const { return transition_.loading; }
    bool softTimedOut() const { return transition_.softTimedOut; }
    bool inTransition() const { return transition_.loading || transition_.softTimedOut; }
    // The video the transition heads for (kept trimmed, never empty); none
    // outside a transition.
    std::optional<QString> pendingVideoID() const { return inTransition() ? transition_.target : std::nullopt; }
    void beginTrackTransition(const QString& reason, const std::optional<QString>& target = std::nullopt,
                              bool force = true);
    void finishTrackTransition(bool softTimeout, const QString& reason,
                               const std::optional<QString>& confirmedVideoID = std::nullopt);
    // A report's word on the transition (it may begin, be confirmed or time
    // out), and the marks the states built from the report get: outside a
    // transition they keep the marks they were built with.
    YouTubeDisplayPolicy::Transition takeReport(const YouTubeTabState& telemetry);
    void updateTrackTransition(const YouTubeTabState& sample);
    void maybeHandleTransitionTimeout();
    // The source is left: the loading look goes, its baseline stays.
    void dropLoading();
    void reset();

    // ---- the ad
    bool isAdPlaying() const { return isAdPlaying_; }
    double adLength() const { return adLength_; }
    YouTubeAdSkip adSkip() const { return adSkip_.skip; }
    std::optional<int> adSkipIn() const { return adSkip_.skipIn; }
    void setAdPlaying(bool isAd);
    // The ad's report: the first of `held` with a song's metadata stays on
    // display under it.
    void applyAdSuppressedState(const YouTubeTabState& telemetry, bool playing, const QString& source,
                                std::initializer_list<std::optional<PlayerState>> held);
    bool adShowsTab() const;
    void showTabForSkip();

    // ---- messages
    const std::optional<QString>& controlMessage() const { return controlMessage_; }
    void showControlMessage(const QString& text);
    void clearControlMessage();
    // `asleep`: the tab did not answer; else nothing could be reached.
    void showNotConnected(bool asleep);

private:
    // The transition as the display marks it now.
    YouTubeDisplayPolicy::Transition phase() const;
    // Marks what the display will show, and shows it when that changed it.
    void showMarked(YouTubeDisplayPolicy::Transition transition, YouTubeDisplayPolicy::Command command);
    void noteAdSkip(YouTubeAdSkip skip, std::optional<int> seconds);

    YouTubeConnection& c_;
    Hooks hooks_;

    struct Transition {
        bool loading = false;
        qint64 startedAtMs = 0;
        QString baseline; // the video shown at the start; after a confirmed end, that video
        std::optional<QString> target;
        bool softTimedOut = false;
        QString reason;
    };
    Transition transition_;
    static constexpr qint64 kTransitionTimeoutMs = 4300;
    Clock::TimerHandle transitionTimeout_;

    bool isAdPlaying_ = false;
    double adLength_ = 0;
    YouTubeStatePolicy::AdSkip adSkip_;

    std::optional<QString> controlMessage_;
    Clock::TimerHandle controlMessageExpiry_;
};

} // namespace larkspin
