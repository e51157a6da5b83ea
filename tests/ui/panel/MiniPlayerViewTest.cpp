// The compact player, its status lines, seek bar and transport, and the
// small views on their own.
#include "tests/ui/panel/PanelViewFixture.h"
#include "tests/support/ViewPictures.h"
#include "ui/panel/PanelAccent.h"
#include "ui/panel/PanelStatusLine.h"
#include "ui/panel/PanelTransport.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <optional>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

// A question asked from the library page shows over the playlist page and
// only its action button says yes; Cancel and Escape say no.
TEST_F(PanelView, TheLibraryPageQuestionAnswersByItsButtonsAndEscape)
{
    open(PlaybackSource::localFiles);
    DialogConfirmer confirmer;
    view->rootObject()->setProperty("confirmer", QVariant::fromValue<QObject*>(&confirmer));
    panelState.setMode(PanelState::Mode::playlist);
    view->resize(320, 460);
    settle();

    auto click = [this](const char* name) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button && shown(button)) << name;
        const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &event);
        }
    };
    auto escape = [this] {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &event);
        }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> answers{
        {"Cancel", [&] { click("confirmCancel"); }},
        {"Escape", escape},
        {"Disconnect", [&] { click("confirmAction"); }},
    };
    for (const auto& [how, answer] : answers) {
        std::vector<bool> got;
        confirmer.confirm(Confirmation{QStringLiteral("Disconnect?"), QStringLiteral("Lists go."),
                                       QStringLiteral("Disconnect")},
                          [&got](bool yes) { got.push_back(yes); });
        ASSERT_TRUE(settlesTo([this] { return shown(item("confirmDialog")) && item("playlistPage")->opacity() == 1; }))
            << how;
        EXPECT_EQ(item("confirmMessage")->property("text").toString(), QStringLiteral("Disconnect?"));
        EXPECT_EQ(item("confirmAction")->property("text").toString(), QStringLiteral("Disconnect"));
        answer();
        settle();
        EXPECT_EQ(got, std::vector<bool>{std::string_view(how) == "Disconnect"}) << how;
        EXPECT_FALSE(shown(item("confirmDialog"))) << how;
    }
}

TEST_F(PanelView, TheCompactLyricsButtonShowsOnlyForASongWithLyrics)
{
    provider.withLyrics = {QStringLiteral("Sung")};
    open(PlaybackSource::localFiles);
    coordinator = std::make_unique<PanelLyricsCoordinator>(
        PanelLyricsCoordinator::Services{*lyrics, *service, *settings, panelState, manual},
        PanelLyricsCoordinator::Seams{});
    model->setLyricsCoordinator(coordinator.get());
    panelState.setMouseOver(true);
    QQuickItem* button = item("lyricsButton");
    ASSERT_TRUE(button);

    showLocal(track(QStringLiteral("Hummed"), QStringLiteral("playing"), 10, 200));
    advance(500ms);
    ASSERT_FALSE(lyrics->currentTrackHasLyrics());
    EXPECT_FALSE(shown(button));

    showLocal(track(QStringLiteral("Sung"), QStringLiteral("playing"), 10, 200));
    advance(500ms);
    ASSERT_TRUE(lyrics->currentTrackHasLyrics());
    ASSERT_TRUE(settlesTo([&] { return shown(button) && button->opacity() == 1; }));
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Synced lyrics"));
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(panelState.mode(), PanelState::Mode::lyrics);

    panelState.setMouseOver(false);
    EXPECT_TRUE(settlesTo([&] { return !shown(button); }));
}

TEST_F(PanelView, CompactPaddingsAndCoverSide)
{
    open(PlaybackSource::localFiles);
    PlayerState playing = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    playing.artURL = QStringLiteral("file:///covers/song.jpg");
    showLocal(playing);

    QQuickItem* layout = item("compactLayout");
    ASSERT_TRUE(layout);
    const QPointF origin = layout->mapToItem(view->rootObject(), QPointF(0, 0));
    EXPECT_EQ(origin, QPointF(11, 12));
    EXPECT_DOUBLE_EQ(layout->width(), 286 - 22);
    EXPECT_DOUBLE_EQ(view->rootObject()->implicitHeight(), layout->implicitHeight() + 12 + 10);

    QQuickItem* block = item("artworkBlock");
    ASSERT_TRUE(block);
    EXPECT_DOUBLE_EQ(block->width(), 76);
    ASSERT_TRUE(model->canExpandArt());
    QQuickItem* expand = item("expandButton");
    ASSERT_TRUE(expand);
    EXPECT_TRUE(expand->isVisible());
    EXPECT_EQ(expand->property("help").toString(), QStringLiteral("Expand artwork"));

    model->toggleArtworkExpansion();
    settle();
    EXPECT_TRUE(settlesTo([&] { return block->width() == 96 && block->height() == 96; })) << block->width();
    EXPECT_EQ(expand->property("help").toString(), QStringLiteral("Collapse artwork"));

    // The heart is not built yet: its seams show nothing.
    for (const char* seam : {"favoriteButtonBody", "expandedFavoriteButtonBody"}) {
        QQuickItem* heart = item(seam);
        EXPECT_TRUE(!heart || !shown(heart)) << seam;
    }

    test::savePicture(*view, QStringLiteral("MiniPlayerView-compact.png"));
}

