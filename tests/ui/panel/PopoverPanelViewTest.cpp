// The popover column under the status item over the real panel view.
#include "tests/ui/panel/AppSourceFacts.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "tests/support/ViewPictures.h"
#include "ui/panel/PanelSeasons.h"
#include "ui/panel/SourceFactsPolicy.h"

#include <QDateTime>

namespace larkspin::test {
namespace {

// The panel under the status item: the popover column over the same model.
class PopoverView : public PanelView {
protected:
    // Opens the popover with local files selected, the server and folder
    // features on (a folder chosen, no server stored) and no Music app.
    void openPopover(bool miniSeekbar)
    {
        open(PlaybackSource::localFiles, miniSeekbar);
        settings->setSelfHostedEnabled(true);
        settings->setLocalFilesEnabled(true);
        settings->setHapticsEnabled(true);
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localFilesStore);
        wireAppSourceFacts(seams, spotify, *settings, [] { return true; }, [] { return false; });
        seams.storeInputs = [this](PanelInputs& in) { in.activeQueueTitle = queueTitle; };
        seams.log = [this](const QString& message, const QString& category) {
            logged.push_back(category + QLatin1Char(' ') + message);
        };
        seams.openSettings = [this] { ++settingsOpened; };
        seams.hapticFeedback = [this] { ++haptics; };
        seams.timeZone = [] { return QTimeZone(3600); };
        underStatusItem(std::move(seams));
    }

    // Hangs the panel under the status item, in the popover's size, with
    // the model's seams replaced.
    void underStatusItem(MiniPlayerModel::Seams seams)
    {
        model->setSeams(std::move(seams));
        settings->setPlayerPlacement(PlayerPlacement::menuBar);
        view->resize(260, 480);
        settle();
        model->refreshInputs();
        settle();
    }

    // The item's rectangle in the popover layout's coordinates.
    QRectF inLayout(const char* name) const
    {
        QQuickItem* it = item(name);
        QQuickItem* layout = item("popoverLayout");
        if (!it || !layout)
            return {};
        return QRectF(it->mapToItem(layout, QPointF(0, 0)), QSizeF(it->width(), it->height()));
    }

    void click(QQuickItem* target)
    {
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(view.get(), &event);
        }
        settle();
    }

    QObject* sourceMenu() const
    {
        return view->rootObject()->findChild<QObject*>(QStringLiteral("popoverSourceMenuPopup"));
    }

    // Opens the source menu from its chip and answers its entries as
    // "label" or "label [x]" when ticked, in order.
    QStringList openMenu()
    {
        click(item("popoverSourceMenu"));
        QObject* menu = sourceMenu();
        EXPECT_TRUE(menu && menu->property("opened").toBool());
        QStringList entries;
        const int count = menu ? menu->property("count").toInt() : 0;
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            entries << entry->property("text").toString()
                           + (entry->property("checked").toBool() ? QStringLiteral(" [x]") : QString());
        }
        return entries;
    }

    QQuickItem* menuEntry(const char* source) const
    {
        return view->rootObject()->findChild<QQuickItem*>(QStringLiteral("sourceMenuEntry-") +
                                                          QString::fromLatin1(source));
    }

    // Noon of a day of 2026 in the panel's zone (an hour east of UTC).
    static Clock::TimePoint onDay(int month, int day)
    {
        const QDateTime local(QDate(2026, month, day), QTime(12, 0), QTimeZone(3600));
        return Clock::TimePoint(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    }

    std::optional<QString> queueTitle;
    std::vector<QString> logged;
    int settingsOpened = 0;
    int haptics = 0;
};

