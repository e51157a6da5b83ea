/*
 * Plays scripted pointer input against the source switcher's state machine and compares everything
 * observable at the end. Each case is a list of steps that run feeds to a fresh machine, with a
 * manual clock, a haptics recorder and a fake fan as its services. Signals, haptics and the fan's
 * counters are gathered into one Outcome, which the table states in full. Time passes only in Wait
 * steps, so limits such as 299 and 300 ms are exact.
 */
#include "ui/chrome/SourceSwitcherMachine.h"

#include "core/async/ManualClock.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SourceFan.h"
#include "ui/chrome/SourcePickerModel.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <variant>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

// Keeps the patterns in the order played, so a case checks their sequence as well as their number.
struct RecordedHaptics final : HapticFeedback {
    std::vector<HapticPattern> played;
    void perform(HapticPattern pattern) override { played.push_back(pattern); }
};

// A fan that lays its tiles 100 pt apart along y = 1000, from x = 1000.
class FakeFan final : public SourceFan {
public:
    // The model is built on this object's own motion, so motion has to be declared before model_.
    explicit FakeFan(ManualClock& clock) : model_(clock, motion) {}

    // Ignores the button and the window and fills a real model, so clicks, hover and hit tests run
    // the production code. A refusal returns before the counter, so shows counts accepted calls
    // only.
    bool show(const std::vector<SourceSwitcherOption>& options, PlaybackSource current, const QRectF&, QWindow*,
              std::function<void(PlaybackSource)> onSelect) override
    {
        if (!accepts) {
            return false;
        }
        ++shows;
        std::vector<SourcePickerModel::Tile> tiles;
        for (std::size_t i = 0; i < options.size(); ++i) {
            // Three options give centres at x = 1000, 1100 and 1200, far from the inline tiles
            // around (213, 213). A slide that chooses here can therefore only have been resolved
            // by the fan.
            const QPointF centre(1000 + 100.0 * static_cast<double>(i), 1000);
            tiles.push_back({options[i], centre, centre});
        }
        model_.present(current, std::move(onSelect), std::move(tiles));
        return true;
    }
    // Counts every call, so an expected count of 0 also means the machine did not hide a fan that
    // it never showed.
    void hide() override
    {
        ++hides;
        model_.dismiss(false);
    }
    SourcePickerModel& model() override { return model_; }
    std::optional<PlaybackSource> sourceAt(QPointF point) const override { return model_.sourceAt(point); }

    Motion motion;
    bool accepts = true;
    int shows = 0;
    int hides = 0;

private:
    SourcePickerModel model_;
};

// The button's top-left corner on screen, and the inline tiles' centres for
// three options: YouTube to the left, Apple Music up and left, Spotify above.
const QRectF kSwitcherButton(200, 200, 26, 26);
// The button's corner plus half its size: 200 + 13. The inline centres lie 50 pt from here: 213 -
// 50 = 163 to the left and above, and 213 - 35.36 = 177.64 on the diagonal.
const QPointF kSwitcherCentre(213, 213);
const QPointF kYouTubeTile(163, 213);
const QPointF kMusicTile(177.64, 177.64);
const QPointF kSpotifyTile(213, 163);
// Far outside the reach of the inline tiles, yet still a real move for the machine.
const QPointF kOffTiles(400, 400);
// The fan's tiles.
const QPointF kFanMusic(1100, 1000);
const QPointF kFanSpotify(1200, 1000);

// Starts a press at the button's centre unless a case says otherwise. It opens nothing by itself:
// a Wait has to follow for the hold to elapse.
struct Press {
    QPointF at = kSwitcherCentre;
};
struct Move {
    QPointF to;
};
struct Release {
    QPointF at;
};
// Advances the manual clock, which fires the timers that fall due on the way.
struct Wait {
    Clock::Duration time;
};
struct NewCurrent {
    const char* source;
};
// Goes to the machine itself, whereas ClickFan and HoverFan go to the fan's model, as the tiles of
// each view would.
struct ClickInline {
    const char* source;
};
struct ClickFan {
    const char* source;
};
struct HoverFan {
    const char* source;
};
using Step = std::variant<Press, Move, Release, Wait, NewCurrent, ClickInline, ClickFan, HoverFan>;