// The heart sits under the cover and, while the cover is enlarged, on the
// cover's bottom edge instead, above the layout's bottom padding.
TEST_F(PanelView, TheHeartMovesOntoTheEnlargedCover)
{
    open(PlaybackSource::localFiles);
    PlayerState playing = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    playing.artURL = QStringLiteral("file:///covers/song.jpg");
    showLocal(playing);
    const std::unique_ptr<QObject> heart = standInHeart(true);
    ASSERT_TRUE(heart);
    model->setHeart(heart.get());
    settle();
    QQuickItem* under = item("favoriteButtonBody");
    QQuickItem* onCover = item("expandedFavoriteButtonBody");
    ASSERT_TRUE(under && onCover);
    EXPECT_TRUE(shown(under));
    EXPECT_FALSE(shown(onCover));

    model->toggleArtworkExpansion();
    QQuickItem* block = item("artworkBlock");
    ASSERT_TRUE(settlesTo([&] { return block->width() == 96; }));
    EXPECT_FALSE(shown(under));
    ASSERT_TRUE(shown(onCover));
    const QRectF cover = block->mapRectToScene(QRectF(0, 0, block->width(), block->height()));
    const QRectF body = onCover->mapRectToScene(QRectF(0, 0, onCover->width(), onCover->height()));
    EXPECT_DOUBLE_EQ(body.width(), cover.width());
    EXPECT_DOUBLE_EQ(body.bottom(), cover.bottom() - model->expandedFavoriteBottomPadding());
    model->setHeart(nullptr);
}

TEST_F(PanelView, ExpandButtonOnlyWhenTheCoverMayGrow)
{
    open(PlaybackSource::localFiles);
    showLocal(track(QStringLiteral("No cover"), QStringLiteral("playing"), 10, 200));
    ASSERT_FALSE(model->canExpandArt());
    QQuickItem* expand = item("expandButton");
    EXPECT_TRUE(!expand || !expand->isVisible());
    EXPECT_DOUBLE_EQ(item("artworkBlock")->width(), 76);
}

TEST_F(PanelView, StatusLineFollowsThePlayState)
{
    open(PlaybackSource::localFiles);
    struct Case {
        const char* state;
        const char* visibleItem; // nullptr: no status line
    };
    const Case cases[] = {
        {"playing", "statusWaveform"},
        {"paused", "statusPausedText"},
        {"stopped", nullptr},
    };
    for (const Case& c : cases) {
        showLocal(track(QStringLiteral("Song"), QString::fromLatin1(c.state), 10, 200));
        for (const char* name : {"statusWaveform", "statusPausedText", "statusIdleText", "statusSyncingRow"}) {
            QQuickItem* it = item(name);
            const bool expected = c.visibleItem && qstrcmp(name, c.visibleItem) == 0;
            EXPECT_EQ(it && shown(it), expected) << c.state << " " << name;
        }
    }
    QQuickItem* paused = nullptr;
    showLocal(track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    paused = item("statusPausedText");
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->property("text").toString(), QStringLiteral("Paused"));
}

// The open panel draws only what changed: nothing at all once a paused
// song's panel has settled, and while a song with a scrolling title plays,
// a frame per step of the title and tick of the level bars, far below the
// display's refresh that a per-frame animation draws at.
TEST_F(PanelView, TheOpenPanelDrawsNothingWhilePausedAndStepsWhilePlaying)
{
    Motion::shared().setReduceMotion(false);
    open(PlaybackSource::localFiles);
    const QString title = QStringLiteral("A title far too long for the compact panel's one line, so it has to scroll");
    showLocal(track(title, QStringLiteral("paused"), 10, 200));
    framesOver(600);
    EXPECT_EQ(framesOver(1500), 0) << "paused";

    showLocal(track(title, QStringLiteral("playing"), 10, 200));
    ASSERT_TRUE(model->marqueeActive());
    framesOver(800); // the title's start delay
    const int frames = framesOver(2000);
    EXPECT_GT(frames, 0) << "the title and the level bars move";
    // Two seconds: 30 two-point steps of the title, each drawn at most twice
    // (a faded edge is a layer, which asks for a frame of its own), and 16
    // steps of the bars.
    EXPECT_LE(frames, 2 * 30 + 16);
    Motion::shared().setReduceMotion(true);
}

