// The panel's seasonal layers, backdrop and Halloween ghost as the views
// show them, found by their object names.
#include "tests/ui/panel/PanelViewFixture.h"
#include "ui/panel/PanelSeasons.h"
#include "ui/seasonal/BaubleCluster.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QDateTime>
#include <QQmlComponent>

namespace larkspin::test {
namespace {

// Noon in a fixed zone one hour ahead of UTC, so the date does not depend on the machine's own
// zone and is far from midnight on either side. openOn gives the model the same zone.
Clock::TimePoint seasonalViewTime(int month, int day)
{
    const QDateTime local(QDate(2026, month, day), QTime(12, 0), QTimeZone(3600));
    return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

// Adds to the panel fixture a way to open on a chosen date and to search a layer's item tree for
// decorations, which carry object names such as "seasonal-fairyLights".
class SeasonalPanelView : public PanelView {
protected:
    // The clock is set before the panel opens, so the date is in place when the views are made.
    // The zone can only be replaced once the model exists; the seams are copied, changed in one
    // field and put back, which keeps the fixture's other seams.
    void openOn(int month, int day)
    {
        manual.setNow(seasonalViewTime(month, day));
        open(PlaybackSource::localFiles);
        MiniPlayerModel::Seams seams = model->seams();
        seams.timeZone = [] { return QTimeZone(3600); };
        model->setSeams(std::move(seams));
        showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    }

    // The decorations drawn in a layer, by kind.
    QStringList decorations(const char* layer) const
    {
        QStringList kinds;
        // The walk calls itself, so it has to be a std::function captured by reference. It does
        // not look at visibility: a hidden decoration is still listed.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* piece : at->childItems()) {
                if (piece->objectName().startsWith(QStringLiteral("seasonal-"))) {
                    // The prefix "seasonal-" is 9 characters long, so "seasonal-goldBurst" is
                    // listed as "goldBurst".
                    kinds << piece->objectName().mid(9);
                }
                walk(piece);
            }
        };
        // A layer that is not found gives the same empty list as a bare one, so assert that the
        // layer exists before expecting it to be empty.
        if (QQuickItem* l = item(layer)) {
            walk(l);
        }
        // Sorting makes the result independent of the order of the children; two pieces of one
        // kind stay two entries.
        kinds.sort();
        return kinds;
    }

    // Gives the first match in depth-first order, or null when the layer or the piece is not
    // there. The walk goes on after a match, but the check on found keeps the first.
    QQuickItem* decoration(const char* layer, const QString& kind) const
    {
        QQuickItem* found = nullptr;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            for (QQuickItem* piece : at->childItems()) {
                if (!found && piece->objectName() == QStringLiteral("seasonal-") + kind) {
                    found = piece;
                }
                walk(piece);
            }
        };
        if (QQuickItem* l = item(layer)) {
            walk(l);
        }
        return found;
    }

    // Each bauble of a cluster, ball and thread, in the view's coordinates.
    static std::vector<QRectF> baubles(QQuickItem* cluster)
    {
        std::vector<QRectF> out;
        // The frames are worked out from the cluster's present width, scale and drop, so the
        // layout must have settled before this is called.
        const auto placed = BaubleCluster::placements(cluster->width(), cluster->property("baubleScale").toDouble(),
                                                      cluster->property("maxDrop").toDouble(), false, 0);
        for (const BaubleCluster::Placement& p : placed) {
            out.push_back(cluster->mapRectToScene(p.frame));
        }
        return out;
    }
};

