#include "library/HeartBridge.h"
#include "tests/support/ManualClockFixture.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/TrackpadGestureService.h"
#include "ui/notch/NotchLevelBarsPolicy.h"
#include "ui/notch/NotchPlayerViewModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// Every text is 7 points a character wide.
NotchTextWidths notchModelWidths()
{
    return NotchTextWidths([](const QString& text, const MarqueeFont&) { return 7.0 * double(text.size()); });
}

PlayerState song(const QString& title, const QString& state = QStringLiteral("playing"))
{
    PlayerState s;
    s.track = title;
    s.artist = QStringLiteral("Artist");
    s.state = state;
    return s;
}

class NotchPlayerViewModelTest : public ManualClockTest {
protected:
    // The tint resolver answers after 100 ms with the colour given for the key, else none.
    struct TintFake {
        ManualClock* clock = nullptr;
        QStringList asked;
        std::map<QString, QColor> answers;
    };

    static QCoro::Task<std::optional<QColor>> answerTint(TintFake* fake, QString key)
    {
        fake->asked.append(key);
        co_await fake->clock->sleep(100ms);
        const auto found = fake->answers.find(key);
        co_return found == fake->answers.end() ? std::nullopt : std::optional<QColor>(found->second);
    }

    void SetUp() override
    {
        tint.clock = &clock;
        motion.setReduceMotion(false);
        make();
    }

    void make(TrackpadGestureService* gestures = nullptr)
    {
        model.reset();
        model = std::make_unique<NotchPlayerViewModel>(NotchPlayerViewModel::Services{
            .clock = clock,
            .textWidths = widths,
            .heart = &heart,
            .gestures = gestures,
            .resolveTint = [this](QString key, QString, QString) { return answerTint(&tint, std::move(key)); },
            .send = [this](PlayerAction a) { sent.push_back(a); },
            .openPlayer = [this] { ++playerOpened; },
            .openSettings = [this] { ++settingsOpened; },
            .motion = &motion,
            .log = [this](const QString& message, const QString& category) { logged.append(category + ' ' + message); },
        });
        model->setOnStateChange([this](NotchState next) {
            // Told before the change: the model still shows the old state.
            toldWhileShowing.push_back(model->state());
            told.push_back(next);
        });
        inputs.showLyrics = true;
        model->setInputs(inputs);
        model->shown();
        told.clear();
        toldWhileShowing.clear();
    }

    void setLine(std::optional<QString> line, const QString& identity)
    {
        inputs.lyricLine = std::move(line);
        inputs.lyricIdentity = identity;
        model->setInputs(inputs);
    }

    NotchTextWidths widths = notchModelWidths();
    Motion motion;
    HeartBridge heart;
    TintFake tint;
    NotchViewInputs inputs;
    std::unique_ptr<NotchPlayerViewModel> model;
    std::vector<NotchState> told;
    std::vector<NotchState> toldWhileShowing;
    std::vector<PlayerAction> sent;
    int playerOpened = 0;
    int settingsOpened = 0;
    QStringList logged;
};

// Hover waits 0.18 s before it opens the pill and 0.35 s before it closes
// it: a quick crossing changes nothing, a short absence keeps it open.
TEST_F(NotchPlayerViewModelTest, HoverOpensAfterRestingAndSurvivesAShortAbsence)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    told.clear();
    toldWhileShowing.clear();

    model->hoverEntered();
    advance(100ms);
    model->hoverExited();
    advance(1000ms);
    EXPECT_EQ(model->state(), NotchState::collapsed);
    EXPECT_TRUE(told.empty());

    model->hoverEntered();
    advance(200ms);
    EXPECT_EQ(model->state(), NotchState::expanded);
    EXPECT_EQ(told, std::vector<NotchState>{NotchState::expanded});
    EXPECT_EQ(toldWhileShowing, std::vector<NotchState>{NotchState::collapsed});
    EXPECT_EQ(model->stateAnimation(), NotchPlayerViewModel::Reveal);

    model->hoverExited();
    advance(300ms);
    model->hoverEntered();
    advance(1000ms);
    EXPECT_EQ(model->state(), NotchState::expanded);

    model->hoverExited();
    advance(350ms);
    EXPECT_EQ(model->state(), NotchState::collapsed);
    EXPECT_EQ(model->stateAnimation(), NotchPlayerViewModel::Settle);
    EXPECT_EQ(told, (std::vector<NotchState>{NotchState::expanded, NotchState::collapsed}));
}