// While the title scrolls, the status line's dancing bars move with its
// steps: the panel draws a frame per step of the title and none of the bars'
// own in between, and the bars take their ticks at those steps, on their own
// beat, so their timer wakes the program for none of them.
TEST_F(PanelView, TheLevelBarsShareTheScrollingTitlesFrames)
{
    QQuickItem* marquee = playWithScrollingTitle(200);
    ASSERT_TRUE(marquee);
    ASSERT_EQ(item("compactStatusView")->property("statusCase").toString(), QStringLiteral("waveform"));

    QQuickItem* waveform = item("statusWaveform");
    QObject* motion = waveform->findChild<QObject*>(QStringLiteral("waveformMotion"));
    ASSERT_TRUE(motion);
    QSignalSpy steps(marquee, SIGNAL(offsetChanged()));
    QSignalSpy bars(waveform, SIGNAL(heightsChanged()));
    QSignalSpy ticks(motion, SIGNAL(levelsChanged()));
    QSignalSpy ownTicks(motion, SIGNAL(ownTick()));
    const int frames = framesOver(1500);
    ASSERT_GT(steps.count(), 10) << "the title kept scrolling";
    EXPECT_LE(frames, steps.count() + 1) << "bars' steps " << bars.count();
    // A tick every 0.28 s: five or six in 1.5 s.
    EXPECT_GE(ticks.count(), 4);
    EXPECT_LE(ticks.count(), 6);
    // Each tick moves the bars at least once; how many eased steps follow it
    // depends on how many frames a busy machine leaves the title.
    EXPECT_GE(bars.count(), ticks.count()) << "the bars kept dancing";
    EXPECT_LE(ownTicks.count(), 1) << "the bars' own timer fired between the title's steps";
    Motion::shared().setReduceMotion(true);
}

// Each step of the scrolling title, with the level bars and the seek bar
// that move with it, wakes the event loop for its timer and then for the
// frame it asks for, and for nothing else: no event posted back to the loop
// for a timer to fire or to start again, each of which is one more turn.
TEST_F(PanelView, EachStepOfTheScrollingLineTakesTwoTurnsOfTheEventLoop)
{
    QQuickItem* marquee = playWithScrollingTitle(200);
    ASSERT_TRUE(marquee);
    QSignalSpy steps(marquee, SIGNAL(offsetChanged()));
    int turns = 0;
    const auto counting = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                                           view.get(), [&turns] { ++turns; });
    // One wait of its own, not the usual polling every few milliseconds.
    waitUntil([] { return false; }, 1500, 1500);
    QObject::disconnect(counting);
    ASSERT_GT(steps.count(), 10) << "the title kept scrolling";
    EXPECT_LE(turns, 2 * steps.count() + 4) << "steps " << steps.count();
    Motion::shared().setReduceMotion(true);
}

// While the title scrolls, the seek bar's creep of each second of a short
// song is drawn in the frame of the title's next step, not in one of its own.
TEST_F(PanelView, TheSeekbarCreepsInTheScrollingTitlesFrames)
{
    QQuickItem* marquee = playWithScrollingTitle(30);
    ASSERT_TRUE(marquee);
    auto* bar = item("compactSeekbar")->findChild<QQuickItem*>(QStringLiteral("minimalSeekbar"));
    ASSERT_TRUE(bar);

    QSignalSpy steps(marquee, SIGNAL(offsetChanged()));
    QSignalSpy moves(bar, SIGNAL(progressChanged()));
    int frames = 0;
    const auto counting =
        QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&frames] { ++frames; });
    // Four seconds of the song in two of the title's.
    for (int half = 0; half < 8; ++half) {
        advance(500ms);
        waitUntil([] { return false; }, 250);
    }
    QObject::disconnect(counting);
    ASSERT_GT(steps.count(), 15) << "the title kept scrolling";
    EXPECT_GE(moves.count(), 3) << "the bar kept creeping";
    EXPECT_LE(frames, steps.count() + 1) << "creeps " << moves.count();
    Motion::shared().setReduceMotion(true);
}

// Without shader effects (the renderer of a desktop without a GPU, and of
// these tests) an effect item draws nothing and its module opens an OpenGL
// context: the panel makes none and draws its plain stand-ins instead.
TEST_F(PanelView, WithoutShaderEffectsThePanelMakesNoEffectAndDrawsItsStandIns)
{
    ASSERT_FALSE(Rendering::shared().shaderEffects());
    Motion::shared().setReduceMotion(false);
    open(PlaybackSource::localFiles);
    const QString title = QStringLiteral("A title far too long for the compact panel's one line, so it has to scroll");
    showLocal(track(title, QStringLiteral("playing"), 10, 200));
    ASSERT_TRUE(model->marqueeActive());
    EXPECT_TRUE(settlesTo([&] { return shown(item("fadeOverlay")); })) << "the title's fade";
    EXPECT_TRUE(shown(item("compactCoverCornerRing"))) << "the cover's rounded corners";
    EXPECT_EQ(effectItems(), QStringList());
    Motion::shared().setReduceMotion(true);
}

