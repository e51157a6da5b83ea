#pragma once

#include <QObject>

#include "core/PlayerAction.h"

namespace larkspin {

class LyricsEngine;
class MiniPlayerModel;
class NowPlayingService;
class PanelInputsReader;

// The transport row's actions (play/pause, the steps through the Up Next
// queue, shuffle and repeat), the seek bar's scrub and the bounce ticks of
// the row's buttons. Apart from the player model so that what the controls
// do is not buried among what the panel shows. Main thread; every collaborator outlives it.
class PanelTransport : public QObject {
    Q_OBJECT
    Q_PROPERTY(int shuffleTick READ shuffleTick NOTIFY shuffleTickChanged)
    Q_PROPERTY(int repeatTick READ repeatTick NOTIFY repeatTickChanged)
    Q_PROPERTY(int swipePrevTick READ swipePrevTick NOTIFY swipePrevTickChanged)
    Q_PROPERTY(int swipeNextTick READ swipeNextTick NOTIFY swipeNextTickChanged)

public:
    PanelTransport(MiniPlayerModel& player, NowPlayingService& nowPlaying, LyricsEngine& lyrics,
                   const PanelInputsReader& reader, QObject* parent = nullptr);

    int shuffleTick() const { return shuffleTick_; }
    int repeatTick() const { return repeatTick_; }
    int swipePrevTick() const { return swipePrevTick_; }
    int swipeNextTick() const { return swipeNextTick_; }
    // A committed trackpad swipe bounces the button of its direction.
    Q_INVOKABLE void noteSwipeCommit(bool previous);
    Q_INVOKABLE void performPlayPause();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void toggleRepeat();
    // The playlist's own shuffle, where the source plays one, without the
    // button's bounce.
    void togglePlaylistShuffle();
    // The seek bar's drag (`ended` false) or release: the release seeks and
    // moves the lyrics along.
    Q_INVOKABLE void scrub(double fraction, bool ended);

signals:
    void shuffleTickChanged();
    void repeatTickChanged();
    void swipePrevTickChanged();
    void swipeNextTickChanged();

private:
    void step(PlayerAction action);

    MiniPlayerModel& player_;
    NowPlayingService& nowPlaying_;
    LyricsEngine& lyrics_;
    const PanelInputsReader& reader_;
    int shuffleTick_ = 0;
    int repeatTick_ = 0;
    int swipePrevTick_ = 0;
    int swipeNextTick_ = 0;
};

} // namespace larkspin
