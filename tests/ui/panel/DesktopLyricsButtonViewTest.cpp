// The desktop-lyrics button and the "On your desktop" chip in the panel,
// offscreen over the real engine, coordinator, lyrics pane and a status the
// test publishes as the desktop-lyrics controller would.
#include "desktoplyrics/DesktopLyricsStatus.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/LyricsPaneModel.h"

#include <QTest>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;
using DesktopLyricsPolicy::HiddenReason;
using Pane = FloatingLyricsPolicy::Pane;

namespace {

class DesktopLyricsButtonView : public PanelView {
protected:
    void TearDown() override
    {
        view.reset();
        pane.reset();
        coordinator.reset();
        viewState.reset();
        PanelView::TearDown();
    }

    // The panel in `layout` on a song with synced lyrics, wired as the
    // application wires it.
    void openOn(PlayerLayout layout)
    {
        provider.withLyrics = {QStringLiteral("Song")};
        open(PlaybackSource::localFiles);
        settings->setPlayerLayout(layout);
        settings->setHapticsEnabled(true);
        viewState = std::make_unique<LyricsViewState>(*lyrics, manual);
        coordinator = std::make_unique<PanelLyricsCoordinator>(
            PanelLyricsCoordinator::Services{*lyrics, *service, *settings, panelState, manual, viewState.get()},
            PanelLyricsCoordinator::Seams{.desktopStatus = &status, .hapticFeedback = [this] { ++haptics; }});
        pane = std::make_unique<LyricsPaneModel>(
            LyricsPaneModel::Services{*lyrics, *service, panelState, *model, manual},
            LyricsPaneModel::Seams{
                .desktopButton = [this] { return coordinator->desktopFacts().button; },
                .toggleDesktopLyrics = [this] { coordinator->toggleDesktopLyrics(); },
            });
        QObject::connect(coordinator.get(), &PanelLyricsCoordinator::desktopButtonChanged, pane.get(),
                         &LyricsPaneModel::controlsChanged);
        model->setLyricsCoordinator(coordinator.get());
        model->setLyricsPane(pane.get());
        view->resize(layout == PlayerLayout::artwork ? QSize(286, 286) : QSize(300, 278));
        showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200));
        advance(500ms); // the availability probe
        ASSERT_TRUE(lyrics->currentTrackHasSyncedLyrics());
    }

    void openLyricsPage()
    {
        panelState.setMode(PanelState::Mode::lyrics);
        advance(400ms);
        ASSERT_TRUE(settlesTo([this] { return item("lyricsPage")->opacity() >= 1 && item("lyricsView"); }));
        settle();
    }

    void setOn(bool on)
    {
        DesktopLyricsSettings value = settings->desktopLyrics();
        value.isOn = on;
        settings->setDesktopLyrics(value);
        settle();
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        ASSERT_TRUE(shown(target));
        const QPointF middle(target->width() / 2, target->height() / 2);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, target->mapToScene(middle).toPoint());
        settle();
    }

    void pointerAt(QPointF at)
    {
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        move.setTimestamp(++eventTime);
        QCoreApplication::sendEvent(view.get(), &move);
        settle();
    }

    static QQuickItem* part(QQuickItem* button, const char* name)
    {
        return button ? button->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }

    // From a's right edge to b's left edge, in the window; a row lays its
    // items out a frame after they come.
    static double gap(QQuickItem* a, QQuickItem* b)
    {
        return b->mapToScene(QPointF(0, 0)).x() - a->mapToScene(QPointF(a->width(), 0)).x();
    }

    static QString tipOf(QQuickItem* button)
    {
        QQuickItem* tip = part(button, "desktopLyricsTip");
        return tip ? tip->property("text").toString() : QString();
    }

    DesktopLyricsStatus status;
    int haptics = 0;
    quint64 eventTime = 1000;
    std::unique_ptr<LyricsViewState> viewState;
    std::unique_ptr<LyricsPaneModel> pane;
};