// Without shader effects the panel's backdrop rests as a still picture of
// itself, which looks as drawing it does (the layers it is made of blended
// together before they meet the panel, a level or two of 255 off in
// places); after a change of its accent, its setting or its size it is
// drawn live until the new picture has come, so an old picture never shows.
TEST_F(PanelView, WithoutShaderEffectsTheBackdropRestsAsAPictureOfItsDrawing)
{
    ASSERT_FALSE(Rendering::shared().shaderEffects());
    open(PlaybackSource::localFiles);
    const QColor accent(200, 60, 20);
    model->accent().setResolve([accent](QString, QString, QString) -> QCoro::Task<std::optional<QColor>> {
        co_return accent;
    });
    PlayerState paused = track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200);
    paused.artURL = QStringLiteral("file:///covers/a.jpg");
    showLocal(paused);
    QQuickItem* backdrop = item("backgroundView");
    ASSERT_TRUE(backdrop && item("contentView"));
    // The backdrop alone, nothing of the page over it.
    item("contentView")->setVisible(false);
    const auto fromPicture = [backdrop] { return backdrop->property("fromPicture").toBool(); };

    struct Step {
        const char* name;
        std::function<void()> change;
        QColor accent;
    };
    const Step steps[] = {
        {"shown", [] {}, Qt::transparent},
        {"the accent turned on", [this] { settings->setEnableDynamicAccentFromArtwork(true); }, accent},
        {"the panel taller", [this] { view->resize(286, 220); }, accent},
        {"the accent turned off", [this] { settings->setEnableDynamicAccentFromArtwork(false); }, Qt::transparent},
    };
    QImage before;
    for (const Step& step : steps) {
        step.change();
        QCoreApplication::sendPostedEvents();
        if (!before.isNull()) {
            EXPECT_FALSE(fromPicture()) << step.name << ": the old picture still shows";
        }
        advance(100ms); // the accent's answer
        // At rest: the accent's fade over, and the picture of its end shown.
        ASSERT_TRUE(settlesTo([&] {
            return model->accent().accentColor() == step.accent
                   && backdrop->property("accent").value<QColor>() == step.accent && fromPicture();
        })) << step.name;
        const QImage pictured = view->grabWindow();
        backdrop->setProperty("pictured", false);
        settle();
        const QImage drawn = view->grabWindow();
        backdrop->setProperty("pictured", true);
        ASSERT_EQ(pictured.size(), drawn.size()) << step.name;
        EXPECT_LE(largestDifference(pictured, drawn), 2) << step.name;
        savePicture(pictured, QStringLiteral("backdrop-%1.png").arg(QLatin1String(step.name)));
        if (!before.isNull() && before.size() == drawn.size()) {
            EXPECT_GT(largestDifference(before, drawn), 8) << step.name << ": the change shows nothing";
        }
        before = drawn;
    }
}

// A position tick that moves the fill by less than a point changes nothing
// on screen, so nothing for the window to draw; the creep of playback moves
// it a point at a time at once; a jump (a seek) eases over a short moment.
TEST_F(PanelView, SeekbarMovesByWholePointsAndEasesOnlyJumps)
{
    open(PlaybackSource::localFiles);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 0, 200));
    QQuickItem* panelBar = item("compactSeekbar");
    ASSERT_TRUE(panelBar);
    auto* bar = panelBar->findChild<QQuickItem*>(QStringLiteral("minimalSeekbar"));
    ASSERT_TRUE(bar);
    const double width = bar->width();
    ASSERT_GT(width, 100);
    // The points the fill covers right after a song shows at `seconds`.
    int song = 0;
    auto pointsAt = [&](double seconds) {
        showLocal(track(QStringLiteral("Song %1").arg(++song), QStringLiteral("playing"), seconds, 200));
        return bar->property("progress").toDouble() * width;
    };
    const double secondsPerPoint = 200 / width;
    pointsAt(10 * secondsPerPoint);
    EXPECT_TRUE(settlesTo([&] { return std::abs(bar->property("progress").toDouble() * width - 10) < 1e-6; }));
    EXPECT_NEAR(pointsAt(10.4 * secondsPerPoint), 10, 1e-6) << "less than half a point";
    EXPECT_NEAR(pointsAt(11 * secondsPerPoint), 11, 1e-6) << "one point, at once";
    EXPECT_NEAR(pointsAt(12 * secondsPerPoint), 12, 1e-6) << "one point, at once";
    const double target = std::round(0.75 * width);
    EXPECT_LT(pointsAt(150), target - 2) << "a jump eases";
    EXPECT_TRUE(settlesTo([&] { return std::abs(bar->property("progress").toDouble() * width - target) < 1e-6; }));
}

