/*
 * Gives the desktop lyrics tests a controller whose surroundings they can steer by hand. A test
 * changes the plain members that stand for the player, then calls feed() to report them; the
 * controller reads the same members through callbacks. Time passes only through advance(), and
 * queued work runs in turn(), which the steering helpers call at their end. make() has to come
 * before anything that touches the controller or the watcher, governor and wallpaper pointers.
 */
#pragma once

#include "core/UserDefaults.h"
#include "core/async/ManualClock.h"
#include "desktoplyrics/DesktopLyricsController.h"
#include "desktoplyrics/DesktopLyricsEnergyStatus.h"
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "lyrics/LyricsEngine.h"
#include "settings/SettingsStore.h"
#include "tests/desktoplyrics/DesktopLyricsFakes.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/ui/lyrics/PlayingLyrics.h"

#include <QCoreApplication>
#include <QHash>

#include <chrono>
#include <memory>

namespace larkspin::test {

// The real controller, lyrics engine, settings and user defaults over fake
// stages, screens, watcher, governor and wallpaper, on a manual clock. Two
// screens side by side; a song whose lines start every 10 s.
class DesktopLyricsControllerFixture : public PlayingLyrics {
protected:
    static constexpr std::uint32_t mainDisplay = 11;
    static constexpr std::uint32_t sideDisplay = 22;

    void SetUp() override
    {
        PlayingLyrics::SetUp();
        // Set before the settings store is built on this clock.
        clock.setNow(Clock::TimePoint(std::chrono::milliseconds(1'800'000'000'000)));
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("settings.json")), clock, loginItem);
        defaults = std::make_unique<UserDefaults>(path(QStringLiteral("defaults.ini")));
        // The second screen starts at 1512, the width of the first, so they touch without
        // overlapping.
        screens.list = {screen(mainDisplay, 0), screen(sideDisplay, 1512)};
        publishLines(QStringLiteral("Song"), 5, true);
    }

    void TearDown() override
    {
        // The controller holds references to the engine and settings and callbacks into this
        // fixture, so it goes before the base class takes its part down.
        controller.reset();
        PlayingLyrics::TearDown();
    }

    static DesktopScreen screen(std::uint32_t id, double x)
    {
        DesktopScreen s;
        s.displayID = id;
        s.name = QStringLiteral("screen-%1").arg(id);
        s.frame = {x, 0, 1512, 982};
        s.visibleFrame = {x, 80, 1512, 869};
        return s;
    }

    // The provider's answer for `title`: `count` lines at 10, 20, 30 … s.
    void publishLines(const QString& title, int count, bool synced)
    {
        QList<LyricLine> lines;
        for (int i = 0; i < count; ++i) {
            lines.append(LyricLine{QString::number(i), 10.0 * (i + 1), QStringLiteral("line %1").arg(i), std::nullopt,
                                   std::nullopt});
        }
        // Filed by title; publishing the same title again replaces the earlier answer.
        provider.answers[title] =
            LyricsResult{title, {}, {}, LyricsProvider::lrclib, std::move(lines), synced, std::nullopt};
    }

    void make()
    {
        auto watcherOwned = std::make_unique<FakeWatcher>();
        auto governorOwned = std::make_unique<FakeGovernor>();
        auto wallpaperOwned = std::make_unique<FakeWallpaper>();
        // Ownership moves into the controller below, so the plain pointers are taken first. They
        // are valid as long as that controller lives.
        watcher = watcherOwned.get();
        governor = governorOwned.get();
        wallpaper = wallpaperOwned.get();
        // The callbacks read the members when they are called, so later edits by a test are seen
        // without building the controller again.
        DesktopLyricsController::Playback playback{
            [this] { return context; },
            [this] {
                PlayerState s;
                s.state = playing ? QStringLiteral("playing") : QStringLiteral("paused");
                s.position = position;
                s.artURL = artURL;
                return s;
            },
            [this] { return advert; },
            [this](bool active) { desktopActive = active; },
        };
        // Unlike the callbacks, contrast is passed as it stands now, so setting it after make()
        // has no effect.
        controller = std::make_unique<DesktopLyricsController>(DesktopLyricsController::Services{
            *settings, *engine, status, energyStatus, *defaults, clock, screens, factory, std::move(governorOwned),
            std::move(watcherOwned), std::move(wallpaperOwned), std::move(playback), nullptr,
            [this] { return rate; }, nullptr, [this](const QString& line) { logs << line; }, contrast});
    }

    void switchOn(bool on = true)
    {
        DesktopLyricsSettings s = settings->desktopLyrics();
        s.isOn = on;
        settings->setDesktopLyrics(s);
        turn();
    }

    void change(const std::function<void(DesktopLyricsSettings&)>& edit)
    {
        // Edits a copy of the current settings and stores it whole, so the fields that edit leaves
        // alone keep their values.
        DesktopLyricsSettings s = settings->desktopLyrics();
        edit(s);
        settings->setDesktopLyrics(s);
        turn();
    }

    // What the app's lyrics feed does when the player reports.
    void feed()
    {
        // The engine is brought up to date first, so that the controller finds the new track and
        // position when it is told.
        engine->followPlayback(context, playing, position, advert);
        engine->updatePlaybackTime(position, advert, false);
        engine->setPlaying(playing);
        controller->playbackChanged(context, playing, advert);
        turn();
    }

    void advance(double seconds)
    {
        // Fractions of a millisecond are dropped.
        clock.advance(std::chrono::milliseconds(qint64(seconds * 1000)));
        turn();
    }

    static void turn()
    {
        // Handling one event can queue another, so a single pass may not be enough; the fixed
        // count keeps the wait bounded.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }

    // Desktop lyrics on with "Song" playing at `at` seconds, its lyrics
    // fetched and a fresh position reported: the main stage shows.
    void playSongWithLyricsOn(double at = 12)
    {
        context = song(QStringLiteral("Song"));
        playing = true;
        position = at;
        make();
        switchOn();
        advance(0.35); // the engine's lookup settles and the answer arrives
        position = at + 0.35;
        feed();
    }

    int logged(const QString& prefix) const
    {
        int n = 0;
        for (const QString& line : logs) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

    DesktopLyricsPolicy::Presentation presentation(std::uint32_t id) const
    {
        // A display the controller has no entry for reads as switched off, so a test cannot tell
        // the two apart here.
        return controller->presentations().value(id, DesktopLyricsPolicy::Presentation::hidden(
                                                         DesktopLyricsPolicy::HiddenReason::switchedOff));
    }

    FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<UserDefaults> defaults;
    DesktopLyricsStatus status;
    DesktopLyricsEnergyStatus energyStatus;
    FakeScreenList screens;
    FakeStageFactory factory;
    // Null until make(), and owned by the controller after it.
    FakeWatcher* watcher = nullptr;
    FakeGovernor* governor = nullptr;
    FakeWallpaper* wallpaper = nullptr;
    // The desktop's contrast setting, when a test gives one before make().
    DesktopContrast* contrast = nullptr;
    // Declared after the objects it refers to, so it would be destroyed before them. The playback
    // members below would go earlier still, which is why TearDown() resets it explicitly.
    std::unique_ptr<DesktopLyricsController> controller;

    // The player's state as the tests set it. Changing a member announces nothing until feed() is
    // called.
    std::optional<LyricsTrackContext> context;
    bool playing = false;
    bool advert = false;
    double position = 0;
    double rate = 1;
    QString artURL;
    // Written by the controller through its playback callback, for tests to read.
    bool desktopActive = false;
    QStringList logs;
};

} // namespace larkspin::test