// In the lyrics pane's top bar: the look of each state, and nothing at all
// once the song has no synced lyrics.
TEST_F(DesktopLyricsButtonView, ThePaneButtonDrawsEachStateAndGoesWithTheSyncedLyrics)
{
    openOn(PlayerLayout::compact);
    openLyricsPage();
    QQuickItem* button = item("lyricsDesktopLyricsButton");
    ASSERT_TRUE(button);

    const struct {
        const char* what;
        bool isOn;
        std::optional<HiddenReason> reason;
        double opacity;
        bool lit;
        const char* help;
    } rows[] = {
        {"off", false, std::nullopt, 0.78, false, "Show lyrics on your desktop"},
        {"on", true, std::nullopt, 1.0, true, "Hide lyrics from your desktop"},
        {"paused on battery", true, HiddenReason::onBattery, 0.35, true, "Paused on battery"},
        {"mirrored", true, HiddenReason::mirrored, 0.35, true, "Hidden while a display is mirrored"},
        {"full screen", true, HiddenReason::fullScreen, 1.0, true, "Hide lyrics from your desktop"},
        {"off again", false, HiddenReason::switchedOff, 0.78, false, "Show lyrics on your desktop"},
    };
    for (const auto& r : rows) {
        setOn(r.isOn);
        status.update(false, false, r.reason);
        settle();
        EXPECT_TRUE(shown(button)) << r.what;
        EXPECT_EQ(button->width(), 18) << r.what;
        EXPECT_DOUBLE_EQ(button->property("glyphOpacity").toDouble(), r.opacity) << r.what;
        EXPECT_EQ(shown(part(button, "desktopLyricsCapsule")), r.lit) << r.what;
        EXPECT_FALSE(part(button, "desktopLyricsShadow")->property("casts").toBool()) << r.what;
        EXPECT_TRUE(part(button, "desktopLyricsPlainGlyph")->isVisible()) << r.what << ": a plain button";
        EXPECT_EQ(tipOf(button), QLatin1String(r.help)) << r.what;
        EXPECT_EQ(button->property("selected").toBool(), r.isOn) << r.what;
        savePicture(*view, QStringLiteral("DesktopLyricsButton-pane-%1.png").arg(QLatin1String(r.what)));
    }

    showLocal(track(QStringLiteral("Hummed"), QStringLiteral("playing"), 15, 200));
    advance(500ms);
    ASSERT_FALSE(lyrics->currentTrackHasSyncedLyrics());
    EXPECT_FALSE(shown(item("desktopLyricsButtonSlot")));
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(button->width(), 0) << "absent takes no space";
}

// Switched on from the lyrics page: the setting, the haptic and one bounce;
// the page gives way at once and the compact layout's lyrics entry becomes
// the chip, whose click brings the page back once the desktop lets go.
TEST_F(DesktopLyricsButtonView, AClickSwitchesOnThePageGivesWayAndTheChipBringsItBack)
{
    openOn(PlayerLayout::compact);
    openLyricsPage();
    Motion::shared().setReduceMotion(false);
    QQuickItem* button = item("lyricsDesktopLyricsButton");

    click(button);
    EXPECT_TRUE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 1);
    EXPECT_EQ(button->property("bounce").toInt(), 1);
    EXPECT_TRUE(coordinator->lyricsHandedToDesktop());
    EXPECT_EQ(panelState.mode(), PanelState::Mode::player);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), Pane::compactPane);

    panelState.setMouseOver(true);
    QQuickItem* chip = item("lyricsOnDesktopButton");
    ASSERT_TRUE(chip);
    ASSERT_TRUE(settlesTo([&] { return shown(chip) && chip->opacity() == 1; }));
    EXPECT_FALSE(shown(item("lyricsButton")));
    EXPECT_EQ(tipOf(chip), QStringLiteral("On your desktop"));
    EXPECT_TRUE(chip->property("selected").toBool());
    EXPECT_TRUE(shown(part(chip, "desktopLyricsCapsule")));
    EXPECT_EQ(chip->width(), 20);
    savePicture(*view, QStringLiteral("DesktopLyricsButton-compact-chip.png"));

    // The first line shows; the chip switches the desktop off, and the page
    // comes back only when the line has gone.
    status.update(true, true, std::nullopt);
    click(chip);
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 2);
    EXPECT_EQ(panelState.mode(), PanelState::Mode::player);
    status.update(false, false, HiddenReason::switchedOff);
    EXPECT_EQ(panelState.mode(), PanelState::Mode::lyrics);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), Pane::none);
}

// Switching off from the page hands nothing over and leaves the page open;
// under reduce motion neither click bounces the glyph.
TEST_F(DesktopLyricsButtonView, ASwitchOffHandsNothingAndReduceMotionHoldsTheGlyphStill)
{
    openOn(PlayerLayout::compact);
    setOn(true);
    openLyricsPage();
    ASSERT_TRUE(Motion::shared().reduceMotion());
    QQuickItem* button = item("lyricsDesktopLyricsButton");

    click(button);
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_EQ(haptics, 1);
    EXPECT_FALSE(coordinator->lyricsHandedToDesktop());
    EXPECT_EQ(panelState.mode(), PanelState::Mode::lyrics);
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), Pane::none);
    EXPECT_EQ(button->property("bounce").toInt(), 0);

    click(button);
    EXPECT_TRUE(settings->desktopLyrics().isOn);
    EXPECT_EQ(panelState.mode(), PanelState::Mode::player);
    EXPECT_EQ(button->property("bounce").toInt(), 0);
    EXPECT_FALSE(button->property("bouncing").toBool());
}