TEST_F(PopoverView, TheHeaderHoldsItsItemsInOrderAndTheColumnStacksWithItsPaddings)
{
    openPopover(true);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    QQuickItem* layout = item("popoverLayout");
    ASSERT_TRUE(layout && shown(layout));
    EXPECT_TRUE(!item("compactLayout") || !shown(item("compactLayout"))) << "one layout at a time";
    EXPECT_DOUBLE_EQ(layout->width(), 232);
    EXPECT_EQ(layout->mapToItem(view->rootObject(), QPointF(0, 0)), QPointF(14, 8));

    // Leading to trailing, 4 apart; without lyrics the gap takes the room.
    const char* header[] = {"popoverSourceMenu", "popoverHeaderGapDecoration", "popoverPlaylistsButton",
                            "popoverPinButton"};
    double before = -1;
    for (const char* name : header) {
        const QRectF r = inLayout(name);
        ASSERT_TRUE(item(name) && shown(item(name))) << name;
        EXPECT_GT(r.x(), before) << name;
        EXPECT_NEAR(r.center().y(), 12, 0.5) << name;
        before = r.right();
    }
    EXPECT_DOUBLE_EQ(inLayout("popoverPinButton").right(), 232);
    EXPECT_EQ(inLayout("popoverPinButton").size(), QSizeF(24, 24));
    EXPECT_DOUBLE_EQ(inLayout("popoverPlaylistsButton").right() + 4, inLayout("popoverPinButton").x());
    EXPECT_FALSE(shown(item("popoverLyricsButton"))) << "no lyrics coordination: no lyrics entry";
    EXPECT_EQ(item("popoverPlaylistsButton")->property("help").toString(), QStringLiteral("Open playlists"));

    // The cover 4 below the header, the title block 6 below the cover, then
    // the seek row and the transport row, each 4 below.
    const QRectF cover = inLayout("popoverCover");
    EXPECT_EQ(cover, QRectF(9, 28, 214, 214));
    const QRectF title = inLayout("popoverTitleBlock");
    EXPECT_DOUBLE_EQ(title.y(), cover.bottom() + 6);
    const QRectF seek = inLayout("popoverSeekRow");
    EXPECT_DOUBLE_EQ(seek.y(), title.bottom() + 4);
    const QRectF transport = inLayout("popoverTransportRow");
    EXPECT_DOUBLE_EQ(transport.y(), seek.bottom() + 4);
    EXPECT_DOUBLE_EQ(layout->implicitHeight(), transport.bottom());
    EXPECT_DOUBLE_EQ(view->rootObject()->implicitHeight(), transport.bottom() + 8 + 8) << "the panel fits it";
    EXPECT_EQ(item("popoverElapsedText")->property("text").toString(), QStringLiteral("0:10"));
    EXPECT_EQ(item("popoverRemainingText")->property("text").toString(), QStringLiteral("-3:10"));
    EXPECT_DOUBLE_EQ(item("popoverSeekbar")->width(), 232 - 34 - 38 - 16);
    EXPECT_EQ(inLayout("popoverVolumeHUD").topLeft(), cover.topLeft() + QPointF(10, 30));

    const double withSeek = view->rootObject()->implicitHeight();
    settings->setShowMiniSeekbar(false);
    settle();
    model->refreshInputs();
    settle();
    EXPECT_FALSE(shown(item("popoverSeekRow")));
    EXPECT_TRUE(settlesTo([&] {
        return inLayout("popoverTransportRow").y() == inLayout("popoverTitleBlock").bottom() + 4;
    })) << "the transport row follows the title block";
    EXPECT_DOUBLE_EQ(view->rootObject()->implicitHeight(), withSeek - 4 - 22);

    test::savePicture(*view, QStringLiteral("MiniPlayerView-popover.png"));
}

