#include "artwork/ArtworkService.h"
#include "lyrics/LyricsEngine.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "core/UserDefaults.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/panel/TitledLyrics.h"
#include "tests/ui/panel/PanelViewTypes.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/PanelState.h"
#include "ui/chrome/Rendering.h"
#include "ui/panel/ArtworkLayoutModel.h"
#include "ui/panel/MiniPlayerModel.h"
#include "ui/panel/PanelLyricsCoordinator.h"
#include "ui/panel/PanelStoreSeams.h"
#include "ui/panel/PanelTypes.h"
#include "ui/setup/Confirmer.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStringList>
#include <QMouseEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The panel's root view over a real model, coordinator and panel state, in
// an offscreen window the size of the compact panel.
class PanelView : public CoordinatorFixture {
protected:
    void SetUp() override
    {
        registerPanelViewTypes();
    }

    void TearDown() override
    {
        view.reset();
        coordinator.reset();
        model.reset();
        localFilesStore.reset();
        lyrics.reset();
        artwork.reset();
        CoordinatorFixture::TearDown();
    }

    // Builds the model and the view with `source` selected.
    void open(PlaybackSource source, bool miniSeekbar = true)
    {
        makeSettings(source);
        settings->setShowMiniSeekbar(miniSeekbar);
        start(source);
        artwork = std::make_unique<ArtworkService>(network, manual);
        lyrics = std::make_unique<LyricsEngine>(provider, manual);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        localFilesStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panelState, *lyrics, spotify, clock, *defaults);
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localFilesStore);
        model->setSeams(std::move(seams));

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(*artwork, manual, *view->engine());
        view->setInitialProperties({
            {QStringLiteral("model"), QVariant::fromValue<QObject*>(model.get())},
            {QStringLiteral("panelState"), QVariant::fromValue<QObject*>(&panelState)},
        });
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(QColor(0x1c, 0x1c, 0x1e));
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/MiniPlayerView.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready) << errors().toStdString();
        view->resize(286, 140);
        view->show();
        settle();
    }

    QString errors() const
    {
        QString out;
        for (const QQmlError& e : view->errors())
            out += e.toString() + QLatin1Char('\n');
        return out;
    }

    void showLocal(const PlayerState& state)
    {
        localFiles.snapshot = state;
        pushLocalFiles();
        advance(80ms);
        model->refreshInputs();
        settle();
    }

    QQuickItem* item(const char* name) const
    {
        return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Shown on screen: the item and every ancestor visible and not faded out.
    static bool shown(const QQuickItem* it)
    {
        for (; it; it = it->parentItem()) {
            if (!it->isVisible() || it->opacity() <= 0)
                return false;
        }
        return true;
    }

    bool settlesTo(const std::function<bool()>& ready) { return waitUntil(ready, 2000); }

    // The frames the view's window draws over `ms`: Qt's render loop draws
    // them in real time, outside our clock.
    int framesOver(int ms)
    {
        int frames = 0;
        const auto counting =
            QObject::connect(view.get(), &QQuickWindow::frameSwapped, view.get(), [&frames] { ++frames; });
        waitUntil([] { return false; }, ms);
        QObject::disconnect(counting);
        return frames;
    }

    TitledLyrics provider;
    PanelState panelState;
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> artwork;
    std::unique_ptr<LyricsEngine> lyrics;
    std::unique_ptr<LocalFilesStore> localFilesStore;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<MiniPlayerModel> model;
    std::unique_ptr<PanelLyricsCoordinator> coordinator;
    std::unique_ptr<QQuickView> view;
};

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

    QImage shot = view->grabWindow();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/MiniPlayerView-compact.png"));
}