// On the cover in lyrics mode the button stands bare (with its shadow) while
// off and lit while on; switched on, the overlay gives way to the chip in the
// corner tools, whose click brings the overlay back when the desktop lets go.
TEST_F(DesktopLyricsButtonView, OnTheCoverTheButtonStandsBareWhileOffAndTheChipBringsTheOverlayBack)
{
    openOn(PlayerLayout::artwork);
    QQuickItem* button = item("artworkDesktopLyricsButton");
    ASSERT_TRUE(button);
    EXPECT_FALSE(shown(button)) << "only in lyrics mode";

    // The corner fades in and out with lyrics mode, the button 8 to the
    // left of the close button.
    coordinator->openArtworkLyrics();
    ASSERT_TRUE(settlesTo([&] { return shown(button) && gap(button, item("artworkLyricsClose")) == 8; }));
    EXPECT_EQ(button->width(), 24);
    EXPECT_DOUBLE_EQ(button->property("glyphOpacity").toDouble(), 0.95);
    EXPECT_TRUE(part(button, "desktopLyricsShadow")->property("casts").toBool());
    EXPECT_FALSE(shown(part(button, "desktopLyricsCapsule")));
    EXPECT_TRUE(part(button, "desktopLyricsHoverGlyph")->isVisible()) << "the glyph hover treatment";
    EXPECT_EQ(tipOf(button), QStringLiteral("Show lyrics on your desktop"));
    savePicture(*view, QStringLiteral("DesktopLyricsButton-artwork-off.png"));

    // Hidden for the battery: dim on its capsule, no shadow.
    setOn(true);
    status.update(false, false, HiddenReason::onBattery);
    settle();
    ASSERT_TRUE(coordinator->artworkLyricsMode()) << "nothing was handed from the panel";
    EXPECT_DOUBLE_EQ(button->property("glyphOpacity").toDouble(), 0.35);
    EXPECT_FALSE(part(button, "desktopLyricsShadow")->property("casts").toBool());
    EXPECT_TRUE(shown(part(button, "desktopLyricsCapsule")));
    EXPECT_EQ(tipOf(button), QStringLiteral("Paused on battery"));
    setOn(false);
    status.update(false, false, HiddenReason::switchedOff);

    click(button);
    EXPECT_TRUE(settings->desktopLyrics().isOn);
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    EXPECT_EQ(coordinator->lyricsYieldedToDesktop(), Pane::artworkOverlay);
    EXPECT_TRUE(settlesTo([&] { return !shown(button); }));

    pointerAt(QPointF(143, 143));
    QQuickItem* chip = item("artworkLyricsOnDesktopButton");
    ASSERT_TRUE(settlesTo([&] { return shown(chip) && chip->opacity() == 1; }));
    EXPECT_FALSE(shown(item("artworkLyricsButton")));
    EXPECT_EQ(chip->width(), 24);
    EXPECT_TRUE(part(chip, "desktopLyricsHoverGlyph")->isVisible());
    savePicture(*view, QStringLiteral("DesktopLyricsButton-artwork-chip.png"));

    status.update(true, true, std::nullopt);
    click(chip);
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_FALSE(coordinator->artworkLyricsMode());
    status.update(false, false, HiddenReason::switchedOff);
    EXPECT_TRUE(coordinator->artworkLyricsMode());
    EXPECT_TRUE(settlesTo([&] { return shown(button); }));

    // A song without synced lyrics: the corner keeps only its close button.
    showLocal(track(QStringLiteral("Hummed"), QStringLiteral("playing"), 15, 200));
    advance(500ms);
    ASSERT_FALSE(lyrics->currentTrackHasSyncedLyrics());
    EXPECT_TRUE(settlesTo([&] { return !shown(button); }));
    EXPECT_TRUE(shown(item("artworkLyricsClose")));
}

// Under the status item the chip takes the lyrics button's place in the header.
TEST_F(DesktopLyricsButtonView, ThePopoverHeaderShowsTheChipWhileTheDesktopHoldsTheLyrics)
{
    openOn(PlayerLayout::compact);
    settings->setPlayerPlacement(PlayerPlacement::menuBar);
    view->resize(260, 480);
    settle();
    QQuickItem* chip = item("popoverLyricsOnDesktopButton");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(shown(item("popoverLyricsButton")));
    EXPECT_FALSE(shown(chip));

    setOn(true);
    EXPECT_TRUE(shown(chip)) << "the popover counts the lyrics as on the desktop while the button is on";
    EXPECT_FALSE(shown(item("popoverLyricsButton")));
    ASSERT_TRUE(settlesTo([&] { return gap(chip, item("popoverPlaylistsButton")) == 4; }))
        << "in the lyrics button's place";
    EXPECT_EQ(chip->width(), 24);
    savePicture(*view, QStringLiteral("DesktopLyricsButton-popover-chip.png"));
    click(chip);
    EXPECT_FALSE(settings->desktopLyrics().isOn);
    EXPECT_EQ(panelState.mode(), PanelState::Mode::lyrics) << "the page of the popover comes back";
}

} // namespace