// A song restored at launch is shown but not playing ("idle"): the line
// under its title is its artist, with no "Nothing playing" beside or over
// it; a paused song after it keeps its "Paused", beside the artist line.
TEST_F(PopoverView, ARestoredSongShowsItsArtistLineWithoutTheIdleLine)
{
    openPopover(true);
    const struct {
        const char* name;
        QString title;
        QString state;
        bool idleLine;
        const char* mark;
    } cases[] = {
        {"restored song", QStringLiteral("Song"), QStringLiteral("idle"), false, "statusIdleText"},
        {"paused song", QStringLiteral("Song"), QStringLiteral("paused"), true, "statusPausedText"},
    };
    for (const auto& c : cases) {
        PlayerState shownState = track(c.title, c.state, 0, 200);
        shownState.artist = c.title.isEmpty() ? QString() : QStringLiteral("An Artist With A Rather Long Name");
        showLocal(shownState);
        ASSERT_TRUE(shown(item("popoverLayout"))) << c.name;
        EXPECT_TRUE(settlesTo([&] { return item(c.mark) != nullptr; })) << c.name;
        QQuickItem* mark = item(c.mark);
        ASSERT_TRUE(mark) << c.name;
        EXPECT_EQ(shown(mark), c.idleLine) << c.name;
        if (!c.title.isEmpty()) {
            QQuickItem* subtitle = item("popoverSubtitle");
            ASSERT_TRUE(subtitle && shown(subtitle)) << c.name;
            EXPECT_TRUE(settlesTo([&] { return subtitle->width() > 100; })) << c.name << ": the artist line has room";
            if (shown(mark)) {
                const QRectF markDrawn(inLayout(c.mark).topLeft(),
                                       QSizeF(mark->property("contentWidth").toDouble(), mark->height()));
                EXPECT_FALSE(markDrawn.intersects(inLayout("popoverSubtitle")))
                    << c.name << ": the mark " << markDrawn.x() << "+" << markDrawn.width() << " (view "
                    << inLayout("popoverStatusView").x() << "+" << item("popoverStatusView")->width()
                    << "), the artist line " << inLayout("popoverSubtitle").x() << "+"
                    << inLayout("popoverSubtitle").width();
            }
        }
    }
    test::savePicture(*view, QStringLiteral("MiniPlayerView-popover-restored.png"));
}

// Under the status item, too, a paused song's settled panel draws nothing.
TEST_F(PopoverView, APausedPopoverDrawsNothingOnceSettled)
{
    Motion::shared().setReduceMotion(false);
    openPopover(true);
    showLocal(track(QStringLiteral("A title far too long for the popover's one centred line, so it would scroll"),
                    QStringLiteral("paused"), 10, 200));
    ASSERT_TRUE(shown(item("popoverLayout")));
    framesOver(800);
    EXPECT_EQ(framesOver(1500), 0);
    Motion::shared().setReduceMotion(true);
}

// With an Up Next queue the chip shows under the titles, 4 points down, and
// opens the queue; local files have no playlist mode to leave.
TEST_F(PopoverView, TheUpNextChipNamesTheQueueAndOpensIt)
{
    openPopover(false);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    EXPECT_FALSE(shown(item("popoverUpNextChip")));
    const double without = view->rootObject()->implicitHeight();

    queueTitle = QStringLiteral("Road Trip");
    model->refreshInputs();
    settle();
    QQuickItem* chip = item("popoverUpNextChip");
    ASSERT_TRUE(chip && shown(chip));
    EXPECT_EQ(item("popoverUpNextText")->property("text").toString(), QStringLiteral("Road Trip"));
    EXPECT_FALSE(shown(item("popoverUpNextExitButton")));
    EXPECT_TRUE(settlesTo([&] { return view->rootObject()->implicitHeight() == without + chip->height() + 3; }))
        << "the column grows by the chip and the block's spacing";

    click(item("popoverUpNextTapArea"));
    EXPECT_EQ(panelState.mode(), PanelState::Mode::playlist);
    EXPECT_TRUE(panelState.upNextRequested());
}

// The menu lists every offered source, an unavailable one marked and still
// choosable; the ticked entry changes nothing when chosen again, another
// one is selected, and a refused one opens the settings.
TEST_F(PopoverView, TheSourceMenuSelectsAnotherSourceAndIgnoresTheTickedOne)
{
    openPopover(true);
    EXPECT_EQ(item("popoverSourceMenu")->property("help").toString(),
              QStringLiteral("Source: Local Files. Click to switch"));
    EXPECT_EQ(item("popoverSourceGlyph")->property("name").toString(), QStringLiteral("folder"));
    const QStringList expected{QStringLiteral("YouTube"), QStringLiteral("Spotify"),
                               QStringLiteral("Self-hosted (not connected)"), QStringLiteral("Local Files [x]")};
    EXPECT_EQ(openMenu(), expected);

    click(menuEntry("local_files"));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(haptics, 0) << "re-choosing the ticked entry plays nothing";
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(openMenu(), expected) << "the tick stays where the source is";

    click(menuEntry("subsonic"));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::localFiles);
    EXPECT_EQ(logged, std::vector<QString>{
                          QStringLiteral("source source select blocked source=subsonic reason=not-available")});
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(openMenu(), expected) << "a refused entry is not ticked";

    click(menuEntry("youtube"));
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
    EXPECT_EQ(haptics, 2) << "one for each entry chosen that is not ticked";
    model->refreshInputs();
    settle();
    EXPECT_EQ(item("popoverSourceGlyph")->property("name").toString(), QStringLiteral("play.rectangle"));
    EXPECT_EQ(openMenu().first(), QStringLiteral("YouTube [x]"));
}