// Without a song (a title that cleans to nothing) nothing opens the pill;
// a lyric line still widens it.
TEST_F(NotchPlayerViewModelTest, WithoutASongHoverNeverExpands)
{
    model->setDisplayState(song(QStringLiteral("   ")));
    model->hoverEntered();
    advance(500ms);
    EXPECT_TRUE(model->hoverActive());
    EXPECT_EQ(model->state(), NotchState::collapsed);
    setLine(QStringLiteral("la la"), QStringLiteral("1"));
    EXPECT_EQ(model->state(), NotchState::lyric);
    EXPECT_FALSE(model->hasTrack());
    EXPECT_EQ(model->displayTitle(), QStringLiteral("Larkspin"));
}

// Two titles peek for 2.6 s; a third within that time starts the 2.6 s again.
TEST_F(NotchPlayerViewModelTest, ASongChangePeeksAndAThirdSongRestartsThePeek)
{
    model->setDisplayState(song(QStringLiteral("First")));
    EXPECT_EQ(model->state(), NotchState::collapsed);
    told.clear();

    model->setDisplayState(song(QStringLiteral("Second")));
    EXPECT_TRUE(model->peekActive());
    EXPECT_EQ(model->state(), NotchState::expanded);
    EXPECT_EQ(told, std::vector<NotchState>{NotchState::expanded});

    advance(2000ms);
    model->setDisplayState(song(QStringLiteral("Third")));
    // The state stays open, and the controller is told so for the new title.
    EXPECT_EQ(told, (std::vector<NotchState>{NotchState::expanded, NotchState::expanded}));
    advance(2000ms);
    EXPECT_EQ(model->state(), NotchState::expanded);
    advance(600ms);
    EXPECT_EQ(model->state(), NotchState::collapsed);
    EXPECT_FALSE(model->peekActive());
}

// No peek in these cases, but the controller still hears the state the
// pill shows after the new title.
TEST_F(NotchPlayerViewModelTest, NoPeekCasesStillReportTheState)
{
    struct Case {
        const char* name;
        QString from;
        QString to;
        QString playState = QStringLiteral("playing");
        bool hovering = false;
        bool reduceMotion = false;
        bool peekOnTrackChange = true;
    };
    const std::vector<Case> cases = {
        {"from spaces only", QStringLiteral(" \t "), QStringLiteral("Song")},
        {"to spaces only", QStringLiteral("Song"), QStringLiteral("  ")},
        {"paused", QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("paused")},
        {"hovering", QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("playing"), true},
        {"reduce motion", QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("playing"), false, true},
        {"peeks off", QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("playing"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        motion.setReduceMotion(c.reduceMotion);
        inputs = {};
        inputs.peekOnTrackChange = c.peekOnTrackChange;
        make();
        model->setDisplayState(song(c.from, c.playState));
        if (c.hovering) {
            model->hoverEntered();
            advance(200ms);
        }
        const NotchState before = model->state();
        told.clear();
        model->setDisplayState(song(c.to, c.playState));
        EXPECT_FALSE(model->peekActive());
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front(), model->state());
        EXPECT_EQ(model->state(), c.to.trimmed().isEmpty() ? NotchState::collapsed : before);
    }
}

// Hovering while a peek holds cancels it: the pill then stays open exactly
// as long as the pointer does.
TEST_F(NotchPlayerViewModelTest, HoverTakesOverFromAPeek)
{
    model->setDisplayState(song(QStringLiteral("One")));
    model->setDisplayState(song(QStringLiteral("Two")));
    ASSERT_TRUE(model->peekActive());
    model->hoverEntered();
    advance(200ms);
    EXPECT_FALSE(model->peekActive());
    advance(5000ms);
    EXPECT_EQ(model->state(), NotchState::expanded);
    model->hoverExited();
    advance(400ms);
    EXPECT_EQ(model->state(), NotchState::collapsed);
}

// The shown line follows the input only through a commit: a line that
// arrives while open is stored at once, and a closing band keeps its last
// line so it fades out with its words in place.
TEST_F(NotchPlayerViewModelTest, TheShownLineFollowsThroughCommits)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    setLine(QStringLiteral("first"), QStringLiteral("a"));
    EXPECT_EQ(model->state(), NotchState::lyric);
    EXPECT_EQ(model->shownLine(), QStringLiteral("first"));
    EXPECT_TRUE(model->ribbonShowing());

    // The same words with a new identity are a new line.
    told.clear();
    setLine(QStringLiteral("first"), QStringLiteral("b"));
    EXPECT_EQ(model->shownIdentity(), QStringLiteral("b"));
    EXPECT_EQ(model->stateAnimation(), NotchPlayerViewModel::Snap);
    EXPECT_TRUE(told.empty());

    model->hoverEntered();
    advance(200ms);
    setLine(QStringLiteral("second"), QStringLiteral("c"));
    EXPECT_EQ(model->state(), NotchState::expanded);
    EXPECT_EQ(model->shownLine(), QStringLiteral("second"));

    setLine(std::nullopt, QString());
    model->hoverExited();
    advance(400ms);
    EXPECT_EQ(model->state(), NotchState::collapsed);
    EXPECT_TRUE(model->hasShownLine());
    EXPECT_EQ(model->shownLine(), QStringLiteral("second"));
    EXPECT_FALSE(model->ribbonShowing());
}

