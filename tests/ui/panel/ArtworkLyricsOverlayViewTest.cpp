// The lyrics over the cover, alone over the real engine, and in the panel's
// artwork layout.
#include "tests/support/RealTimeWait.h"
#include "tests/support/SteppedFrames.h"
#include "tests/ui/lyrics/PlayingLyrics.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "tests/ui/panel/ScriptedLyrics.h"
#include "tests/support/ViewPictures.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/PanelStatusLine.h"
#include "ui/panel/PanelTransport.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSignalSpy>

#include <limits>

namespace larkspin::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The item named `name` in the item tree under `from`, a shown one before
// one on its way out: a list's rows and a loader's items are items of the
// tree without being QObject children of it.
QQuickItem* findItem(QQuickItem* from, const QString& name)
{
    QQuickItem* hidden = nullptr;
    std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* it) -> QQuickItem* {
        if (it->objectName() == name) {
            if (it->isVisible())
                return it;
            if (!hidden)
                hidden = it;
        }
        for (QQuickItem* child : it->childItems()) {
            if (QQuickItem* found = walk(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem* shown = walk(from);
    return shown ? shown : hidden;
}

// A left click in the middle of `it`: press and release straight to the
// window, as the panel's other view tests click.
void clickMiddleOf(QQuickWindow& window, QQuickItem* it)
{
    const QPointF at = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, window.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
}
const QString kEllipsis = QString(QChar(0x2026));

// The overlay alone in a 286-point square window, over a LyricsViewState
// of the real engine, which a table of answers feeds.
class OverlayView : public PlayingLyrics {
protected:
    void SetUp() override
    {
        PlayingLyrics::SetUp();
        registerPanelViewTypes();
        registerArtworkViewModelType();
        lyricsView = std::make_unique<LyricsViewState>(*engine, clock);
    }

    void TearDown() override
    {
        window.reset();
        lyricsView.reset();
        Motion::shared().setReduceMotion(true);
        PlayingLyrics::TearDown();
    }

    void show()
    {
        window = std::make_unique<QQuickView>();
        window->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        window->setInitialProperties({{QStringLiteral("view"), QVariant::fromValue<QObject*>(lyricsView.get())}});
        window->setResizeMode(QQuickView::SizeRootObjectToView);
        // The dimmed cover the overlay lies on.
        window->setColor(QColor(0x1c, 0x1c, 0x1e));
        window->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/ArtworkLyricsOverlay.qml")));
        ASSERT_EQ(window->status(), QQuickView::Ready);
        window->resize(286, 286);
        window->show();
        settle();
    }

    // Answers `title` with these lines and plays it from `at` seconds.
    void publish(const QString& title, const QList<double>& times, const QStringList& texts, double at,
                 bool synced = true)
    {
        QList<LyricLine> lines;
        for (qsizetype i = 0; i < times.size(); ++i) {
            lines.append(LyricLine{QString::number(i), times[i], texts.value(i), std::nullopt, std::nullopt});
        }
        provider.answers[title] = LyricsResult{title, {}, {}, LyricsProvider::lrclib, lines, synced, std::nullopt};
        follow(title, at);
    }

    void follow(const QString& title, double at)
    {
        engine->addConsumer(LyricsConsumer::panel, song(title), at, false);
        engine->followPlayback(song(title), true, at, false);
        clock.advance(std::chrono::milliseconds(350));
        engine->updatePlaybackTime(at, false, true);
        settle();
    }

    // Lines every 10 s from 10 s: "line 0", "line 1", …
    void publishEvenly(const QString& title, int count, double at)
    {
        QList<double> times;
        QStringList texts;
        for (int i = 0; i < count; ++i) {
            times << 10.0 * (i + 1);
            texts << QStringLiteral("line %1").arg(i);
        }
        publish(title, times, texts, at);
    }

    void seekTo(double seconds)
    {
        engine->updatePlaybackTime(seconds, false, true);
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }

    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }
    QQuickItem* row(int index) const { return item(QStringLiteral("artworkLyricRow%1").arg(index)); }
    QQuickItem* plainOf(int index) const
    {
        QQuickItem* r = row(index);
        return r ? findItem(r, QStringLiteral("artworkLyricPlain")) : nullptr;
    }
    QQuickItem* wipeOf(int index) const
    {
        QQuickItem* r = row(index);
        return r ? findItem(r, QStringLiteral("artworkLyricWipe")) : nullptr;
    }
    QQuickItem* list() const { return item(QStringLiteral("artworkLyricsList")); }

    // The sentence when it shows, else "".
    QString sentence() const
    {
        QQuickItem* s = item(QStringLiteral("artworkLyricsSentence"));
        return s && s->isVisible() ? s->property("text").toString() : QString();
    }
    bool listShows() const { return list() && list()->isVisible(); }

    // In the middle, or as near it as the list's ends let the row come: the
    // spacers are shorter than half the list, so the first line stays above
    // the middle and the last below it.
    bool centred(int index) const
    {
        QQuickItem* r = row(index);
        if (!r)
            return false;
        const double below = r->mapToItem(list(), QPointF(0, r->height() / 2)).y() - list()->height() / 2;
        return std::abs(below) < 1 || (below < 0 && list()->property("atYBeginning").toBool())
            || (below > 0 && list()->property("atYEnd").toBool());
    }

    int builtRows() const
    {
        int built = 0;
        for (QQuickItem* child : list()->property("contentItem").value<QQuickItem*>()->childItems())
            built += child->objectName().startsWith(QStringLiteral("artworkLyricRow"));
        return built;
    }

    void clickRow(int index)
    {
        QQuickItem* r = row(index);
        ASSERT_TRUE(r) << index;
        clickMiddleOf(*window, r);
        settle();
    }

    std::unique_ptr<LyricsViewState> lyricsView;
    std::unique_ptr<QQuickView> window;
};

TEST_F(OverlayView, AStatusLineHidesTheLinesAndItsRemovalBringsThemBack)
{
    publishEvenly(QStringLiteral("Song"), 5, 25);
    show();
    ASSERT_TRUE(listShows());
    ASSERT_EQ(lyricsView->activeLineIndex(), 1);
    EXPECT_TRUE(centred(1));
    EXPECT_EQ(sentence(), QString());

    QQuickItem* root = window->rootObject();
    for (const QString& status : {QStringLiteral("Spotify isn’t running"), QString()}) {
        root->setProperty("statusLine", status);
        root->setProperty("hasStatusLine", true);
        settle();
        EXPECT_FALSE(listShows()) << "even an empty status line replaces the lyrics";
        EXPECT_EQ(item(QStringLiteral("artworkLyricsSentence"))->property("text").toString(), status);
        EXPECT_TRUE(item(QStringLiteral("artworkLyricsSentence"))->isVisible());
    }

    root->setProperty("hasStatusLine", false);
    settle();
    ASSERT_TRUE(listShows());
    EXPECT_TRUE(centred(1)) << "back on the active line";
}

TEST_F(OverlayView, WithoutLinesASentenceSaysWhy)
{
    show();
    EXPECT_EQ(sentence(), QStringLiteral("No lyrics for this song.")) << "idle";
    EXPECT_EQ(window->rootObject()->findChild<QObject*>(QStringLiteral("artworkLyricsSwap"))->property("key"),
              QStringLiteral("none"));

    // A placeholder title: the engine waits for the real one.
    engine->addConsumer(LyricsConsumer::panel, song(QStringLiteral("Loading...")), 0, false);
    settle();
    ASSERT_EQ(lyricsView->status(), QStringLiteral("loading"));
    EXPECT_EQ(sentence(), QStringLiteral("Finding lyrics"));
    EXPECT_FALSE(listShows());

    follow(QStringLiteral("Unknown"), 5);
    ASSERT_EQ(lyricsView->status(), QStringLiteral("notFound"));
    EXPECT_EQ(sentence(), QStringLiteral("No lyrics for this song."));

    publish(QStringLiteral("Instrumental"), {}, {}, 5);
    ASSERT_EQ(lyricsView->status(), QStringLiteral("success"));
    EXPECT_EQ(sentence(), QStringLiteral("No lyrics for this song."));
}

TEST_F(OverlayView, BeforeTheFirstLineTheListOpensOnLineZeroAndFollowsTheActiveLine)
{
    publishEvenly(QStringLiteral("Song"), 30, 2);
    show();
    ASSERT_EQ(lyricsView->activeLineIndex(), -1);
    ASSERT_TRUE(listShows());
    EXPECT_TRUE(centred(0));
    EXPECT_FALSE(wipeOf(0)) << "no row is active";
    EXPECT_DOUBLE_EQ(plainOf(0)->opacity(), 0.55);
    EXPECT_DOUBLE_EQ(plainOf(0)->scale(), 0.86);
    EXPECT_DOUBLE_EQ(plainOf(1)->opacity(), 0.3);
    EXPECT_DOUBLE_EQ(plainOf(1)->scale(), 0.82);

    seekTo(10.5);
    ASSERT_EQ(lyricsView->activeLineIndex(), 0);
    ASSERT_TRUE(wipeOf(0));
    EXPECT_FALSE(plainOf(0)->isVisible());
    EXPECT_EQ(wipeOf(0)->property("text").toString(), QStringLiteral("line 0"));
    EXPECT_DOUBLE_EQ(wipeOf(0)->property("dimOpacity").toDouble(), 0.7);
    EXPECT_DOUBLE_EQ(wipeOf(0)->property("brightOpacity").toDouble(), 0.98);
    EXPECT_DOUBLE_EQ(row(0)->scale() * plainOf(0)->scale(), 1.0);
    EXPECT_DOUBLE_EQ(plainOf(1)->opacity(), 0.55);
    EXPECT_TRUE(centred(0));

    // Far down the song, and back before its first line: the list stays.
    seekTo(200.5);
    ASSERT_EQ(lyricsView->activeLineIndex(), 19);
    EXPECT_TRUE(centred(19));
    const double contentY = list()->property("contentY").toDouble();
    seekTo(1);
    ASSERT_EQ(lyricsView->activeLineIndex(), -1);
    EXPECT_DOUBLE_EQ(list()->property("contentY").toDouble(), contentY);
}

TEST_F(OverlayView, WithMotionTheListSpringsToTheActiveLine)
{
    Motion::shared().setReduceMotion(false);
    publishEvenly(QStringLiteral("Song"), 30, 10.5);
    show();
    ASSERT_EQ(lyricsView->activeLineIndex(), 0);
    EXPECT_TRUE(centred(0)) << "the first appearance does not animate";

    seekTo(60.5);
    ASSERT_EQ(lyricsView->activeLineIndex(), 5);
    EXPECT_FALSE(centred(5)) << "the spring has only begun";
    EXPECT_TRUE(waitUntil([&] { return centred(5); }, 3000));
}

// A spring carries the list and restyles its rows for a while after their
// motion has shrunk below what shows. Once the list and every row are within
// half a device pixel (and half a level of opacity) of where they come to
// rest, the overlay draws no more frames until the next line.
TEST_F(OverlayView, BetweenTwoLinesNoFrameIsDrawnOnceNothingIsAPixelFromItsRest)
{
    SteppedAnimationDriver driver;
    driver.install();
    Motion::shared().setReduceMotion(false);
    publishEvenly(QStringLiteral("Song"), 30, 100.5);
    show();
    SteppedFrames frames(*window, driver);
    for (int i = 0; i < 100; ++i)
        frames.step(16);
    ASSERT_EQ(lyricsView->activeLineIndex(), 9);
    QQuickItem* list = item(QStringLiteral("artworkLyricsList"));
    ASSERT_TRUE(list);

    // What shows, in device pixels and levels of opacity: the list's place,
    // and each row's fade at the edges, its opacity and its edges' reach.
    const auto shown = [&] {
        ShownValues at{{QStringLiteral("list"), list->property("contentY").toDouble()}};
        for (int index = 5; index <= 15; ++index) {
            QQuickItem* r = row(index);
            QQuickItem* plain = plainOf(index);
            if (!r || !plain || !plain->isVisible())
                continue;
            const QString name = QString::number(index);
            at[name + QStringLiteral(" edge")] = r->opacity() * 255;
            at[name + QStringLiteral(" opacity")] = plain->opacity() * 255;
            at[name + QStringLiteral(" reach")] = plain->scale() * plain->width() / 2;
        }
        return at;
    };

    seekTo(110.5);
    ASSERT_EQ(lyricsView->activeLineIndex(), 10);
    std::vector<int> drawn;
    std::vector<ShownValues> seen;
    for (int i = 0; i < 80; ++i) {
        drawn.push_back(frames.step(16));
        seen.push_back(shown());
    }
    driver.uninstall();
    // The step after the last in which something still stood half a unit
    // from its rest may draw its arrival; frames after it would show no
    // change anyone could see.
    const FramesAroundRest around = framesAroundRest(drawn, seen);
    EXPECT_GT(around.moving, 10) << "the list springs to the line";
    EXPECT_EQ(around.still, 0) << "frames after step " << around.arrival << " of " << drawn.size();
}

TEST_F(OverlayView, UnsyncedLyricsReadEvenlyAndDoNotSeek)
{
    publish(QStringLiteral("Plain"), {0, 0, 0}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 5,
            false);
    show();
    ASSERT_FALSE(lyricsView->isSynced());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(plainOf(i)) << i;
        EXPECT_FALSE(wipeOf(i)) << i;
        EXPECT_DOUBLE_EQ(plainOf(i)->opacity(), 0.82) << i;
        EXPECT_DOUBLE_EQ(plainOf(i)->scale(), 1.0) << i;
    }
    QSignalSpy clicks(window->rootObject(), SIGNAL(lineClicked(int)));
    clickRow(1);
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(OverlayView, AClickOnASyncedLineAsksForItsSeek)
{
    publish(QStringLiteral("Song"), {-0.5, 10, 20}, {QString(), QStringLiteral("b"), QStringLiteral("c")}, 12);
    show();
    EXPECT_EQ(plainOf(0)->property("text").toString(), kEllipsis) << "an empty line";
    QSignalSpy clicks(window->rootObject(), SIGNAL(lineClicked(int)));
    clickRow(0);
    clickRow(2);
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), 0);
    EXPECT_EQ(clicks[1][0].toInt(), 2);
}