TEST_F(SeasonalPanelView, EachSeasonDecoratesTheCompactPlayerAndTheSwitchTakesItAway)
{
    openOn(12, 20);
    ASSERT_TRUE(item("seasonalBackLayer") && item("seasonalFrontLayer"));
    // The opacity is waited for and not read once, as the layer need not be fully opaque straight
    // after opening.
    EXPECT_TRUE(settlesTo([&] { return item("seasonalFrontLayer")->opacity() == 1; }));
    EXPECT_EQ(decorations("seasonalFrontLayer"), QStringList{QStringLiteral("fairyLights")});
    EXPECT_TRUE(decorations("seasonalBackLayer").isEmpty());
    QQuickItem* lights = decoration("seasonalFrontLayer", QStringLiteral("fairyLights"));
    ASSERT_TRUE(lights);
    // The twinkling and the chase are driven by two separate properties: running says whether time
    // moves, and chaseTrigger must carry the model's current moment key.
    EXPECT_EQ(lights->property("running").toBool(), true);
    EXPECT_EQ(lights->property("chaseTrigger").toString(), model->seasons().momentKey());
    // The panel is 286 wide and the lights keep 25 clear at each side, which leaves 236, as in the
    // layer policy.
    EXPECT_DOUBLE_EQ(lights->width(), 286 - 50);

    SeasonalTimeline* timeline = SeasonalTimeline::of(view->engine());
    ASSERT_TRUE(timeline);
    EXPECT_TRUE(settlesTo([&] { return timeline->isTicking(); })) << "the lights twinkle";

    // Hidden or under reduce motion the decorations stay and stand still:
    // no frame comes from the ticker.
    const auto stillFor10s = [&] {
        // Settling first lets the change just made reach the lights before their time is taken as
        // the baseline.
        settle();
        int repaints = 0;
        const auto counting = QObject::connect(lights, SIGNAL(timeChanged()), view.get(), SLOT(requestUpdate()));
        QObject::disconnect(counting);
        const auto counter = QObject::connect(qobject_cast<QObject*>(lights), &QObject::objectNameChanged, [] {});
        QObject::disconnect(counter);
        const double before = lights->property("time").toDouble();
        // Takes 100 steps of 100 ms and counts those after which the time differs from the
        // baseline. A single early tick would already show in the later steps, so 0 means the time
        // stood still for the whole 10 s.
        for (int i = 0; i < 100; ++i) {
            advance(100ms);
            repaints += lights->property("time").toDouble() != before ? 1 : 0;
        }
        return repaints;
    };
    panelState.setPanelVisible(false);
    EXPECT_EQ(stillFor10s(), 0);
    EXPECT_FALSE(lights->property("running").toBool());
    EXPECT_FALSE(timeline->isTicking());
    // The panel is shown again before reduce motion goes on, so that reduce motion alone has to
    // stop the ticker this time.
    panelState.setPanelVisible(true);
    model->setReduceMotion(true);
    EXPECT_EQ(stillFor10s(), 0);
    EXPECT_FALSE(timeline->isTicking());
    // Motion is allowed again before the seasonal setting is switched off, so the last part tests
    // that setting by itself.
    model->setReduceMotion(false);
    settle();

    settings->setSeasonalTouchesEnabled(false);
    settle();
    EXPECT_TRUE(settlesTo([&] { return !item("seasonalFrontLayer")->isVisible(); }));
    // Since the walk also lists hidden items, an empty list means the pieces are gone and not
    // merely out of sight.
    EXPECT_TRUE(decorations("seasonalFrontLayer").isEmpty());
}

// At Christmas the baubles hang in the artwork layout's front layer and in
// the popover header's gap; none of them hangs over the speed button.
TEST_F(SeasonalPanelView, BaublesHangClearOfTheSpeedButton)
{
    // The name in speedIn is that of the container around the layout's own speed button, because
    // the button's object name alone does not tell the layouts apart.
    const struct {
        PlayerLayout layout;
        QSize size;
        const char* speedIn;
    } layouts[] = {
        {PlayerLayout::artwork, QSize(286, 286), "artworkExtrasCluster"},
        {PlayerLayout::popover, QSize(260, 480), "popoverExtrasCluster"},
    };
    openOn(12, 20);
    // The top row as the app has it: the speed button (the playback extras)
    // and the search button beside it (a search pane).
    const auto made = [&](const char* qml) {
        // Builds a small object from QML text in the view's engine. The caller owns it, and a text
        // that does not compile fails the test with the component's own error.
        QQmlComponent component(view->engine());
        component.setData(QByteArray("import QtQuick\n") + qml, QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    };
    const std::unique_ptr<QObject> extras = made(R"(QtObject {
        property bool showsSpeed: true
        property string speedLabel: "1x"
        property string speedHelp: "Playback speed"
        function cycleRate() {}
        function clusterShown() {}
    })");
    const std::unique_ptr<QObject> searchPane = made(R"(QtObject {
        property string glassAccessibleName: "Search music"
        property string glassHelp: "Search music"
    })");
    ASSERT_TRUE(extras && searchPane);
    // The root only receives plain pointers here; extras and searchPane stay owned by this test
    // and must live through the loop below.
    view->rootObject()->setProperty("extras", QVariant::fromValue(extras.get()));
    view->rootObject()->setProperty("searchPane", QVariant::fromValue(searchPane.get()));
    for (const auto& c : layouts) {
        const std::string at = toString(c.layout).toStdString();
        if (c.layout == PlayerLayout::popover) {
            // The popover comes with the menu bar placement, so the placement is set before the
            // layout is asked for.
            settings->setPlayerPlacement(PlayerPlacement::menuBar);
        }
        settings->setPlayerLayout(c.layout);
        view->resize(c.size);
        settle();
        model->refreshInputs();
        settle();
        // Without this stop, a layout that was not taken up would let the rest of the round
        // measure the wrong view.
        ASSERT_EQ(model->playerLayout(), toString(c.layout)) << at;
        QQuickItem* speed = nullptr;
        // Climbs from each speed button through its parents until the container's name turns up.
        // If no button has that ancestor, speed stays null and the assertion below stops the test.
        for (QQuickItem* candidate : view->rootObject()->findChildren<QQuickItem*>(QStringLiteral("speedButton"))) {
            for (QQuickItem* up = candidate; up; up = up->parentItem()) {
                if (up->objectName() == QLatin1String(c.speedIn)) {
                    speed = candidate;
                }
            }
        }
        ASSERT_TRUE(speed && speed->isVisible()) << at;
        // The button's own rectangle is mapped to the scene, the same coordinates the baubles are
        // given in; otherwise the two could not be compared.
        const QRectF speedRect = speed->mapRectToScene(QRectF(0, 0, speed->width(), speed->height()));
        // In the artwork layout the cluster is a piece of the front layer, while the popover's is
        // an item of its own in the header.
        QQuickItem* cluster = c.layout == PlayerLayout::artwork
                                  ? decoration("seasonalFrontLayer", QStringLiteral("baubleCluster"))
                                  : item("popoverHeaderBaubles");
        ASSERT_TRUE(cluster && cluster->isVisible()) << at;
        const std::vector<QRectF> hung = baubles(cluster);
        // With an empty list the loop below would pass without checking anything, so at least two
        // baubles have to be left after making room.
        EXPECT_GE(hung.size(), 2u) << at << ": the cluster still shows baubles";
        for (const QRectF& bauble : hung) {
            EXPECT_FALSE(bauble.intersects(speedRect))
                << at << ": bauble " << bauble.x() << "," << bauble.y() << " " << bauble.width() << "x"
                << bauble.height() << " over the speed button at " << speedRect.x() << "," << speedRect.y();
        }
    }
}