// The controller answers a state change by placing the window, which hands
// the pill fresh inputs from inside that answer: the pill finishes the change
// it announced, then takes the inputs, and announces each change once.
TEST_F(NotchPlayerViewModelTest, InputsGivenWhileAChangeIsAnnouncedWaitForIt)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    model->setOnStateChange([this](NotchState next) {
        told.push_back(next);
        if (next == NotchState::lyric) {
            setLine(QStringLiteral("second"), QStringLiteral("b"));
        }
    });
    told.clear();
    setLine(QStringLiteral("first"), QStringLiteral("a"));
    EXPECT_EQ(told, std::vector<NotchState>{NotchState::lyric});
    EXPECT_EQ(model->state(), NotchState::lyric);
    EXPECT_EQ(model->shownLine(), QStringLiteral("second"));
    EXPECT_EQ(model->shownIdentity(), QStringLiteral("b"));
}

// Under reduce motion every state change is the short ease-in-out and the
// lean stays at rest.
TEST_F(NotchPlayerViewModelTest, ReduceMotionUsesTheShortEaseAndNoLean)
{
    motion.setReduceMotion(true);
    model->setDisplayState(song(QStringLiteral("Song")));
    setLine(QStringLiteral("line"), QStringLiteral("1"));
    EXPECT_EQ(model->stateAnimation(), NotchPlayerViewModel::Reduced);
    EXPECT_EQ(model->animationDuration(model->stateAnimation()), 140);
    EXPECT_EQ(model->swipeLean(), 0);
}

// The tint key is refreshURL|artPath|art: separators alone mean white, the
// same key asks once, and a late answer for an older key is dropped.
TEST_F(NotchPlayerViewModelTest, TheCoverTintFollowsItsKey)
{
    PlayerState s = song(QStringLiteral("Song"));
    s.artPath = QStringLiteral("/covers/a.jpg");
    tint.answers[QStringLiteral("|/covers/a.jpg|")] = QColor(Qt::red);
    tint.answers[QStringLiteral("|/covers/b.jpg|")] = QColor(Qt::blue);
    model->setDisplayState(s);
    model->refreshCoverTint();
    EXPECT_EQ(tint.asked, QStringList{QStringLiteral("|/covers/a.jpg|")});
    advance(100ms);
    EXPECT_EQ(model->coverTint(), QColor(Qt::red));
    EXPECT_EQ(model->barsTint(), QColor(Qt::red));

    // a, then b before a's answer: only b's colour lands.
    s.artPath = QStringLiteral("/covers/b.jpg");
    model->setDisplayState(s);
    s.artPath = QStringLiteral("/covers/a.jpg");
    s.refreshURL = QStringLiteral("r2");
    tint.answers[QStringLiteral("r2|/covers/a.jpg|")] = QColor(Qt::green);
    advance(50ms);
    model->setDisplayState(s);
    advance(60ms); // b's answer is due now, for a key no longer current
    EXPECT_EQ(model->coverTint(), QColor(Qt::red));
    advance(100ms);
    EXPECT_EQ(model->coverTint(), QColor(Qt::green));

    // A cover that yields no colour is white.
    s.artURL = QStringLiteral("https://covers.invalid/none.jpg");
    model->setDisplayState(s);
    advance(100ms);
    EXPECT_EQ(model->coverTint(), QColor(Qt::white));

    // A key of separators and spaces resets to white without asking.
    tint.answers[QStringLiteral("r3|/covers/a.jpg|")] = QColor(Qt::green);
    s = song(QStringLiteral("Song"));
    s.refreshURL = QStringLiteral("r3");
    s.artPath = QStringLiteral("/covers/a.jpg");
    model->setDisplayState(s);
    advance(100ms);
    ASSERT_EQ(model->coverTint(), QColor(Qt::green));
    const qsizetype asked = tint.asked.size();
    s = song(QStringLiteral("Song"));
    s.refreshURL = QStringLiteral("  ");
    model->setDisplayState(s);
    EXPECT_EQ(model->coverTint(), QColor(Qt::white));
    EXPECT_EQ(tint.asked.size(), asked);
}