// While the YouTube tab plays an ad the popover shows the ad cover, the ad's
// titles without the status mark, and a resting seek row; the song's own
// view comes back when it ends.
TEST_F(PopoverView, AnAdTakesOverTheCoverTitlesAndSeekRowWhileItPlays)
{
    open(PlaybackSource::youtube, true);
    bool adPlaying = false;
    int openedYouTube = 0;
    MiniPlayerModel::Seams seams;
    seams.storeInputs = [&adPlaying](PanelInputs& in) {
        in.sources[PlaybackSource::youtube].page = SourceFactsPolicy::pageOf(YouTubeModeStatus::ok);
        in.sources[PlaybackSource::youtube].adPlaying = adPlaying;
        in.sources[PlaybackSource::youtube].adLength = 30;
        in.sources[PlaybackSource::youtube].adSkip = YouTubeAdSkip::available;
        in.sources[PlaybackSource::youtube].adShowsPage = true;
    };
    seams.showYouTubeTabForSkip = [&openedYouTube] { ++openedYouTube; };
    underStatusItem(std::move(seams));
    QQuickItem* block = item("popoverTitleBlock");
    ASSERT_TRUE(block);
    const QString songTitle = model->titleText();
    EXPECT_FALSE(shown(item("popoverAdCover")));

    adPlaying = true;
    model->refreshInputs();
    ASSERT_TRUE(settlesTo([&] { return item("adCoverLine") && shown(item("adCoverLine")); })) << "the ad cover shows";
    EXPECT_EQ(item("adCoverLine")->property("text").toString(), QStringLiteral("Your song starts after it"));
    EXPECT_EQ(block->property("title").toString(), QStringLiteral("Ad playing"));
    EXPECT_FALSE(block->property("scrolls").toBool());
    EXPECT_FALSE(shown(item("popoverStatusView"))) << "the status mark goes while the ad plays";
    EXPECT_EQ(item("popoverElapsedText")->property("text").toString(), QStringLiteral("--:--"));
    QQuickItem* bar = item("popoverSeekbar");
    EXPECT_TRUE(bar->property("resting").toBool());
    EXPECT_TRUE(bar->isEnabled()) << "a resting bar still takes the pointer";
    QQuickItem* openYouTube = item("adCoverOpenYouTube");
    ASSERT_TRUE(openYouTube && shown(openYouTube));
    click(openYouTube);
    EXPECT_EQ(openedYouTube, 1);

    // The same ad in the compact layout is none of the popover's business.
    settings->setPlayerPlacement(PlayerPlacement::floating);
    settle();
    model->refreshInputs();
    settle();
    EXPECT_FALSE(model->popover()->property("adUp").toBool());
    settings->setPlayerPlacement(PlayerPlacement::menuBar);
    settle();
    model->refreshInputs();
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the column left behind
    block = item("popoverTitleBlock");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->property("title").toString(), QStringLiteral("Ad playing"));

    adPlaying = false;
    model->refreshInputs();
    EXPECT_TRUE(settlesTo([&] { return !shown(item("popoverAdCover")); }));
    EXPECT_EQ(block->property("title").toString(), songTitle);
}