// Short names for the tables: the tiles opened, the slide reached another tile, a source was
// chosen.
constexpr HapticPattern opened = HapticPattern::levelChange;
constexpr HapticPattern aligned = HapticPattern::alignment;
constexpr HapticPattern chose = HapticPattern::generic;

// The defaults describe a run in which nothing happened, so a case names just the fields that
// differ. Equality covers every field, which makes an unlisted tap, haptic or fan call fail the
// case.
struct Outcome {
    int taps = 0;
    std::vector<std::string> selected;
    bool open = false;
    bool sticky = false;
    std::vector<HapticPattern> haptics;
    int fanShows = 0;
    int fanHides = 0;
    bool operator==(const Outcome&) const = default;
};

// Lets GoogleTest print a readable outcome on failure. Haptics appear as their enum numbers run
// together, and the fan as shows/hides.
std::ostream& operator<<(std::ostream& out, const Outcome& o)
{
    out << "taps=" << o.taps << " selected=";
    for (const std::string& s : o.selected) {
        out << s << ",";
    }
    out << " open=" << o.open
        << " sticky=" << o.sticky << " haptics=";
    for (HapticPattern p : o.haptics) {
        out << static_cast<int>(p);
    }
    return out << " fan=" << o.fanShows << "/" << o.fanHides;
}

// The defaults give the inline tiles with haptics on. With fan false the machine gets a null fan,
// and fanAccepts then has no effect.
struct FanSetup {
    bool fan = false;
    bool fanAccepts = true;
    bool hapticsOn = true;
};

// Runs the steps in order on a new machine and reads the state after the last one, so nothing
// carries over between cases. The clock, recorder and fan are declared before the machine because
// it holds pointers to them and must be destroyed first.
Outcome run(const std::vector<Step>& steps, FanSetup how = {})
{
    ManualClock clock;
    RecordedHaptics haptics;
    FakeFan fan(clock);
    fan.accepts = how.fanAccepts;
    SourceSwitcherMachine machine(SourceSwitcherServices{
        .clock = &clock,
        .haptics = {[on = how.hapticsOn] { return on; }, &haptics},
        .fan = how.fan ? &fan : nullptr,
    });
    // YouTube is the current source in every case, so releasing over its tile closes without
    // choosing.
    machine.setCurrent(QStringLiteral("youtube"));
    // The order decides the places: the first option sits left, the second on the diagonal, the
    // third above. Spotify is unavailable, to show that this does not block choosing it.
    machine.setOptions({
        QVariantMap{{QStringLiteral("source"), QStringLiteral("youtube")}, {QStringLiteral("icon"), QStringLiteral("play.rectangle")},
                    {QStringLiteral("isAvailable"), true}},
        QVariantMap{{QStringLiteral("source"), QStringLiteral("music")}, {QStringLiteral("icon"), QStringLiteral("music.note")},
                    {QStringLiteral("isAvailable"), true}},
        QVariantMap{{QStringLiteral("source"), QStringLiteral("spotify")}, {QStringLiteral("icon"), QStringLiteral("waveform.circle")},
                    {QStringLiteral("isAvailable"), false}},
    });
    Outcome outcome;
    // Connected after the setup, so signals sent while it runs would not be counted.
    QObject::connect(&machine, &SourceSwitcherMachine::tapped, [&] { ++outcome.taps; });
    QObject::connect(&machine, &SourceSwitcherMachine::selected, [&](const QString& s) { outcome.selected.push_back(s.toStdString()); });
    for (const Step& step : steps) {
        // The last branch has no type check and stands for HoverFan. A new step type needs its own
        // branch above it, or it would be treated as a hover.
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, Press>) {
                    machine.press(s.at, kSwitcherButton, nullptr);
                } else if constexpr (std::is_same_v<T, Move>) {
                    machine.move(s.to);
                } else if constexpr (std::is_same_v<T, Release>) {
                    machine.release(s.at);
                } else if constexpr (std::is_same_v<T, Wait>) {
                    clock.advance(s.time);
                } else if constexpr (std::is_same_v<T, NewCurrent>) {
                    machine.setCurrent(QString::fromLatin1(s.source));
                } else if constexpr (std::is_same_v<T, ClickInline>) {
                    machine.chooseInline(QString::fromLatin1(s.source));
                } else if constexpr (std::is_same_v<T, ClickFan>) {
                    fan.model().clickTile(QString::fromLatin1(s.source));
                } else {
                    fan.model().hoverTile(QString::fromLatin1(s.source), true);
                }
            },
            step);
    }
    outcome.open = machine.isOpen();
    outcome.sticky = machine.stickyOpen();
    outcome.haptics = haptics.played;
    outcome.fanShows = fan.shows;
    outcome.fanHides = fan.hides;
    return outcome;
}