// Playback's own advance moves the seek bar once a second of the song, a
// step at a time without easing even where a second is several points of a
// short song; the position ticks between ask for nothing.
TEST_F(PanelView, TheSeekbarCreepsOncePerSecondWithoutEasing)
{
    open(PlaybackSource::localFiles);
    showLocal(track(QStringLiteral("Short"), QStringLiteral("playing"), 0, 30));
    QQuickItem* panelBar = item("compactSeekbar");
    ASSERT_TRUE(panelBar);
    auto* bar = panelBar->findChild<QQuickItem*>(QStringLiteral("minimalSeekbar"));
    ASSERT_TRUE(bar);
    const double width = bar->width();
    ASSERT_GT(width / 30, 4) << "a second of this song is more than the two points a jump eases over";
    ASSERT_TRUE(settlesTo([&] { return bar->property("progress").toDouble() == 0; }));

    QSignalSpy moves(bar, SIGNAL(progressChanged()));
    for (int second = 1; second <= 4; ++second) {
        for (int tick = 0; tick < 4; ++tick) {
            advance(250ms);
        }
        EXPECT_NEAR(bar->property("progress").toDouble() * width, std::round(second / 30.0 * width), 1e-6)
            << "at once, second " << second;
    }
    EXPECT_EQ(moves.count(), 4);
}

TEST_F(PanelView, SeekbarFollowsTheSettingAndTheDuration)
{
    open(PlaybackSource::localFiles, false);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    QQuickItem* row = item("compactSeekbarRow");
    EXPECT_TRUE(!row || !row->isVisible());

    settings->setShowMiniSeekbar(true);
    settle();
    model->refreshInputs();
    settle();
    row = item("compactSeekbarRow");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    QQuickItem* bar = item("compactSeekbar");
    ASSERT_TRUE(bar);

    struct Case {
        double duration;
        bool hitTestable;
        double opacity;
    };
    for (const Case& c : {Case{0.25, false, 0.35}, Case{0.26, true, 1.0}, Case{200, true, 1.0}}) {
        showLocal(track(QStringLiteral("Song %1").arg(c.duration), QStringLiteral("playing"), 0, c.duration));
        ASSERT_DOUBLE_EQ(model->duration(), c.duration);
        EXPECT_EQ(bar->isEnabled(), c.hitTestable) << c.duration;
        EXPECT_DOUBLE_EQ(bar->opacity(), c.opacity) << c.duration;
    }
}

// The view follows the model's transport and status answers for Spotify
// while its app does not run.
TEST_F(PanelView, SpotifyTransportAndStatusFollowTheModel)
{
    open(PlaybackSource::spotify);
    model->transport().performPlayPause(); // Spotify is not running: the coordinator explains why
    settle();
    model->refreshInputs();
    settle();
    ASSERT_TRUE(model->status().hasStatusDisplay());

    for (const char* name : {"previousButton", "playPauseButton", "nextButton"}) {
        QQuickItem* button = item(name);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->isEnabled(), !model->transportDisabled()) << name;
        EXPECT_DOUBLE_EQ(button->opacity(), model->transportDimmed() ? 0.35 : 1.0) << name;
    }
    EXPECT_FALSE(item("shuffleButton")->isVisible());
    EXPECT_FALSE(item("repeatButton")->isVisible());

    QQuickItem* stack = item("compactStatusStack");
    ASSERT_TRUE(stack);
    EXPECT_TRUE(settlesTo([&] { return shown(stack); }));
    EXPECT_EQ(item("statusPrimaryText")->property("text").toString(), model->status().statusPrimary());
    EXPECT_EQ(item("statusSecondaryText")->isVisible(),
              !model->status().statusSecondary().isEmpty() && model->status().statusShowsSecondary(0));
    QQuickItem* action = item("statusActionButton");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->isVisible(), !model->status().statusActionTitle().isEmpty());
    EXPECT_FALSE(item("subtitleMarquee")->isVisible());
    EXPECT_FALSE(item("compactStatusView")->isVisible());
}

