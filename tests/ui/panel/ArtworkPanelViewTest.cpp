// The artwork layout over the real panel view.
#include "tests/ui/panel/PanelViewFixture.h"
#include "core/UserDefaults.h"
#include "nowplaying/extras/PlaybackExtrasController.h"
#include "tests/nowplaying/FakeExtrasBackend.h"
#include "tests/support/ViewPictures.h"
#include "ui/panel/PlaybackExtrasClusterModel.h"

namespace larkspin::test {
namespace {

// The artwork layout over a 286-point square panel: a local song with a
// square cover, the heart and (when given) the panel's lyrics coordinator,
// each a small stand-in with the members the layout reads.
class ArtworkPanelView : public PanelView {
protected:
    void openArtwork()
    {
        open(PlaybackSource::localFiles);
        model->artworkLayout().setSeams(ArtworkLayoutModel::Seams{
            .averageLuminance = {},
            .log = [this](const QString& message, const QString&) { artworkLog << message; },
        });
        heart = object(R"(QtObject {
            property bool isFavorite: false
            property bool enabled: true
            property string help: "Add to Favourites"
            property int tick: 0
            property bool syncsToSpotify: false
            property bool ghostStyle: false
            function toggle() { isFavorite = !isFavorite; tick += 1 }
        })");
        model->setHeart(heart.get());
        settings->setPlayerLayout(PlayerLayout::artwork);
        view->resize(286, 286);
        // A bright square cover on disk.
        QImage cover(300, 300, QImage::Format_RGB32);
        cover.fill(QColor(0xe8, 0xc8, 0x70));
        const QString coverPath = dir.filePath(QStringLiteral("cover.png"));
        ASSERT_TRUE(cover.save(coverPath));
        PlayerState song = track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200);
        song.artPath = coverPath;
        song.artURL = QUrl::fromLocalFile(coverPath).toString();
        showLocal(song);
        ASSERT_EQ(model->playerLayout(), QStringLiteral("artwork"));
        ASSERT_TRUE(item("artworkLayout"));
    }

    std::unique_ptr<QObject> object(const char* qml)
    {
        QQmlComponent component(view->engine());
        component.setData(QByteArray("import QtQuick\n") + qml, QUrl());
        std::unique_ptr<QObject> made(component.create());
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return made;
    }

    void pointer(QEvent::Type type, QPointF at = {})
    {
        if (type == QEvent::Leave) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(view.get(), &leave);
        } else {
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            event.setTimestamp(++eventTime);
            QCoreApplication::sendEvent(view.get(), &event);
        }
        settle();
    }

    void click(const char* name)
    {
        QQuickItem* it = item(name);
        ASSERT_TRUE(it) << name;
        const QPointF at = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            event.setTimestamp(++eventTime);
            QCoreApplication::sendEvent(view.get(), &event);
        }
        settle();
    }

    double opacityOf(const char* name) const
    {
        const QQuickItem* it = item(name);
        return it && it->isVisible() ? it->opacity() : -1;
    }

    std::unique_ptr<QObject> heart;
    QStringList artworkLog;
    // Later events carry later times, as a real pointer's do.
    quint64 eventTime = 1000;
};

