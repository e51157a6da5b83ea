// A long title scrolling through the status item's label, read by a tray
// host on a private bus, and the whole line where the item draws no label.
#include "core/async/ManualClock.h"
#include "platform/linux/SniStatusItem.h"
#include "platform/linux/StatusNotifierHostWatch.h"
#include "platform/linux/SwitchingStatusItem.h"
#include "tests/platform/FakeStatusItem.h"
#include "tests/platform/TestTrayHost.h"
#include "tests/support/RealTimeWait.h"
#include "ui/menubar/EqualizerFrames.h"
#include "ui/menubar/StatusBarController.h"
#include "ui/menubar/StatusItemTitlePolicy.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

PlayerState song(const QString& track, bool playing)
{
    PlayerState state;
    state.track = track;
    state.artist = QStringLiteral("Ada Vale");
    state.state = playing ? QStringLiteral("playing") : QStringLiteral("paused");
    return state;
}

QString longTrack()
{
    return QStringLiteral("The Very Long Title Of A Song That Never Quite Ends And Goes On Further Still");
}

// Our item and its controller on a private bus whose tray host shows items.
struct HostedBar {
    explicit HostedBar(const QString& prefix) : bus(prefix) {}
    // Empty when all is up, else what failed.
    QString start()
    {
        if (const QString failed = bus.start(); !failed.isEmpty()) {
            return failed;
        }
        host = std::make_unique<test::TestTrayHost>(*bus.service);
        if (!host->start()) {
            return QStringLiteral("the watcher's name is taken");
        }
        item = std::make_unique<SniStatusItem>(QStringLiteral("Larkspin"), QStringLiteral("larkspin"), *bus.app, clock);
        StatusBarController::Hooks hooks;
        hooks.quit = [] {};
        hooks.log = [](const QString&, const QString&) {};
        bar = std::make_unique<StatusBarController>(*item, clock, QStringLiteral("Larkspin"), hooks);
        return {};
    }

    test::StandInBus bus;
    ManualClock clock;
    std::unique_ptr<test::TestTrayHost> host;
    std::unique_ptr<SniStatusItem> item;
    std::unique_ptr<StatusBarController> bar;
};

TEST(StatusItemLabel, AHostReadsTheTitleScrollingThroughTheLabel)
{
    HostedBar hosted(QStringLiteral("status-label-test"));
    const QString failed = hosted.start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    test::TestTrayHost& host = *hosted.host;
    ManualClock& clock = hosted.clock;
    SniStatusItem& item = *hosted.item;
    StatusBarController& bar = *hosted.bar;
    bar.install({});
    const QString service = item.serviceName();
    ASSERT_TRUE(test::waitUntil([&] { return item.registration() == SniStatusItem::Registration::accepted; }));

    bar.updateTitle(song(longTrack(), true), PlaybackSource::subsonic, false, true, true, false,
                    MenuBarTextStyle::title, true);
    ASSERT_TRUE(bar.isScrolling());
    // The play and pause glyph stays away even where it is asked for: a host
    // does not say where in the label a click landed, so it could be no button.
    const QString first = host.label(service);
    EXPECT_FALSE(first.contains(QStringLiteral("\u23F8"))) << first.toStdString();
    EXPECT_TRUE(longTrack().startsWith(first)) << first.toStdString();
    EXPECT_LT(first.size(), longTrack().size());
    const QString guide = host.itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString();
    EXPECT_FALSE(guide.contains(QStringLiteral("\u23F8")));
    EXPECT_FALSE(guide.isEmpty());
    // A host's tool tip: the icon as it shows, the song's title over its artist.
    const SniToolTip tip = host.toolTip(service);
    EXPECT_EQ(tip.title, longTrack());
    EXPECT_EQ(tip.description, QStringLiteral("Ada Vale"));
    ASSERT_EQ(tip.icon.size(), 1);
    EXPECT_EQ(sniImage(tip.icon[0]), sniImage(host.icon(service).value(0)));
    // The equaliser holds still while the words move.
    EXPECT_FALSE(bar.isAnimating());

    clock.advance(1500ms);
    EXPECT_EQ(host.label(service), first);
    clock.advance(1s);
    const QString moved = host.label(service);
    EXPECT_NE(moved, first);
    EXPECT_TRUE(longTrack().contains(moved.trimmed())) << moved.toStdString();
    // The guide stays, so that the label keeps its width.
    EXPECT_EQ(host.itemProperty(service, QStringLiteral("XAyatanaLabelGuide")).toString(), guide);

    // Paused: the label goes back to the start and no timer runs.
    bar.updateTitle(song(longTrack(), false), PlaybackSource::subsonic, false, true, false, false,
                    MenuBarTextStyle::title, true);
    EXPECT_EQ(host.label(service), first);
    clock.advance(StatusBarController::notchCheckDelay);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // A title that fits is the label, whole.
    bar.updateTitle(song(QStringLiteral("Short"), true), PlaybackSource::subsonic, false, false, true, false,
                    MenuBarTextStyle::title, true);
    EXPECT_FALSE(bar.isScrolling());
    EXPECT_EQ(host.label(service), QStringLiteral("Short"));
    clock.advance(5s);
    EXPECT_EQ(host.label(service), QStringLiteral("Short"));
    EXPECT_FALSE(bar.ticker().isRunning());
}