// A YouTube song without a cover is tinted by its video's thumbnail.
TEST_F(NotchPlayerViewModelTest, AYouTubeSongWithoutACoverAsksForItsThumbnail)
{
    PlayerState s = song(QStringLiteral("Video"));
    s.url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    model->setDisplayState(s);
    model->refreshCoverTint();
    EXPECT_EQ(tint.asked, QStringList{QStringLiteral("||https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg")});
}

// The same key twice starts no second resolution, even after the answer.
TEST_F(NotchPlayerViewModelTest, TheSameTintKeyIsAskedOnce)
{
    PlayerState s = song(QStringLiteral("Song"));
    s.artURL = QStringLiteral("https://covers.invalid/a.jpg");
    model->setDisplayState(s);
    model->refreshCoverTint();
    advance(100ms);
    model->refreshCoverTint();
    model->shown();
    EXPECT_EQ(tint.asked.size(), 1);
}

// Committed swipes tick the button of their direction; the lean follows the
// fingers, at most 8 points either way; the volume read-out names its symbol.
TEST_F(NotchPlayerViewModelTest, TrackpadGesturesLeanTickAndShowTheVolume)
{
    // Only compared, never used as a window.
    QWindow* gestureWindow = reinterpret_cast<QWindow*>(0x1);
    std::optional<double> base = 0.5;
    TrackpadGestureService gestures(
        clock,
        {.isGestureWindow = [gestureWindow](QWindow* w) { return w == gestureWindow; },
         .isEnabled = [] { return true; },
         .onNext = [] {},
         .onPrevious = [] {},
         .volumeBase = [&base](QWindow*) { return base; },
         .onVolumeChange = [](double) {}},
        Haptics{}, {});
    make(&gestures);
    using Phase = GestureScrollEvent::Phase;
    const auto scroll = [&](Phase phase, double dx, double dy) {
        gestures.observe({.window = gestureWindow, .precise = true, .phase = phase, .dx = dx, .dy = dy});
    };

    scroll(Phase::began, 0, 0);
    scroll(Phase::changed, 20, 0);
    EXPECT_NEAR(model->swipeLean(), gestures.liveTravel() * 0.45, 1e-9);
    scroll(Phase::changed, 400, 0);
    EXPECT_EQ(model->swipeLean(), 8);
    EXPECT_TRUE(model->swipeTracking());
    scroll(Phase::ended, 0, 0);
    EXPECT_EQ(model->swipeNextTick() + model->swipePrevTick(), gestures.commitCount());
    EXPECT_EQ(model->swipeCommitDirection(), gestures.lastWasPrevious() ? -1 : 1);

    advance(1000ms);
    scroll(Phase::began, 0, 0);
    scroll(Phase::changed, -400, 0);
    scroll(Phase::ended, 0, 0);
    EXPECT_EQ(model->swipeNextTick(), 1);
    EXPECT_EQ(model->swipePrevTick(), 1);
    EXPECT_EQ(model->swipeCommitDirection(), -1);

    // A vertical slide shows its level; without a service there is none.
    advance(1000ms);
    scroll(Phase::began, 0, 0);
    scroll(Phase::changed, 0, -400);
    ASSERT_TRUE(model->hasVolumeLevel());
    EXPECT_EQ(model->volumeLevel(), 1);
    EXPECT_EQ(model->volumeSymbol(), QStringLiteral("speaker.wave.3.fill"));
    make(nullptr);
    EXPECT_FALSE(model->hasVolumeLevel());
    EXPECT_EQ(model->swipeLean(), 0);
}