// Over a cover that fills the panel the pointer brings the text, the seek
// row, the heart and the corner tools; leaving takes them away but keeps the
// playlists button faintly there and clickable.
TEST_F(ArtworkPanelView, HoverShowsTheControlsAndLeavingKeepsOnlyPlaylistsFaint)
{
    openArtwork();
    pointer(QEvent::MouseMove, QPointF(143, 143));
    ASSERT_TRUE(settlesTo([&] {
        return opacityOf("artworkTextBlock") == 1 && opacityOf("artworkPinButton") == 1
            && opacityOf("artworkClusterGlow") == 1;
    }));
    for (const char* name : {"artworkTextBlock", "artworkSeekRow", "artworkFavoriteHeart", "artworkPlaylistsButton",
                             "artworkPinButton", "artworkClusterGlow", "artworkTitle"}) {
        EXPECT_TRUE(shown(item(name))) << name;
        EXPECT_EQ(opacityOf(name), 1) << name;
    }
    EXPECT_EQ(item("artworkTitle")->property("text").toString(), QStringLiteral("Song"));
    EXPECT_EQ(item("artworkElapsedText")->property("text").toString(), QStringLiteral("0:10"));
    EXPECT_EQ(item("artworkRemainingText")->property("text").toString(), QStringLiteral("-3:10"));
    EXPECT_FALSE(shown(item("artworkLyricsButton"))) << "no lyrics coordinator";
    test::savePicture(*view, QStringLiteral("MiniPlayerView-artwork-hover.png"));
    EXPECT_FALSE(shown(item("artworkLyricsClose")));

    // The heart on the cover toggles the song's heart.
    click("artworkFavoriteHeartArea");
    EXPECT_TRUE(heart->property("isFavorite").toBool());

    // The pointer over a control, with its own hover look and help tip, is
    // still over the panel.
    QQuickItem* pin = item("artworkPinButton");
    pointer(QEvent::MouseMove, pin->mapToScene(QPointF(10, 10)));
    pointer(QEvent::MouseMove, pin->mapToScene(QPointF(12, 12)));
    EXPECT_TRUE(model->artworkLayout().pointerInsidePanel());
    EXPECT_FALSE(item("artworkLyricsClose")->isVisible()) << "the faded close button is not in the pin's way";

    // An unusable heart dims and takes no click.
    heart->setProperty("enabled", false);
    QQuickItem* heartItem = item("artworkFavoriteHeart");
    pointer(QEvent::MouseMove, heartItem->mapToScene(QPointF(9, 9)));
    pointer(QEvent::MouseMove, heartItem->mapToScene(QPointF(11, 11)));
    EXPECT_TRUE(model->artworkLayout().pointerInsidePanel());
    EXPECT_TRUE(settlesTo([&] { return opacityOf("artworkFavoriteHeart") == 0.4; }));
    click("artworkFavoriteHeartArea");
    EXPECT_TRUE(heart->property("isFavorite").toBool());
    heart->setProperty("enabled", true);

    pointer(QEvent::Leave);
    ASSERT_TRUE(settlesTo([&] { return !shown(item("artworkTextBlock")) && opacityOf("artworkPinButton") == 0; }));
    for (const char* name : {"artworkTextBlock", "artworkSeekRow", "artworkFavoriteHeart", "artworkPinButton"}) {
        EXPECT_FALSE(shown(item(name))) << name;
    }
    EXPECT_FALSE(item("artworkPinButton")->isEnabled());
    EXPECT_EQ(opacityOf("artworkPlaylistsButton"), 0.38);
    EXPECT_TRUE(item("artworkPlaylistsButton")->isEnabled());

    // Without a cover the text stays when the pointer leaves.
    PlayerState bare = track(QStringLiteral("Bare"), QStringLiteral("paused"), 10, 200);
    showLocal(bare);
    EXPECT_TRUE(settlesTo([&] { return opacityOf("artworkTextBlock") == 1; }));
    EXPECT_EQ(opacityOf("artworkSeekRow"), 0) << "the seek row still follows the pointer";
}