// The distances come from the centre at x = 213: 224 is 11 pt away and cancels the press, 223 is
// exactly 10 and does not, and 217.9 is 4.9, still under the 5 pt that start a slide. In the case
// about alignments, music plus (3, 3) is about 4.2 pt from the tile's centre, so it stays on the
// same tile. Music, Spotify and music again make three alignments.
TEST(SourceSwitcherMachine, ClicksHoldsAndSlidesWithTheInlineTiles)
{
    // The step that matters is often followed by a Release, which shows that the machine was left
    // in the right state: after a change of source, for example, it must not count as a tap.
    const struct {
        const char* what;
        std::vector<Step> steps;
        Outcome outcome;
    } cases[] = {
        {"a click shorter than the hold is a tap and never opens",
         {Press{}, Wait{299ms}, Release{kSwitcherCentre}}, {.taps = 1}},
        {"holding still opens the tiles and letting go leaves them open",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}}, {.open = true, .sticky = true, .haptics = {opened}}},
        {"a click while sticky closes without a tap",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, Press{}, Wait{100ms}, Release{kSwitcherCentre}}, {.haptics = {opened}}},
        {"sticky tiles close 6 s after the release",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, Wait{5999ms}}, {.open = true, .sticky = true, .haptics = {opened}}},
        {"... and not a moment later",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, Wait{6000ms}}, {.haptics = {opened}}},
        {"moving more than 10 pt before the hold cancels the press",
         {Press{}, Move{{224, 213}}, Wait{400ms}, Release{{224, 213}}}, {}},
        {"10 pt is still a hold",
         {Press{}, Move{{223, 213}}, Wait{300ms}, Release{{223, 213}}},
         {.open = true, .sticky = true, .haptics = {opened}}},
        {"less than 5 pt never highlights and the release sticks",
         {Press{}, Wait{300ms}, Move{{217.9, 213}}, Release{{217.9, 213}}},
         {.open = true, .sticky = true, .haptics = {opened}}},
        {"sliding onto a tile and letting go chooses it",
         {Press{}, Wait{300ms}, Move{kMusicTile}, Release{kMusicTile}},
         {.selected = {"music"}, .haptics = {opened, aligned, chose}}},
        {"an unavailable tile is chosen like any other",
         {Press{}, Wait{300ms}, Move{kSpotifyTile}, Release{kSpotifyTile}},
         {.selected = {"spotify"}, .haptics = {opened, aligned, chose}}},
        {"letting go over the current source only closes",
         {Press{}, Wait{300ms}, Move{kYouTubeTile}, Release{kYouTubeTile}}, {.haptics = {opened, aligned}}},
        {"sliding off every tile still chooses the last one touched",
         {Press{}, Wait{300ms}, Move{kMusicTile}, Move{kOffTiles}, Release{kOffTiles}},
         {.selected = {"music"}, .haptics = {opened, aligned, chose}}},
        {"one alignment per change of tile, none for leaving them",
         {Press{}, Wait{300ms}, Move{kMusicTile}, Move{kMusicTile + QPointF(3, 3)}, Move{kOffTiles},
          Move{kSpotifyTile}, Move{kMusicTile}, Release{kMusicTile}},
         {.selected = {"music"}, .haptics = {opened, aligned, aligned, aligned, chose}}},
        {"a sliding release that touched no tile only closes",
         {Press{}, Wait{300ms}, Move{kOffTiles}, Release{kOffTiles}}, {.haptics = {opened}}},
        {"a sticky inline tile takes a click",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, ClickInline{"music"}},
         {.selected = {"music"}, .haptics = {opened, chose}}},
        {"inline tiles take no click while held",
         {Press{}, Wait{300ms}, ClickInline{"music"}}, {.open = true, .haptics = {opened}}},
        {"a change of source closes the tiles and ends the press",
         {Press{}, Wait{300ms}, NewCurrent{"music"}, Release{kSwitcherCentre}}, {.haptics = {opened}}},
        {"holding again while sticky opens anew and the slide chooses",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, Press{}, Wait{300ms}, Move{kMusicTile}, Release{kMusicTile}},
         {.selected = {"music"}, .haptics = {opened, opened, aligned, chose}}},
    };
    for (const auto& c : cases) {
        // The case's text is added to a failure, since the table gives no other hint of which row
        // broke.
        EXPECT_EQ(run(c.steps), c.outcome) << c.what;
    }
}