// In the New Year the header's gap holds a small gold burst; at Christmas
// the baubles take it, and snow falls behind the column.
TEST_F(PopoverView, TheHeaderGapBurstsInTheNewYearAndHangsBaublesAtChristmas)
{
    manual.setNow(onDay(12, 31));
    openPopover(true);
    QQuickItem* burst = item("popoverHeaderBurst");
    QQuickItem* baubles = item("popoverHeaderBaubles");
    ASSERT_TRUE(burst);
    ASSERT_TRUE(baubles);
    EXPECT_TRUE(settlesTo([&] { return burst->isVisible(); }));
    EXPECT_FALSE(baubles->isVisible());
    EXPECT_GE(item("popoverHeaderGapDecoration")->width(), 44);

    manual.setNow(onDay(12, 20));
    model->rereadDate();
    settle();
    EXPECT_FALSE(burst->isVisible());
    EXPECT_TRUE(baubles->isVisible());
    EXPECT_TRUE(baubles->property("running").toBool());
    EXPECT_DOUBLE_EQ(baubles->height(), 34);
    EXPECT_TRUE(settlesTo([&] { return item("seasonalBackLayer")->opacity() == 1; }));
}

// At Christmas a small tree stands at the transport row's trailing end, 2
// points in and centred on the row, and twinkles while the panel shows; on
// other days, and with the seasonal touches off, the row has none.
TEST_F(PopoverView, TheTreeStandsAtTheTransportRowsTrailingEndAtChristmasOnly)
{
    manual.setNow(onDay(7, 1));
    openPopover(true);
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    QQuickItem* tree = item("popoverTransportTree");
    ASSERT_TRUE(tree);
    const struct {
        int month;
        int day;
        bool seasonalTouches;
        bool stands;
    } days[] = {
        {7, 1, true, false},    {12, 17, true, false}, {12, 18, true, true},   {12, 30, true, true},
        {12, 31, true, false},  {1, 2, true, false},   {10, 31, true, false},  {12, 20, false, false},
    };
    for (const auto& d : days) {
        const std::string at = std::to_string(d.month) + "-" + std::to_string(d.day)
                               + (d.seasonalTouches ? "" : " without seasonal touches");
        settings->setSeasonalTouchesEnabled(d.seasonalTouches);
        manual.setNow(onDay(d.month, d.day));
        model->rereadDate();
        settle();
        EXPECT_EQ(shown(tree), d.stands) << at;
        if (!d.stands) {
            continue;
        }
        const QRectF row = inLayout("popoverTransportRow");
        const QRectF drawn = inLayout("popoverTransportTree");
        EXPECT_EQ(drawn.size(), QSizeF(22.5, 30)) << at;
        EXPECT_DOUBLE_EQ(drawn.right(), row.right() - 2) << at;
        EXPECT_DOUBLE_EQ(drawn.center().y(), row.center().y()) << at;
        EXPECT_TRUE(tree->property("running").toBool()) << at;
        EXPECT_EQ(tree->acceptedMouseButtons(), Qt::NoButton) << at << ": clicks fall through";
    }

    // Stilled, not taken away, while the panel hides and under reduce motion.
    settings->setSeasonalTouchesEnabled(true);
    manual.setNow(onDay(12, 20));
    model->rereadDate();
    settle();
    ASSERT_TRUE(shown(tree));
    panelState.setPanelVisible(false);
    settle();
    EXPECT_FALSE(tree->property("running").toBool());
    panelState.setPanelVisible(true);
    model->setReduceMotion(true);
    settle();
    EXPECT_TRUE(shown(tree));
    EXPECT_FALSE(tree->property("running").toBool());
    model->setReduceMotion(false);
}

// Without shader effects the popover's shadows (the heart's on the cover
// among them), masks and glows are left out: an effect item there draws
// nothing and its module would open an OpenGL context.
TEST_F(PopoverView, WithoutShaderEffectsThePopoverMakesNoEffect)
{
    ASSERT_FALSE(Rendering::shared().shaderEffects());
    manual.setNow(onDay(12, 20));
    openPopover(true);
    const std::unique_ptr<QObject> heart = standInHeart(true, true);
    ASSERT_TRUE(heart);
    model->setHeart(heart.get());
    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    ASSERT_TRUE(settlesTo([&] { return shown(item("popoverFavoriteButton")); }));
    ASSERT_TRUE(shown(item("popoverTransportTree")));
    EXPECT_EQ(effectItems(), QStringList());
    model->setHeart(nullptr);
}

} // namespace
} // namespace larkspin::test