TEST_F(NotchPlayerViewModelTest, TheVolumeSymbolFollowsTheLevel)
{
    struct Case {
        double level;
        const char* symbol;
        double fill;
    };
    const std::vector<Case> cases = {
        {0, "speaker.slash.fill", 0},   {0.2, "speaker.wave.1.fill", 0.2}, {0.5, "speaker.wave.2.fill", 0.5},
        {0.67, "speaker.wave.3.fill", 0.67}, {1.2, "speaker.wave.3.fill", 1}, {-0.3, "speaker.slash.fill", 0},
    };
    // Only compared, never used as a window.
    QWindow* anyWindow = reinterpret_cast<QWindow*>(0x1);
    std::optional<double> base;
    TrackpadGestureService gestures(clock, {.isGestureWindow = [](QWindow*) { return true; }, .isEnabled = [] { return true; },
                                            .onNext = [] {}, .onPrevious = [] {},
                                            .volumeBase = [&base](QWindow*) { return base; },
                                            .onVolumeChange = [](double) {}},
                                    Haptics{}, {});
    make(&gestures);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // A slide from this level that does not move shows it as it stands.
        advance(2000ms);
        base = c.level;
        gestures.observe({.window = anyWindow, .precise = true, .phase = GestureScrollEvent::Phase::began});
        gestures.observe({.window = anyWindow, .precise = true, .phase = GestureScrollEvent::Phase::changed, .dy = 13});
        gestures.observe({.window = anyWindow, .precise = true, .phase = GestureScrollEvent::Phase::changed, .dy = -13});
        ASSERT_TRUE(model->hasVolumeLevel());
        EXPECT_NEAR(model->volumeLevel(), c.fill, 1e-6);
        EXPECT_EQ(model->volumeSymbol(), QLatin1String(c.symbol));
        gestures.observe({.window = anyWindow, .precise = true, .phase = GestureScrollEvent::Phase::ended});
    }
}

// The buttons and the menu end in the player's actions and the two windows.
TEST_F(NotchPlayerViewModelTest, ActionsReachThePlayerAndWindows)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    EXPECT_EQ(model->playPauseTitle(), QStringLiteral("Pause"));
    model->setDisplayState(song(QStringLiteral("Song"), QStringLiteral("paused")));
    EXPECT_EQ(model->playPauseTitle(), QStringLiteral("Play"));
    EXPECT_EQ(model->playPauseSymbol(), QStringLiteral("play.fill"));
    model->togglePlayback();
    model->previousTrack();
    model->nextTrack();
    EXPECT_EQ(sent, (std::vector<PlayerAction>{PlayerAction::toggle, PlayerAction::prev, PlayerAction::next}));
    model->openPlayer();
    model->openSettings();
    EXPECT_EQ(playerOpened, 1);
    EXPECT_EQ(settingsOpened, 1);

    int toggles = 0;
    heart.registerAction([&toggles] { ++toggles; });
    model->toggleFavourite();
    EXPECT_EQ(toggles, 0);
    heart.publish(false, true);
    model->toggleFavourite();
    EXPECT_EQ(toggles, 1);
}

// The hit area is never wider than the open pill and sits in its middle.
TEST_F(NotchPlayerViewModelTest, TheHitAreaIsCentredAndNoWiderThanTheOpenPill)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    const QRectF collapsed = model->hitArea();
    EXPECT_EQ(collapsed, QRectF(0, 0, model->pillWidth(), model->pillHeight()));

    inputs.lyricContentWidth = 420;
    setLine(QStringLiteral("a long line"), QStringLiteral("1"));
    ASSERT_GT(model->pillWidth(), model->expandedWidth());
    const QRectF lyric = model->hitArea();
    EXPECT_EQ(lyric.width(), model->expandedWidth());
    EXPECT_EQ(lyric.x(), (model->pillWidth() - model->expandedWidth()) / 2);
    EXPECT_EQ(lyric.height(), model->pillHeight());
}