TEST_F(PanelView, RepeatShowsWhileARepeatModeIsOn)
{
    open(PlaybackSource::localFiles);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    EXPECT_FALSE(item("repeatButton")->isVisible());
    EXPECT_FALSE(item("shuffleButton")->isVisible());
    for (const char* name : {"previousButton", "playPauseButton", "nextButton"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;

    // Local files have no repeat mode of their own; the coordinator publishes
    // one as a source that has it would.
    service->setRepeatMode(RepeatModeState::all);
    settle();
    ASSERT_EQ(model->repeatMode(), QStringLiteral("all"));
    EXPECT_TRUE(item("repeatButton")->isVisible());
    EXPECT_FALSE(item("shuffleButton")->isVisible());
}

// The small views on their own, against a stand-in model where the real one
// cannot reach the state.
class PanelPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes();
        registerPanelTypes();
        Motion::shared().setReduceMotion(false);
        window.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    QQuickItem* load(const QByteArray& qml)
    {
        QQmlComponent component(window.engine());
        component.setData(qml, QUrl(QStringLiteral("qrc:/panel-test/Test.qml")));
        auto* object = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        if (object) {
            object->setParentItem(window.contentItem());
            object->setParent(window.contentItem());
        }
        window.resize(200, 120);
        window.show();
        QCoreApplication::processEvents();
        return object;
    }

    // The status line's bars on their own, and what moves them.
    struct Waveform {
        QQuickItem* view = nullptr;
        QObject* motion = nullptr;
    };
    Waveform loadWaveform()
    {
        QQuickItem* view = load("import Larkspin\nWaveformView { maxHeight: 10 }");
        EXPECT_TRUE(view);
        QObject* motion = view ? view->findChild<QObject*>(QStringLiteral("waveformMotion")) : nullptr;
        EXPECT_TRUE(motion);
        return {view, motion};
    }

    QQuickView window;
};

TEST_F(PanelPieces, SyncingRowAndHiddenSecondaryLine)
{
    QQuickItem* root = load(R"(
        import QtQuick
        import Larkspin
        Item {
            width: 200; height: 120
            QtObject {
                id: stub
                property string statusCase: "syncing"
                property string statusLineText: ""
                property string statusPrimary: "Nothing is playing"
                property string statusSecondary: "Pick a song"
                property bool statusIsIdle: true
                property string statusActionTitle: ""
                property string statusActionHelp: ""
                function statusShowsSecondary(layoutIndex) { return layoutIndex === 1 }
                function performStatusAction() {}
            }
            StatusView { objectName: "view"; model: stub; width: 200; height: 16 }
            StatusStack { objectName: "stack"; model: stub; y: 40; width: 200; layoutIndex: 0 }
        })");
    ASSERT_TRUE(root);
    QQuickItem* row = root->findChild<QQuickItem*>(QStringLiteral("statusSyncingRow"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isVisible());
    EXPECT_FALSE(root->findChild<QQuickItem*>(QStringLiteral("statusSecondaryText"))->isVisible());
    EXPECT_FALSE(root->findChild<QQuickItem*>(QStringLiteral("statusActionButton"))->isVisible());
    delete root;
}

// The popover header's lyrics button, over stand-ins for the lyrics
// coordination: only for the "lyrics" entry, before the playlists button;
// an ad that holds lyrics keeps it in place, dimmed and deaf, with its tip.
TEST_F(PanelPieces, PopoverLyricsButtonFollowsTheEntryAndTheAd)
{
    QQuickItem* root = load(R"(
        import QtQuick
        import Larkspin
        Item {
            width: 232; height: 24
            property int toggles: 0
            QtObject {
                id: lyricsStub
                objectName: "lyricsStub"
                property string lyricsEntry: "lyrics"
                function toggleLyricsPage() { toggles += 1 }
            }
            QtObject {
                id: popoverStub
                objectName: "popoverStub"
                property string sourceChipHelp: "Source: YouTube. Click to switch"
                property string sourceName: "YouTube"
                property string sourceChipIcon: "play.rectangle"
                property bool showsNudgeDot: true
                property var sourceOptions: []
                property bool adUp: false
                property bool adLyricsDisabled: true
                property bool adSpeedDisabled: true
                function chooseSource(name) {}
            }
            // No season: the header's gap stays bare.
            QtObject {
                id: seasonsStub
                property bool headerBaubles: false; property bool headerGapShown: false; property bool running: false
                property string momentKey: ""; function headerBurstFits(width) { return false }
            }
            QtObject {
                id: modelStub
                property QtObject popover: popoverStub
                property QtObject seasons: seasonsStub
                property QtObject lyrics: lyricsStub
                property string playlistsHelp: "Open playlists"
                function openPlaylists() {}
                function togglePin() {}
            }
            QtObject { id: panelStub; property bool isPinned: false; property bool isPanelVisible: true }
            PopoverHeader { objectName: "header"; width: 232; model: modelStub; panelState: panelStub }
        })");
    ASSERT_TRUE(root);
    window.resize(232, 24);
    QCoreApplication::processEvents();
    auto find = [root](const char* name) { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); };
    QQuickItem* lyrics = find("popoverLyricsButton");
    QQuickItem* playlists = find("popoverPlaylistsButton");
    ASSERT_TRUE(lyrics && playlists);
    QObject* lyricsStub = root->findChild<QObject*>(QStringLiteral("lyricsStub"));
    QObject* popoverStub = root->findChild<QObject*>(QStringLiteral("popoverStub"));
    ASSERT_TRUE(lyricsStub && popoverStub);
    auto clickLyrics = [&] {
        const QPointF at = lyrics->mapToScene(QPointF(12, 12));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
        }
    };

    EXPECT_TRUE(lyrics->isVisible());
    EXPECT_DOUBLE_EQ(lyrics->x() + 24 + 4, playlists->x());
    EXPECT_EQ(lyrics->property("help").toString(), QStringLiteral("Synced lyrics"));
    EXPECT_TRUE(find("popoverNudgeDot")->isVisible());
    clickLyrics();
    EXPECT_EQ(root->property("toggles").toInt(), 1);

    popoverStub->setProperty("adUp", true);
    EXPECT_TRUE(lyrics->isVisible()) << "it stays in place";
    EXPECT_DOUBLE_EQ(lyrics->opacity(), 0.35);
    EXPECT_EQ(lyrics->property("help").toString(), QStringLiteral("Ad playing. Lyrics come back with the song"));
    clickLyrics();
    EXPECT_EQ(root->property("toggles").toInt(), 1) << "a held button ignores clicks";

    for (const char* entry : {"onYourDesktop", "absent"}) {
        lyricsStub->setProperty("lyricsEntry", QString::fromLatin1(entry));
        EXPECT_FALSE(lyrics->isVisible()) << entry;
    }
    delete root;
}