TEST_F(SeasonalPanelView, NewYearBurstsAndConfettiSitBehindTheCompactPage)
{
    openOn(12, 31);
    EXPECT_TRUE(settlesTo([&] { return item("seasonalBackLayer")->opacity() == 1; }));
    // One trickle and one burst: the compact layout has no trickle on the left, so confettiTrickle
    // must not be listed twice.
    EXPECT_EQ(decorations("seasonalBackLayer"), (QStringList{QStringLiteral("confettiTrickle"), QStringLiteral("goldBurst")}));
    QQuickItem* burst = decoration("seasonalBackLayer", QStringLiteral("goldBurst"));
    ASSERT_TRUE(burst);
    // Seed 5 and a width of 110 belong to the compact burst; the popover's has seed 11 and is 140
    // wide, so this also shows that the right layout reached the policy.
    EXPECT_EQ(burst->property("seed").toInt(), 5);
    EXPECT_DOUBLE_EQ(burst->width(), 110);
}

TEST_F(SeasonalPanelView, HalloweenSendsTheGhostOverTheCompactCoverAndLightsItsCandle)
{
    // Starts on a day without a season: the ghost and the candle exist as items but are inactive,
    // so their later change can only come from the date.
    openOn(7, 1);
    QQuickItem* haunt = item("ghostHaunt");
    ASSERT_TRUE(haunt);
    EXPECT_FALSE(haunt->property("active").toBool());
    EXPECT_FALSE(shown(item("seasonalFrontLayer")));
    QQuickItem* candle = item("compactCandleGlow");
    ASSERT_TRUE(candle);
    EXPECT_FALSE(candle->property("active").toBool());

    manual.setNow(seasonalViewTime(10, 31));
    // Has the model take its date from the clock just moved; settling then lets the views follow.
    model->rereadDate();
    settle();
    EXPECT_TRUE(model->spooky());
    EXPECT_TRUE(haunt->property("active").toBool());
    // Beyond the active flags, the ghost and the candle's light must really be there as objects.
    EXPECT_TRUE(view->rootObject()->findChild<QQuickItem*>(QStringLiteral("hauntGhost")));
    EXPECT_TRUE(candle->property("active").toBool());
    EXPECT_TRUE(view->rootObject()->findChild<QObject*>(QStringLiteral("candlelight")));
}