TEST_F(OverlayView, ANewSongRebuildsTheListOnItsOwnActiveLine)
{
    publishEvenly(QStringLiteral("First"), 30, 150.5);
    show();
    ASSERT_EQ(lyricsView->activeLineIndex(), 14);
    QQuickItem* firstList = list();
    ASSERT_TRUE(centred(14));

    publishEvenly(QStringLiteral("Second"), 30, 40.5);
    ASSERT_EQ(lyricsView->activeLineIndex(), 3);
    ASSERT_TRUE(listShows());
    EXPECT_NE(list(), firstList) << "built afresh";
    EXPECT_TRUE(centred(3));
    EXPECT_EQ(window->rootObject()->findChild<QObject*>(QStringLiteral("artworkLyricsSwap"))->property("key"),
              lyricsView->songKey());
}

// A new song's content fades in over 0.25 s, at once under reduce motion;
// so does the first one after a state without a song.
TEST_F(OverlayView, ASongChangeFadesExceptUnderReduceMotion)
{
    for (const bool reduce : {false, true}) {
        Motion::shared().setReduceMotion(reduce);
        window.reset();
        show();
        QObject* swap = window->rootObject()->findChild<QObject*>(QStringLiteral("artworkLyricsSwap"));
        ASSERT_EQ(swap->property("key").toString(), QStringLiteral("none")) << reduce;
        publishEvenly(reduce ? QStringLiteral("Calm") : QStringLiteral("Lively"), 5, 15);
        const auto* content = swap->property("current").value<QQuickItem*>();
        ASSERT_TRUE(content);
        if (reduce) {
            EXPECT_EQ(content->opacity(), 1);
        } else {
            EXPECT_LT(content->opacity(), 1);
            EXPECT_TRUE(waitUntil([&] { return content->opacity() == 1; }, 2000));
        }
        engine->removeConsumer(LyricsConsumer::panel);
        settle();
    }
}

