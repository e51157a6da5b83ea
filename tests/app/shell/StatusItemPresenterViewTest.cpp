// The status item's presenter over the real coordinator: its transport button
// pauses what plays and resumes anything else, and its title gives way to the
// application's own where the notch shows the song.
#include "app/shell/AppDelegate.h"
#include "app/shell/PlaybackWiring.h"
#include "app/shell/StatusItemWiring.h"
#include "core/AppNotifications.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "ui/menubar/StatusItemPresenter.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

class StatusItemPresenting : public test::DelegateWithFakes {
protected:
    // The Subsonic fake shows a song in `state` through the coordinator.
    void show(const QString& state)
    {
        delegate->settingsStore().setPlaybackSource(PlaybackSource::subsonic);
        settle();
        subsonic.snapshot.track = u"Waiting in Vain"_qs;
        subsonic.snapshot.artist = u"Quenlow"_qs;
        subsonic.snapshot.state = state;
        subsonic.snapshot.duration = 200;
        subsonic.snapshot.position = 10;
        subsonic.playing = state == u"playing"_qs;
        subsonic.push();
        NowPlayingService* np = &delegate->playback().nowPlaying();
        for (int i = 0; i < 10 && np->displayState().state != state; ++i) {
            clock.advance(std::chrono::milliseconds(100));
            settle();
        }
        ASSERT_EQ(np->displayState().state, state);
    }
};

} // namespace

TEST_F(StatusItemPresenting, TheTransportButtonPausesWhatPlaysAndResumesTheRest)
{
    struct Case {
        const char* state;
        const char* call;
    };
    const Case cases[] = {
        {"playing", "togglePlayPause"},
        {"paused", "resume"},
        {"stopped", "resume"},
    };
    for (const Case& c : cases) {
        show(QString::fromLatin1(c.state));
        subsonic.calls.clear();
        delegate->statusItem().presenter().transportToggle();
        settle();
        EXPECT_TRUE(subsonic.calls.contains(QString::fromLatin1(c.call)))
            << c.state << ": " << qPrintable(subsonic.calls.join(u", "_qs));
    }
}

TEST_F(StatusItemPresenting, TheNotchTakesTheSongOffTheItemWhereItCanShow)
{
    show(u"playing"_qs);
    ASSERT_TRUE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();
    // This session cannot place the notch: choosing it leaves the song here.
    delegate->settingsStore().setNowPlayingDisplay(NowPlayingDisplay::notch);
    settle();
    EXPECT_TRUE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();
    // Where the notch shows the song, the item keeps its icon alone.
    StatusItemPresenter& presenter = delegate->statusItem().presenter();
    bool inNotch = true;
    presenter.setSongInNotch([&inNotch] { return inNotch; });
    presenter.refresh();
    EXPECT_FALSE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();
    inNotch = false;
    presenter.refresh();
    EXPECT_TRUE(item.title().contains(u"Waiting in Vain"_qs)) << item.title().toStdString();
}