// Lyrics mode blurs (here: veils) and dims the cover, removes the bottom
// block and hands the corner to the close button; closing brings all back.
// The layout's log line names the width it is drawn at, also the first
// one, written as it appears, before the layout has been given its size.
// The speed button leads the corner tools while the controls show: "1x",
// and a click steps to the next speed, which the in-app player receives.
// A source without a speed has no button, and the source change refreshes
// the playback extras; leaving fades the cluster out and it takes no click.
TEST_F(ArtworkPanelView, TheSpeedButtonStepsTheSpeedAndSourcesWithoutOneHaveNone)
{
    openArtwork();
    FakeExtrasBackend local(manual, PlaybackExtrasBackend::MuteReading::reported);
    FakeExtrasBackend spotify(manual, PlaybackExtrasBackend::MuteReading::bySilence);
    FakeExtrasBackend* localBackend = &local;
    FakeExtrasBackend* spotifyBackend = &spotify;
    UserDefaults extrasDefaults(dir.filePath(QStringLiteral("extras.ini")));
    PlaybackExtrasController extras(extrasDefaults,
                                    {{PlaybackSource::localFiles, &local}, {PlaybackSource::spotify, &spotify}});
    PlaybackExtrasClusterModel cluster(*settings, extras);
    view->rootObject()->setProperty("extras", QVariant::fromValue<QObject*>(&cluster));
    settle();

    pointer(QEvent::MouseMove, QPointF(143, 143));
    ASSERT_TRUE(settlesTo([&] { return opacityOf("artworkExtrasCluster") == 1; }));
    QQuickItem* button = item("speedButton");
    ASSERT_TRUE(button);
    EXPECT_TRUE(shown(button));
    QQuickItem* label = button->findChild<QQuickItem*>(QStringLiteral("glyphButtonText"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("1x"));
    EXPECT_EQ(button->property("help").toString(), QStringLiteral("Playback speed, now 1x. Click to change."));
    EXPECT_LT(button->mapToScene(QPointF()).x(), item("artworkPinButton")->mapToScene(QPointF()).x());

    click("speedButton");
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("1.25x"));
    EXPECT_EQ(extras.playbackRate(), 1.25);
    EXPECT_EQ(localBackend->ratesSent, std::vector<double>{1.25});
    test::savePicture(*view, QStringLiteral("MiniPlayerView-artwork-speed.png"));

    settings->setPlaybackSource(PlaybackSource::spotify);
    settle();
    EXPECT_FALSE(button->isVisible());
    EXPECT_GT(spotifyBackend->reads, 0) << "the source change refreshes";
    EXPECT_EQ(extras.currentSource(), PlaybackSource::spotify);

    settings->setPlaybackSource(PlaybackSource::localFiles);
    settle();
    pointer(QEvent::Leave);
    ASSERT_TRUE(settlesTo([&] { return opacityOf("artworkExtrasCluster") == 0; }));
    EXPECT_FALSE(item("artworkExtrasCluster")->isEnabled());
    view->rootObject()->setProperty("extras", QVariant());
}

TEST_F(ArtworkPanelView, EveryLayoutLogLineNamesTheDrawnWidth)
{
    openArtwork();
    ASSERT_FALSE(artworkLog.isEmpty());
    for (const QString& line : artworkLog) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("artwork layout: width=286 "))) << line.toStdString();
    }
}

TEST_F(ArtworkPanelView, LyricsModeRemovesTheBottomBlockAndShowsTheClose)
{
    openArtwork();
    std::unique_ptr<QObject> lyrics = object(R"(QtObject {
        property bool artworkLyricsMode: false
        property string lyricsEntry: "lyrics"
        property int closes: 0
        function openArtworkLyrics() { artworkLyricsMode = true }
        function closeArtworkLyrics() { closes += 1; artworkLyricsMode = false }
    })");
    item("artworkLayout")->setProperty("lyrics", QVariant::fromValue(lyrics.get()));
    pointer(QEvent::MouseMove, QPointF(143, 143));
    ASSERT_TRUE(settlesTo([&] { return opacityOf("artworkLyricsButton") == 1; }));

    click("artworkLyricsButton");
    ASSERT_TRUE(lyrics->property("artworkLyricsMode").toBool());
    ASSERT_TRUE(settlesTo([&] { return !shown(item("artworkBottomBlock")) && opacityOf("artworkLyricsClose") == 1; }));
    EXPECT_TRUE(shown(item("artworkLyricsLayer")));
    EXPECT_DOUBLE_EQ(opacityOf("artworkLyricsDim"), 0.35 * 0.55 + 0.38);
    EXPECT_TRUE(shown(item("artworkBlurStandIn")));
    for (const char* name : {"artworkLyricsButton", "artworkPlaylistsButton", "artworkPinButton"}) {
        EXPECT_FALSE(shown(item(name))) << name;
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    }

    pointer(QEvent::Leave);
    EXPECT_TRUE(settlesTo([&] { return opacityOf("artworkLyricsClose") == 0.72; }));
    click("artworkLyricsClose");
    EXPECT_EQ(lyrics->property("closes").toInt(), 1);
    EXPECT_TRUE(settlesTo([&] {
        return shown(item("artworkBottomBlock")) && !shown(item("artworkLyricsClose"))
            && !shown(item("artworkLyricsLayer")) && opacityOf("artworkLyricsDim") == 0;
    }));
    EXPECT_FALSE(item("artworkLyricsClose")->isEnabled());
    test::savePicture(*view, QStringLiteral("MiniPlayerView-artwork.png"));
}