// The popover header's speed button, over stand-ins: it follows the panel's
// visibility (and asks for a refresh each time it shows), and an ad that
// disables the speed dims it, makes it deaf and gives it the ad's tip.
TEST_F(PanelPieces, PopoverSpeedButtonFollowsThePanelAndTheAd)
{
    QQuickItem* root = load(R"(
        import QtQuick
        import Larkspin
        Item {
            width: 232; height: 24
            QtObject {
                id: extrasStub
                objectName: "extrasStub"
                property bool showsSpeed: true
                property string speedLabel: "1.5x"
                property string speedHelp: "Playback speed, now 1.5x. Click to change."
                property int cycles: 0
                property int refreshes: 0
                function cycleRate() { cycles += 1 }
                function clusterShown() { refreshes += 1 }
            }
            QtObject {
                id: popoverStub
                objectName: "popoverStub"
                property string sourceChipHelp: "Source: YouTube. Click to switch"
                property string sourceName: "YouTube"
                property string sourceChipIcon: "play.rectangle"
                property bool showsNudgeDot: false
                property var sourceOptions: []
                property bool adUp: false
                property bool adLyricsDisabled: true
                property bool adSpeedDisabled: true
                function chooseSource(name) {}
            }
            // No season: the header's gap stays bare.
            QtObject {
                id: seasonsStub
                property bool headerBaubles: false; property bool headerGapShown: false; property bool running: false
                property string momentKey: ""; function headerBurstFits(width) { return false }
            }
            QtObject {
                id: modelStub
                property QtObject popover: popoverStub
                property QtObject seasons: seasonsStub
                property QtObject lyrics: null
                property string playlistsHelp: "Open playlists"
                function openPlaylists() {}
                function togglePin() {}
            }
            QtObject {
                id: panelStub
                objectName: "panelStub"
                property bool isPinned: false
                property bool isPanelVisible: true
            }
            PopoverHeader { width: 232; model: modelStub; panelState: panelStub; extras: extrasStub }
        })");
    ASSERT_TRUE(root);
    window.resize(232, 24);
    QCoreApplication::processEvents();
    QQuickItem* button = root->findChild<QQuickItem*>(QStringLiteral("speedButton"));
    QQuickItem* cluster = root->findChild<QQuickItem*>(QStringLiteral("popoverExtrasCluster"));
    QQuickItem* chip = root->findChild<QQuickItem*>(QStringLiteral("popoverSourceMenu"));
    QObject* extras = root->findChild<QObject*>(QStringLiteral("extrasStub"));
    QObject* popover = root->findChild<QObject*>(QStringLiteral("popoverStub"));
    QObject* panel = root->findChild<QObject*>(QStringLiteral("panelStub"));
    ASSERT_TRUE(button && cluster && chip && extras && popover && panel);
    auto click = [&] {
        const QPointF at = button->mapToScene(QPointF(13, 12));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&window, &event);
        }
    };

    EXPECT_EQ(extras->property("refreshes").toInt(), 1) << "shown once";
    EXPECT_TRUE(button->isVisible());
    EXPECT_DOUBLE_EQ(cluster->x(), chip->x() + chip->width() + 4);
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Playback speed, now 1.5x. Click to change."));
    click();
    EXPECT_EQ(extras->property("cycles").toInt(), 1);

    popover->setProperty("adUp", true);
    EXPECT_TRUE(button->isVisible()) << "it stays in place";
    EXPECT_DOUBLE_EQ(button->opacity(), 0.35);
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Ad playing. Speed is unavailable until it finishes"));
    click();
    EXPECT_EQ(extras->property("cycles").toInt(), 1) << "a held button ignores clicks";
    popover->setProperty("adSpeedDisabled", false);
    EXPECT_DOUBLE_EQ(button->opacity(), 1);

    panel->setProperty("isPanelVisible", false);
    EXPECT_FALSE(cluster->isEnabled());
    click();
    EXPECT_EQ(extras->property("cycles").toInt(), 1) << "a hidden cluster takes no click";
    panel->setProperty("isPanelVisible", true);
    EXPECT_EQ(extras->property("refreshes").toInt(), 2) << "showing again refreshes";

    extras->setProperty("showsSpeed", false);
    EXPECT_FALSE(button->isVisible());
    delete root;
}

