#pragma once

// The player panel's root view over a real model, coordinator and panel
// state in an offscreen window: the fixture the panel's view tests share.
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
#include "tests/ui/panel/AppSourceFacts.h"
#include "ui/panel/PanelTypes.h"
#include "ui/seasonal/SeasonalTimeline.h"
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

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace larkspin::test {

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
        lyrics = std::make_unique<LyricsEngine>(*lyricsSource, manual);
        LocalFilesStore::Dependencies deps;
        deps.player = std::make_unique<FakeAudioPlayer>();
        localFilesStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(deps));
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.ini")));
        model = std::make_unique<MiniPlayerModel>(*service, *settings, panelState, *lyrics, clock, *defaults);
        MiniPlayerModel::Seams seams;
        seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localFilesStore);
        wireAppSourceFacts(seams, spotify, *settings, [] { return false; });
        model->setSeams(std::move(seams));

        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(*artwork, manual, *view->engine());
        SeasonalTimeline::install(manual, *view->engine());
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

    // Motion on, a song of `duration` seconds playing from its start whose
    // title is too long for the compact line, and the title's marquee once
    // it has begun to scroll (null, with a failure, if it does not).
    QQuickItem* playWithScrollingTitle(double duration)
    {
        Motion::shared().setReduceMotion(false);
        open(PlaybackSource::localFiles);
        showLocal(track(QStringLiteral("A title far too long for the compact panel's one line, so it has to scroll"),
                        QStringLiteral("playing"), 0, duration));
        EXPECT_TRUE(model->marqueeActive());
        auto* marquee = item("titleMarquee")->property("current").value<QQuickItem*>();
        const bool scrolls = marquee && settlesTo([&] { return marquee->property("offset").toDouble() < 0; });
        EXPECT_TRUE(scrolls) << "the title scrolls";
        return scrolls ? marquee : nullptr;
    }

    // An object with the members of the panel's heart (a FavoriteHeart), for
    // the layouts to draw; it is set on the model by the caller.
    std::unique_ptr<QObject> standInHeart(bool isFavorite, bool syncsToSpotify = false) const
    {
        QQmlComponent standIn(view->engine());
        standIn.setData(QByteArray("import QtQuick\nQtObject { property bool isFavorite: ")
                            + (isFavorite ? "true" : "false") + "; property bool enabled: true;"
                            " property string help: \"\"; property int tick: 0; property bool syncsToSpotify: "
                            + (syncsToSpotify ? "true" : "false")
                            + "; property bool ghostStyle: false; property int ghostLikeTick: 0; function toggle() {} }",
                        QUrl());
        std::unique_ptr<QObject> heart(standIn.create());
        EXPECT_TRUE(heart) << standIn.errorString().toStdString();
        return heart;
    }

    // The shader effects the view has made, by type: none may exist where
    // the renderer has no shader effects.
    QStringList effectItems() const
    {
        QStringList made;
        for (const QObject* object : view->rootObject()->findChildren<QObject*>()) {
            const QString type = QString::fromLatin1(object->metaObject()->className());
            for (const char* effect : {"DropShadow", "OpacityMask", "LinearGradient", "FastBlur", "GaussianBlur"}) {
                if (type.startsWith(QLatin1String(effect))) {
                    made << type;
                }
            }
        }
        return made;
    }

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
    // What the lyrics engine asks; set before open().
    LyricsProviding* lyricsSource = &provider;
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

} // namespace larkspin::test