// Change signals go out only when a value of their group reads differently.
TEST_F(NotchPlayerViewModelTest, GroupsSignalOnlyRealChanges)
{
    model->setDisplayState(song(QStringLiteral("Song")));
    int songSignals = 0;
    int lyricSignals = 0;
    int pressSignals = 0;
    QObject::connect(model.get(), &NotchPlayerViewModel::songChanged, [&] { ++songSignals; });
    QObject::connect(model.get(), &NotchPlayerViewModel::lyricChanged, [&] { ++lyricSignals; });
    QObject::connect(model.get(), &NotchPlayerViewModel::pressChanged, [&] { ++pressSignals; });
    PlayerState same = song(QStringLiteral("Song"));
    same.position = 42;
    model->setDisplayState(same);
    EXPECT_EQ(songSignals, 0);
    EXPECT_EQ(lyricSignals, 0);
    model->pressDown();
    model->pressDown();
    EXPECT_EQ(pressSignals, 1);
    model->pressUp();
    EXPECT_EQ(pressSignals, 2);
}

// A long title eases the collapsed pill to its width; a new lane snaps.
TEST_F(NotchPlayerViewModelTest, WidthChangesSayHowTheyMove)
{
    model->setDisplayState(song(QStringLiteral("Short")));
    model->setDisplayState(song(QStringLiteral("A much longer title"), QStringLiteral("paused")));
    EXPECT_EQ(model->widthAnimation(), NotchPlayerViewModel::TitleEase);
    EXPECT_EQ(model->titleWidth(), 7 * 19);
    setLine(QStringLiteral("line"), QStringLiteral("1"));
    EXPECT_EQ(model->widthAnimation(), NotchPlayerViewModel::Reveal);
    inputs.lyricContentWidth = 400;
    model->setInputs(inputs);
    EXPECT_EQ(model->widthAnimation(), NotchPlayerViewModel::Snap);
}

// Paused bars rest at 0.58 of their base at half alpha; none is below 2 points.
TEST(NotchLevelBarsPolicy, BarsRestOrRippleWithinTheirDrawing)
{
    const double rest[] = {3.19, 6.38, 4.466};
    for (int i = 0; i < 3; ++i) {
        const QRectF bar = NotchLevelBarsPolicy::bar(i, 13, 11, false, false, 123.4);
        EXPECT_NEAR(bar.height(), rest[i], 1e-9);
        EXPECT_NEAR(bar.bottom(), 11, 1e-9);
        EXPECT_NEAR(bar.x(), i * 5.25, 1e-9);
        EXPECT_EQ(bar.width(), 2.5);
    }
    EXPECT_EQ(NotchLevelBarsPolicy::alpha(false), 0.5);
    EXPECT_EQ(NotchLevelBarsPolicy::alpha(true), 0.92);
    EXPECT_NEAR(NotchLevelBarsPolicy::bar(1, 13, 11, true, true, 5).height(), 11 * 0.86, 1e-9);
    // Playing, each bar moves between 0.44 and all of its base, and never
    // below 2 points however small the drawing.
    for (double t = 0; t < 3; t += 0.05) {
        for (int i = 0; i < 3; ++i) {
            const double base = NotchLevelBarsPolicy::heights[size_t(i)];
            const QRectF bar = NotchLevelBarsPolicy::bar(i, 13, 11, true, false, t);
            EXPECT_GE(bar.height(), base * 11 * 0.44 - 1e-9);
            EXPECT_LE(bar.height(), base * 11 + 1e-9);
            EXPECT_GE(NotchLevelBarsPolicy::bar(i, 13, 1, true, false, t).height(), 2);
        }
    }
    EXPECT_TRUE(NotchLevelBarsPolicy::bar(3, 13, 11, true, false, 0).isNull());
    EXPECT_TRUE(NotchLevelBarsPolicy::bar(0, std::nan(""), 11, true, false, 0).isNull());
}

} // namespace
} // namespace larkspin::test