TEST_F(PanelPieces, WaveformRunsOneTimerOnlyWhileShownAndKeepsItsLevelsInRange)
{
    QQuickItem* waveform = load(R"(
        import Larkspin
        WaveformView { maxHeight: 10 }
    )");
    ASSERT_TRUE(waveform);
    const auto motions = waveform->findChildren<QObject*>(QStringLiteral("waveformMotion"));
    ASSERT_EQ(motions.size(), 1);
    QObject* motion = motions.front();
    EXPECT_TRUE(motion->property("running").toBool());

    for (int tick = 0; tick < 20; ++tick) {
        QMetaObject::invokeMethod(motion, "tick");
        const QVariantList levels = waveform->property("levels").toList();
        ASSERT_EQ(levels.size(), 4);
        for (const QVariant& level : levels) {
            EXPECT_GE(level.toDouble(), 0.2);
            EXPECT_LE(level.toDouble(), 1.0);
        }
    }

    waveform->setVisible(false);
    EXPECT_FALSE(motion->property("running").toBool());
    waveform->setVisible(true);
    EXPECT_TRUE(motion->property("running").toBool());
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(motion->property("running").toBool());
    EXPECT_EQ(waveform->findChildren<QObject*>(QStringLiteral("waveformMotion")).size(), 1);
    delete waveform;
}

// A step of the bars is one frame: nothing in the view lays itself out in
// that frame's polish and so asks for another one a few milliseconds later
// that draws nothing new (a Row did, taking the tallest bar's height).
TEST_F(PanelPieces, EachStepOfTheWaveformBarsDrawsOneFrame)
{
    const auto [waveform, motion] = loadWaveform();
    ASSERT_TRUE(waveform && motion);
    // The test steps the bars itself.
    motion->setProperty("active", false);
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    const auto settled = [&] {
        waitUntil([] { return false; }, 150);
        const int drawn = frames;
        frames = 0;
        return drawn;
    };
    settled();

    const std::vector<QVariantList> steps{{2, 4, 6, 8}, {3, 3, 3, 3}, {9, 2, 5, 2}, {10, 10, 4, 6}};
    for (const QVariantList& heights : steps) {
        waveform->setProperty("heights", heights);
        EXPECT_EQ(settled(), 1) << heights[0].toInt();
    }
    delete waveform;
}

// Steps of a view beside the bars take their ticks and hold the bars' own
// motion off, and the ease to each tick's levels keeps its own two steps
// rather than one more picture at every step beside it; once the steps
// stop, that motion ticks again at the bars' own 0.28 s, neither stopped nor
// left at the longer wait it held while paced.
TEST_F(PanelPieces, TheWaveformTicksOnItsOwnOnceTheStepsBesideItStop)
{
    const auto [waveform, motion] = loadWaveform();
    ASSERT_TRUE(waveform && motion);
    QSignalSpy ticks(motion, SIGNAL(levelsChanged()));
    QSignalSpy ownTicks(motion, SIGNAL(ownTick()));
    QSignalSpy pictures(waveform, SIGNAL(heightsChanged()));

    // A scrolling title's steps, 15 a second, for 1.2 s.
    for (int step = 0; step < 18; ++step) {
        QMetaObject::invokeMethod(motion, "step");
        waitUntil([] { return false; }, 67);
    }
    EXPECT_GE(ticks.count(), 3) << "ticks taken at the steps";
    EXPECT_LE(ownTicks.count(), 1);
    const int easeSteps = waveform->property("easeSteps").toInt();
    ASSERT_EQ(easeSteps, 2);
    EXPECT_LE(pictures.count(), easeSteps * ticks.count()) << "ticks " << ticks.count();

    ticks.clear();
    waitUntil([] { return false; }, 2800);
    // Ten ticks at 0.28 s; a motion left at the paced wait of up to 0.38 s
    // would tick seven times.
    EXPECT_GE(ticks.count(), 9);
    EXPECT_LE(ticks.count(), 11);
    delete waveform;
}

TEST_F(PanelPieces, LoadingOverlayLetsClicksThrough)
{
    QQuickItem* root = load(R"(
        import QtQuick
        import Larkspin
        Item {
            width: 200; height: 120
            property int clicks: 0
            MouseArea { anchors.fill: parent; onClicked: parent.clicks += 1 }
            LoadingOverlay { anchors.fill: parent }
        })");
    ASSERT_TRUE(root);
    const QPointF at(100, 60);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    EXPECT_EQ(root->property("clicks").toInt(), 1);
    delete root;
}

} // namespace
} // namespace larkspin::test