// A long song costs what the screen shows.
TEST_F(OverlayView, ALongSongBuildsOnlyTheRowsInView)
{
    publishEvenly(QStringLiteral("Long"), 2000, 10000.5);
    show();
    ASSERT_EQ(lyricsView->lineCount(), 2000);
    ASSERT_EQ(lyricsView->activeLineIndex(), 999);
    EXPECT_TRUE(centred(999));
    EXPECT_LE(builtRows(), 12);
    seekTo(15000.5);
    EXPECT_TRUE(centred(1499));
    EXPECT_LE(builtRows(), 12);
}

TEST_F(OverlayView, HostileLinesNeitherCrashNorStall)
{
    const QString huge = QStringLiteral("la ").repeated(34'000);
    const QString control = QStringLiteral("a\u0000b\u0007c\u001b[31m\td\r\ne\u202e\u200b");
    publish(QStringLiteral("Hostile"), {kNaN, 10, 20, 30, kNaN},
            {huge, control, QString(), QStringLiteral("\n\n\n"), huge}, 20.5);
    QElapsedTimer timer;
    timer.start();
    show();
    for (double t : {10.5, 30.5, 0.0, 20.5}) {
        seekTo(t);
    }
    window->grabWindow();
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_TRUE(listShows());
    EXPECT_EQ(plainOf(3)->property("text").toString(), QStringLiteral("   "));
    EXPECT_EQ(plainOf(2)->property("text").toString(), kEllipsis);
}

// In the panel: lyrics mode in the artwork layout shows the overlay over
// the engine the panel shares; a click seeks the song, then the lyrics.
class ArtworkOverlayPanelView : public PanelView {
protected:
    void TearDown() override
    {
        view.reset();
        coordinator.reset();
        lyricsView.reset();
        PanelView::TearDown();
    }

    void openLyrics(PlaybackSource source = PlaybackSource::localFiles)
    {
        lyricsSource = &scripted;
        open(source);
        settings->setPlayerLayout(PlayerLayout::artwork);
        view->resize(286, 286);
        lyricsView = std::make_unique<LyricsViewState>(*lyrics, manual);
        coordinator = std::make_unique<PanelLyricsCoordinator>(
            PanelLyricsCoordinator::Services{*lyrics, *service, *settings, panelState, manual, lyricsView.get()},
            PanelLyricsCoordinator::Seams{});
        model->setLyricsCoordinator(coordinator.get());
        settle();
    }

    QQuickItem* tree(const QString& name) const { return findItem(view->contentItem(), name); }

    void clickRow(int index)
    {
        QQuickItem* r = tree(QStringLiteral("artworkLyricRow%1").arg(index));
        ASSERT_TRUE(r) << index;
        clickMiddleOf(*view, r);
        settle();
    }

    ScriptedLyrics scripted;
    std::unique_ptr<LyricsViewState> lyricsView;
};

TEST_F(ArtworkOverlayPanelView, AClickOnALineSeeksTheSongAndMovesTheLyrics)
{
    scripted.set(QStringLiteral("Song"), {-1, 10, 20, 30},
                 {QStringLiteral("Before the song"), QStringLiteral("The line before"),
                  QStringLiteral("The line that is sung now, long enough to wrap"), QStringLiteral("The next one")});
    openLyrics();
    // A bright cover: the dim beneath keeps the lines readable.
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(QColor(0xe8, 0xc8, 0x70));
    PlayerState song = track(QStringLiteral("Song"), QStringLiteral("playing"), 25, 200);
    song.artPath = dir.filePath(QStringLiteral("cover.png"));
    ASSERT_TRUE(cover.save(song.artPath));
    song.artURL = QUrl::fromLocalFile(song.artPath).toString();
    showLocal(song);
    EXPECT_FALSE(tree(QStringLiteral("artworkLyricsOverlay"))) << "only in lyrics mode";
    coordinator->openArtworkLyrics();
    advance(250ms);
    ASSERT_TRUE(settlesTo([&] { return tree(QStringLiteral("artworkLyricRow2")) != nullptr; }));
    ASSERT_EQ(lyrics->state().activeLineIndex, 2);
    test::savePicture(*view, QStringLiteral("MiniPlayerView-artwork-lyrics.png"));

    localFiles.calls.clear();
    clickRow(3);
    EXPECT_EQ(localFiles.calls, QStringList{QStringLiteral("seek:30")});
    EXPECT_EQ(lyrics->state().activeLineIndex, 3);
    localFiles.calls.clear();
    clickRow(0);
    EXPECT_EQ(localFiles.calls, QStringList{QStringLiteral("seek:0")}) << "before the song: its start";
    EXPECT_EQ(lyrics->state().activeLineIndex, 0) << "the user's seek moves the lyrics back at once";

    coordinator->closeArtworkLyrics();
    EXPECT_TRUE(settlesTo([&] { return tree(QStringLiteral("artworkLyricsOverlay")) == nullptr; }));
}

TEST_F(ArtworkOverlayPanelView, TheCoordinatorsStatusLineStandsInForTheLyrics)
{
    openLyrics(PlaybackSource::spotify);
    model->transport().performPlayPause(); // Spotify is not running: the coordinator says why
    settle();
    model->refreshInputs();
    ASSERT_TRUE(model->status().hasStatusDisplay());
    coordinator->openArtworkLyrics();
    ASSERT_TRUE(settlesTo([&] { return tree(QStringLiteral("artworkLyricsSentence")) != nullptr; }));
    EXPECT_EQ(tree(QStringLiteral("artworkLyricsSentence"))->property("text").toString(), model->status().statusPrimary());
    EXPECT_TRUE(tree(QStringLiteral("artworkLyricsSentence"))->isVisible());
}

} // namespace
} // namespace larkspin::test