// Without shader effects the panel's mask cannot round the cover: the cover
// and every layer over it keep inside the panel's rounded corners themselves,
// where the window's own colour shows, at rest, under the pointer (scrim and
// corner glow), in lyrics mode (veil and dim) and grown by the drift.
TEST_F(ArtworkPanelView, TheCoverLeavesThePanelsRoundedCornersClear)
{
    openArtwork();
    ASSERT_TRUE(settlesTo([&] { return item("artworkBackdrop")->property("hasImage").toBool(); }));
    std::unique_ptr<QObject> lyrics = object(R"(QtObject {
        property bool artworkLyricsMode: false
        property string lyricsEntry: "lyrics"
    })");
    item("artworkLayout")->setProperty("lyrics", QVariant::fromValue(lyrics.get()));
    const QColor window = view->color();
    const QColor coverColour(0xe8, 0xc8, 0x70);
    const int last = 285;

    struct Case {
        const char* name;
        std::function<void()> enter;
    };
    const Case cases[] = {
        {"at rest", [] {}},
        {"hovered", [&] {
             pointer(QEvent::MouseMove, QPointF(143, 143));
             ASSERT_TRUE(settlesTo([&] { return opacityOf("artworkTextBlock") == 1 && opacityOf("artworkClusterGlow") == 1; }));
         }},
        {"lyrics mode", [&] {
             lyrics->setProperty("artworkLyricsMode", true);
             ASSERT_TRUE(settlesTo([&] { return !shown(item("artworkBottomBlock")); }));
         }},
        {"drifted", [&] {
             lyrics->setProperty("artworkLyricsMode", false);
             pointer(QEvent::Leave);
             ASSERT_TRUE(settlesTo([&] { return !shown(item("artworkTextBlock")) && opacityOf("artworkLyricsDim") == 0; }));
             item("artworkCover")->setScale(1.04);
         }},
    };
    for (const Case& c : cases) {
        c.enter();
        settle();
        const QImage frame = view->grabWindow();
        ASSERT_EQ(frame.size(), QSize(286, 286)) << c.name;
        // Well outside the 26-point arcs: only the window. Just inside the
        // top-left arc: what the centre shows.
        for (QPoint outside : {QPoint(3, 3), QPoint(last - 3, 3), QPoint(3, last - 3), QPoint(last - 3, last - 3)}) {
            EXPECT_EQ(frame.pixelColor(outside), window)
                << c.name << " at " << outside.x() << "," << outside.y() << ": "
                << frame.pixelColor(outside).name().toStdString();
        }
        // Stacked veils blend a unit apart where they draw rounded.
        const auto near = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
                && std::abs(a.blue() - b.blue()) <= 2;
        };
        const QColor centre = frame.pixelColor(143, 143);
        EXPECT_FALSE(near(centre, window)) << c.name;
        EXPECT_TRUE(near(frame.pixelColor(8, 8), centre))
            << c.name << ": " << frame.pixelColor(8, 8).name().toStdString() << " against "
            << centre.name().toStdString();
        if (c.name == std::string_view("at rest")) {
            EXPECT_EQ(centre, coverColour);
        }
    }
}

// While music plays the still cover breathes, in steps: a few frames a
// second rather than one per display refresh.
TEST_F(ArtworkPanelView, TheDriftGrowsTheCoverInAFewFramesASecond)
{
    Motion::shared().setReduceMotion(false);
    openArtwork();
    PlayerState playing = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    playing.artPath = dir.filePath(QStringLiteral("cover.png"));
    playing.artURL = QUrl::fromLocalFile(playing.artPath).toString();
    showLocal(playing);
    ASSERT_TRUE(model->artworkLayout().artworkDriftActive());
    framesOver(300);
    const int frames = framesOver(2000);
    EXPECT_GT(item("artworkCover")->scale(), 1.0);
    // Ten steps in two seconds, each drawn at most once, and a little slack.
    EXPECT_LE(frames, 12);

    showLocal(track(QStringLiteral("Song"), QStringLiteral("paused"), 10, 200));
    EXPECT_FALSE(model->artworkLayout().artworkDriftActive());
    EXPECT_TRUE(settlesTo([&] { return item("artworkCover")->scale() == 1.0; }));
    Motion::shared().setReduceMotion(true);
}

} // namespace
} // namespace larkspin::test