// In the Halloween week a new song sets the heart drifting as a ghost, the
// heart under the compact cover and the popover's on its cover; never the
// hidden heart of the enlarged cover. Before and after that week, and under
// reduce motion, a new song leaves the heart still.
TEST_F(SeasonalPanelView, ANewSongSetsTheHeartDriftingInTheHalloweenWeekOnly)
{
    openOn(7, 1);
    // The heart belongs to this test and the model gets a plain pointer, which is why the model is
    // given null at the end, before the heart is destroyed.
    const std::unique_ptr<QObject> heart = standInHeart(false);
    ASSERT_TRUE(heart);
    model->setHeart(heart.get());
    settle();
    // Looks inside the given heart only, as each heart has a drift under the same name. Any
    // missing step on the way gives null.
    const auto driftOf = [&](const char* heart) -> QObject* {
        QQuickItem* body = item(heart);
        QQuickItem* drift = body ? body->findChild<QQuickItem*>(QStringLiteral("favoriteGhostDrift")) : nullptr;
        return drift ? drift->findChild<QObject*>(QStringLiteral("ghostDrift")) : nullptr;
    };
    // A missing drift is a failure of its own. Without that check, a case expecting no drift would
    // pass for a heart that has no drift at all.
    const auto drifting = [&](const char* heart) {
        QObject* drift = driftOf(heart);
        EXPECT_TRUE(drift) << heart;
        return drift && drift->property("running").toBool();
    };
    // The week runs from 31 October to 7 November, both included; 30 October and 8 November are
    // the days just outside. 7 November appears twice so that reduce motion is the only difference
    // between the two.
    const struct {
        int month;
        int day;
        bool reduceMotion;
        bool drifts;
    } cases[] = {
        {10, 30, false, false}, {10, 31, false, true}, {11, 7, false, true},
        {11, 7, true, false},   {11, 8, false, false}, {12, 20, false, false},
    };
    int song = 0;
    const auto nextSong = [&] {
        // The number keeps rising over all cases and both layouts, so every call shows a title not
        // seen before and counts as a new song.
        showLocal(track(QStringLiteral("Song %1").arg(++song), QStringLiteral("playing"), 10, 200));
    };
    const struct {
        PlayerLayout layout;
        const char* shownHeart;
        const char* hiddenHeart;
    } layouts[] = {
        {PlayerLayout::compact, "favoriteButtonBody", "expandedFavoriteButtonBody"},
        {PlayerLayout::popover, "popoverFavoriteButton", nullptr},
    };
    for (const auto& l : layouts) {
        if (l.layout == PlayerLayout::popover) {
            settings->setPlayerPlacement(PlayerPlacement::menuBar);
            view->resize(260, 480);
        }
        settings->setPlayerLayout(l.layout);
        settle();
        model->refreshInputs();
        settle();
        ASSERT_EQ(model->playerLayout(), toString(l.layout));
        ASSERT_TRUE(shown(item(l.shownHeart))) << l.shownHeart;
        for (const auto& c : cases) {
            const std::string at = std::to_string(c.month) + "-" + std::to_string(c.day)
                                   + (c.reduceMotion ? " under reduce motion" : "") + " in " + l.shownHeart;
            manual.setNow(seasonalViewTime(c.month, c.day));
            model->rereadDate();
            model->setReduceMotion(c.reduceMotion);
            // The date and the motion setting have to reach the views before the next song, since
            // it is the change of song that sets off the drift.
            settle();
            // Reduce motion does not enter into this: on 7 November the model is spooky either
            // way, and only the heart's drift is held back.
            ASSERT_EQ(model->spooky(), c.month == 10 && c.day == 31 || c.month == 11 && c.day <= 7) << at;
            nextSong();
            EXPECT_EQ(drifting(l.shownHeart), c.drifts) << at;
            // The popover has no second heart to check, hence the null name. In the compact layout
            // the enlarged cover's heart exists but is hidden, and must stay still even when the
            // shown one drifts.
            if (l.hiddenHeart) {
                EXPECT_FALSE(shown(item(l.hiddenHeart)));
                EXPECT_FALSE(drifting(l.hiddenHeart)) << at << ": the hidden heart";
            }
        }
        model->setReduceMotion(false);
    }
    model->setHeart(nullptr);
}

// Uses a day without a season, so the glows depend on the accent setting alone. The setting is
// switched on explicitly and not taken from its default.
TEST_F(SeasonalPanelView, TheBackdropGlowsOnlyWithTheAccentSetting)
{
    openOn(7, 1);
    QQuickItem* glows = item("accentGlows");
    ASSERT_TRUE(item("backgroundView") && glows);
    settings->setEnableDynamicAccentFromArtwork(true);
    settle();
    EXPECT_TRUE(glows->isVisible());
    settings->setEnableDynamicAccentFromArtwork(false);
    settle();
    EXPECT_FALSE(glows->isVisible());
}

} // namespace
} // namespace larkspin::test