// A label no host draws is not stepped: not before the watcher has taken
// the item, and not while the item is passive (hosts hide passive items).
// Each step would be a signal on the bus five times a second.
TEST(StatusItemLabel, AnItemNoHostShowsGetsNoMovingLabel)
{
    HostedBar hosted(QStringLiteral("status-label-hidden-test"));
    const QString failed = hosted.start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ManualClock& clock = hosted.clock;
    SniStatusItem& item = *hosted.item;
    StatusBarController& bar = *hosted.bar;
    const auto draw = [&] {
        bar.updateTitle(song(longTrack(), true), PlaybackSource::subsonic, false, false, true, false,
                        MenuBarTextStyle::title, true);
    };
    QObject::connect(&bar, &StatusBarController::redrawNeeded, draw);
    bar.install({});
    ASSERT_EQ(item.registration(), SniStatusItem::Registration::awaiting);
    draw();
    EXPECT_FALSE(bar.ticker().isRunning()) << "the watcher has not taken the item yet";

    ASSERT_TRUE(test::waitUntil([&] { return item.registration() == SniStatusItem::Registration::accepted; }));
    EXPECT_TRUE(bar.ticker().isRunning()) << "taken, the item is drawn again with its label moving";

    item.setVisible(false);
    EXPECT_FALSE(bar.ticker().isRunning());
    const QString still = item.label();
    clock.advance(5s);
    EXPECT_EQ(item.label(), still);
    item.setVisible(true);
    EXPECT_TRUE(bar.ticker().isRunning());
}

TEST(StatusItemLabel, WhereNoLabelIsDrawnTheWholeLineIsTheTitleAndToolTip)
{
    ManualClock clock;
    test::FakeStatusItem item;
    StatusBarController::Hooks hooks;
    hooks.quit = [] {};
    StatusBarController bar(item, clock, QStringLiteral("Larkspin"), hooks);
    bar.install({});
    bar.updateTitle(song(longTrack(), true), PlaybackSource::subsonic, false, false, true, false,
                    MenuBarTextStyle::title, true);
    EXPECT_EQ(item.title(), longTrack());
    EXPECT_EQ(item.toolTip, longTrack());
    EXPECT_EQ(item.labelUpdates, 0);
    EXPECT_FALSE(bar.ticker().isRunning());

    // The desktop starts drawing labels: the controller asks for a redraw
    // and the next one scrolls through the label.
    int redraws = 0;
    QObject::connect(&bar, &StatusBarController::redrawNeeded, [&] { ++redraws; });
    item.labels = true;
    emit item.showsLabelChanged();
    EXPECT_EQ(redraws, 1);
    bar.updateTitle(song(longTrack(), true), PlaybackSource::subsonic, false, false, true, false,
                    MenuBarTextStyle::title, true);
    EXPECT_TRUE(longTrack().startsWith(item.shownLabel));
    EXPECT_TRUE(bar.ticker().isRunning());
}