// Runs the same gestures with a fan available. The 89 and 90 ms pair shows the order: until the
// delay ends the fan is open and nothing is selected, then it is hidden once and the choice
// reported. In the hover case 5000 + 1000 ms make up the 6 s, so the hover at 5 s did not restart
// the timer. A refused fan leaves both counters at 0.
TEST(SourceSwitcherMachine, TheFanWindowShowsTheTilesWhenItCan)
{
    const struct {
        const char* what;
        std::vector<Step> steps;
        FanSetup how;
        Outcome outcome;
    } cases[] = {
        {"a slide over the fan's tiles chooses by the screen position",
         {Press{}, Wait{300ms}, Move{kFanMusic}, Release{kFanMusic}}, {.fan = true},
         {.selected = {"music"}, .haptics = {opened, aligned, chose}, .fanShows = 1, .fanHides = 1}},
        {"the fan declines: the inline tiles are used",
         {Press{}, Wait{300ms}, Move{kMusicTile}, Release{kMusicTile}}, {.fan = true, .fanAccepts = false},
         {.selected = {"music"}, .haptics = {opened, aligned, chose}}},
        {"a sticky fan's click is reported 90 ms later, after the fan closes",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, ClickFan{"spotify"}, Wait{89ms}}, {.fan = true},
         {.open = true, .sticky = true, .haptics = {opened}, .fanShows = 1}},
        {"... then chosen",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, ClickFan{"spotify"}, Wait{90ms}}, {.fan = true},
         {.selected = {"spotify"}, .haptics = {opened, chose}, .fanShows = 1, .fanHides = 1}},
        {"a fan that is not sticky takes no click",
         {Press{}, Wait{300ms}, ClickFan{"spotify"}, Wait{100ms}}, {.fan = true},
         {.open = true, .haptics = {opened}, .fanShows = 1}},
        {"hovering the sticky fan does not keep it open",
         {Press{}, Wait{300ms}, Release{kSwitcherCentre}, Wait{5000ms}, HoverFan{"music"}, Wait{1000ms}}, {.fan = true},
         {.haptics = {opened}, .fanShows = 1, .fanHides = 1}},
        {"a change of source hides the fan",
         {Press{}, Wait{300ms}, NewCurrent{"spotify"}}, {.fan = true},
         {.haptics = {opened}, .fanShows = 1, .fanHides = 1}},
        {"without haptics everything else is the same",
         {Press{}, Wait{300ms}, Move{kFanMusic}, Release{kFanMusic}}, {.fan = true, .hapticsOn = false},
         {.selected = {"music"}, .fanShows = 1, .fanHides = 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.steps, c.how), c.outcome) << c.what;
    }
}

} // namespace