// The heart sits under the cover and, while the cover is enlarged, on the
// cover's bottom edge instead, above the layout's bottom padding.
TEST_F(PanelView, TheHeartMovesOntoTheEnlargedCover)
{
    open(PlaybackSource::localFiles);
    PlayerState playing = track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200);
    playing.artURL = QStringLiteral("file:///covers/song.jpg");
    showLocal(playing);
    QQmlComponent standIn(view->engine());
    standIn.setData("import QtQuick\nQtObject { property bool isFavorite: true; property bool enabled: true;"
                    " property string help: \"\"; property int tick: 0; property bool syncsToSpotify: false;"
                    " property bool ghostStyle: false; property int ghostLikeTick: 0; function toggle() {} }",
                    QUrl());
    std::unique_ptr<QObject> heart(standIn.create());
    ASSERT_TRUE(heart) << standIn.errorString().toStdString();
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
    view->grabWindow().save(QCoreApplication::applicationDirPath() + QStringLiteral("/MiniPlayerView-artwork-hover.png"));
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
    QImage shot = view->grabWindow();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/MiniPlayerView-artwork.png"));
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
    for (const QObject* object : view->rootObject()->findChildren<QObject*>()) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        for (const char* effect : {"DropShadow", "OpacityMask", "LinearGradient", "FastBlur", "GaussianBlur"}) {
            EXPECT_FALSE(type.startsWith(QLatin1String(effect))) << qPrintable(type);
        }
    }
    Motion::shared().setReduceMotion(true);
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
    model->performPlayPause(); // Spotify is not running: the coordinator explains why
    settle();
    model->refreshInputs();
    settle();
    ASSERT_TRUE(model->hasStatusDisplay());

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
    EXPECT_EQ(item("statusPrimaryText")->property("text").toString(), model->statusPrimary());
    EXPECT_EQ(item("statusSecondaryText")->isVisible(),
              !model->statusSecondary().isEmpty() && model->statusShowsSecondary(0));
    QQuickItem* action = item("statusActionButton");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->isVisible(), !model->statusActionTitle().isEmpty());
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
        seams.storeInputs = [this](PanelInputs& in) {
            in.musicInstalled = false;
            in.localFolderConfigured = true;
            in.activeQueueTitle = queueTitle;
        };
        seams.log = [this](const QString& message, const QString& category) {
            logged.push_back(category + QLatin1Char(' ') + message);
        };
        seams.openSettings = [this] { ++settingsOpened; };
        seams.hapticFeedback = [this] { ++haptics; };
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

    QImage shot = view->grabWindow();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/MiniPlayerView-popover.png"));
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
        in.youtubeStatus = YouTubeModeStatus::ok;
        in.youtubeAdPlaying = adPlaying;
        in.youtubeAdLength = 30;
        in.youtubeAdSkip = YouTubeAdSkip::available;
        in.youtubeAdShowsTab = true;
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

// The small views on their own, against a stand-in model where the real one
// cannot reach the state.
class PanelPieces : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes();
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
                function chooseSource(name) {}
            }
            QtObject {
                id: modelStub
                property QtObject popover: popoverStub
                property QtObject lyrics: lyricsStub
                property string playlistsHelp: "Open playlists"
                function openPlaylists() {}
                function togglePin() {}
            }
            QtObject { id: panelStub; property bool isPinned: false }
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

TEST_F(PanelPieces, WaveformRunsOneTimerOnlyWhileShownAndKeepsItsLevelsInRange)
{
    QQuickItem* waveform = load(R"(
        import Larkspin
        WaveformView { maxHeight: 10 }
    )");
    ASSERT_TRUE(waveform);
    const auto timers = waveform->findChildren<QObject*>(QStringLiteral("waveformTimer"));
    ASSERT_EQ(timers.size(), 1);
    QObject* timer = timers.front();
    EXPECT_TRUE(timer->property("running").toBool());

    for (int tick = 0; tick < 20; ++tick) {
        QMetaObject::invokeMethod(timer, "triggered");
        const QVariantList levels = waveform->property("levels").toList();
        ASSERT_EQ(levels.size(), 4);
        for (const QVariant& level : levels) {
            EXPECT_GE(level.toDouble(), 0.2);
            EXPECT_LE(level.toDouble(), 1.0);
        }
    }

    waveform->setVisible(false);
    EXPECT_FALSE(timer->property("running").toBool());
    waveform->setVisible(true);
    EXPECT_TRUE(timer->property("running").toBool());
    window.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(timer->property("running").toBool());
    EXPECT_EQ(waveform->findChildren<QObject*>(QStringLiteral("waveformTimer")).size(), 1);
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
