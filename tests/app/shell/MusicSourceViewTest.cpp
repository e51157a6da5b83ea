#include "app/shell/PanelWindowController.h"
#include "app/shell/PlaybackWiring.h"
#include "core/AppConfig.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/music/MusicController.h"
#include "tests/app/shell/DelegateWithFakes.h"
#include "tests/support/ViewPictures.h"
#include "ui/chrome/FloatingPanel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelStatusLine.h"
#include "ui/panel/PanelTransport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace larkspin::music_source_view_test {

using namespace std::chrono_literals;

// The delegate as a new user has it on this system, where no Music app runs:
// the Music app's controller over the stand-in runner, whose every script
// finds no app.
class MusicSource : public test::DelegateWithFakes {
protected:
    // Runs `span` of the manual clock in steps, each after what the runner's
    // own thread handed back has landed: a job on the Music queue waits for
    // every script queued before it, which posted its answer on finishing.
    void run(Clock::Duration span)
    {
        for (Clock::Duration done{0}; done < span; done += 50ms) {
            MusicController::queue().runBlocking([] {});
            settle();
            clock.advance(50ms);
        }
        settle();
    }
    QString primary() const { return delegate->playerModel()->status().statusPrimary(); }
    NowPlayingService& nowPlaying() const { return delegate->playback().nowPlaying(); }
    QString musicLog() const { return QDir(AppConfig::logsDir()).filePath(QStringLiteral("Larkspin-music.log")); }
};

TEST_F(MusicSource, AnAppThatIsNotThereShowsNothingPlayingAndEveryCommandComesBackToIt)
{
    delegate->panel().showPanel();
    delegate->settingsStore().setPlaybackSource(PlaybackSource::music);
    run(3s);
    ASSERT_NE(delegate->playerModel(), nullptr);
    EXPECT_EQ(primary().toStdString(), "Nothing playing in Music");
    if (FloatingPanel* window = delegate->panel().window()) {
        test::savePicture(*window, QStringLiteral("panel-music-nothing-playing.png"));
    }

    // Play, next and a seek: nothing refuses them, nothing answers them, and
    // the line comes back within 8 s.
    delegate->playerModel()->transport().performPlayPause();
    delegate->playerModel()->transport().next();
    nowPlaying().seek(30);
    EXPECT_TRUE(nowPlaying().displayState().pending) << "the command shows at once";
    run(8s);
    EXPECT_EQ(primary().toStdString(), "Nothing playing in Music");
    EXPECT_FALSE(nowPlaying().displayState().pending);

    // A minute of polls writes nothing to the Music log.
    run(60s);
    const QFileInfo log(musicLog());
    EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size();
}

} // namespace larkspin::music_source_view_test