// A tag of a hundred thousand characters, of every kind a label meets: the
// controller composes it in bounded time, the label and its guide stay
// within the budget as the words move, and a tray takes the line as far as
// a tip could show it.
TEST(StatusItemLabel, AHundredThousandCharacterTitleStaysBounded)
{
    const QString piece = QStringLiteral("Night \u05E9\u05DC\u05D5\u05DD e\u0301t\u00E9 \U0001F3B5\u200D\u2066 \u0007");
    QString huge;
    while (huge.size() < 100'000) {
        huge += piece;
    }
    huge.truncate(100'000);
    for (const bool labels : {true, false}) {
        ManualClock clock;
        test::FakeStatusItem item;
        item.labels = labels;
        StatusBarController::Hooks hooks;
        hooks.quit = [] {};
        hooks.log = [](const QString&, const QString&) {};
        StatusBarController bar(item, clock, QStringLiteral("Larkspin"), hooks);
        bar.install({});
        bar.updateTitle(song(huge, true), PlaybackSource::subsonic, false, false, true, false,
                        MenuBarTextStyle::titleArtist, true);
        // The label is laid out from its characters' widths; drawn as one
        // text, joined scripts and marks may take a point or two more.
        const QFontMetricsF metrics(item.font());
        const double widest = StatusItemTitlePolicy::artistTitleBudget * 1.05;
        int steps = 0;
        for (int i = 0; i < 30; ++i) {
            const QString before = item.shownLabel;
            clock.advance(500ms);
            steps += item.shownLabel != before;
            EXPECT_LE(metrics.horizontalAdvance(item.shownLabel), widest) << "labels " << labels << ", step " << i;
            EXPECT_LE(metrics.horizontalAdvance(item.guide), widest) << "labels " << labels << ", step " << i;
            for (const QChar c : {QChar(u'\u0007'), QChar(u'\u2066')}) {
                EXPECT_FALSE(item.shownLabel.contains(c) || item.title().contains(c)) << "labels " << labels;
            }
        }
        EXPECT_EQ(bar.isScrolling(), labels);
        EXPECT_EQ(bar.ticker().isRunning(), labels);
        if (labels) {
            EXPECT_GT(steps, 10);
            EXPECT_FALSE(item.shownLabel.isEmpty());
        } else {
            EXPECT_EQ(item.labelUpdates, 0);
            EXPECT_EQ(item.title(), item.toolTip);
            EXPECT_GT(item.title().size(), StatusItemTitlePolicy::tagLimit / 2);
            EXPECT_LT(item.title().size(), 4 * StatusItemTitlePolicy::tagLimit);
        }
    }
}

// The panel ends while a long title scrolls through our label: the tray takes
// over, the ticker stops for good and the bars move again.
TEST(StatusItemLabel, TheWatcherLeavingWhileTheTitleScrollsHandsOverToTheTray)
{
    test::StandInBus bus(QStringLiteral("status-label-leaving-test"));
    const QString failed = bus.start();
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    test::TestTrayHost host(*bus.service);
    ASSERT_TRUE(host.start());
    ManualClock clock;
    auto tray = std::make_shared<std::unique_ptr<test::FakeStatusItem>>(std::make_unique<test::FakeStatusItem>());
    test::FakeStatusItem* trayItem = tray->get();
    auto notifier
        = std::make_unique<SniStatusItem>(QStringLiteral("Larkspin"), QStringLiteral("larkspin"), *bus.app, clock);
    SniStatusItem* ours = notifier.get();
    const QString service = ours->serviceName();
    SwitchingStatusItem item([tray]() -> std::unique_ptr<StatusItem> { return std::move(*tray); }, std::move(notifier),
                             std::make_unique<StatusNotifierHostWatch>(*bus.app));
    ASSERT_TRUE(test::spinUntil([&] { return item.active() == ours; }));
    StatusBarController::Hooks hooks;
    hooks.quit = [] {};
    hooks.log = [](const QString&, const QString&) {};
    StatusBarController bar(item, clock, QStringLiteral("Larkspin"), hooks);
    bar.install({});
    const auto draw = [&] {
        bar.updateTitle(song(longTrack(), true), PlaybackSource::subsonic, false, false, true, false,
                        MenuBarTextStyle::title, true);
    };
    // As the presenter does: the redraw comes on a later turn.
    int redraws = 0;
    QObject::connect(&bar, &StatusBarController::redrawNeeded, &bar, [&] {
        ++redraws;
        draw();
    }, Qt::QueuedConnection);
    draw();
    ASSERT_TRUE(bar.isScrolling());
    clock.advance(3s);
    const QString moving = host.label(service);
    ASSERT_NE(moving, longTrack());

    host.stop();
    ASSERT_TRUE(test::spinUntil([&] { return item.active() == trayItem && redraws > 0; }));
    EXPECT_FALSE(bar.isScrolling());
    EXPECT_FALSE(bar.ticker().isRunning());
    EXPECT_TRUE(bar.isAnimating());
    EXPECT_EQ(trayItem->title(), longTrack());
    EXPECT_EQ(trayItem->toolTip, longTrack());
    const int phase = bar.equalizerPhase();
    clock.advance(10s);
    EXPECT_NE(bar.equalizerPhase(), phase);
    EXPECT_EQ(trayItem->labelUpdates, 0);
    EXPECT_EQ(ours->label(), moving);
    EXPECT_FALSE(ours->isVisible());
}

} // namespace
} // namespace larkspin
