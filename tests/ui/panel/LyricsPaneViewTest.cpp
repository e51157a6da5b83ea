#include "tests/support/ViewPictures.h"
#include "tests/support/VisibleTexts.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "tests/ui/panel/ScriptedLyrics.h"
#include "ui/lyrics/LyricsViewState.h"
#include "ui/panel/LyricsPaneModel.h"

#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <limits>

using namespace larkspin;
using namespace larkspin::test;
using namespace std::chrono_literals;

namespace {

// The panel's lyrics pane over the real engine, coordinator and models, in
// an offscreen panel of the lyrics mode's size.
class LyricsPaneView : public PanelView {
protected:
    void TearDown() override
    {
        view.reset();
        pane.reset();
        coordinator.reset();
        viewState.reset();
        PanelView::TearDown();
    }

    // Opens the panel on a local song at 15 s of 200 s and switches it to lyrics.
    void openPane(const PlayerState& shown = track(QStringLiteral("Song"), QStringLiteral("playing"), 15, 200))
    {
        QSettings().remove(QLatin1String(LyricsEngine::kOffsetsKey));
        lyricsSource = &scripted;
        open(PlaybackSource::localFiles);
        viewState = std::make_unique<LyricsViewState>(*lyrics, manual);
        coordinator = std::make_unique<PanelLyricsCoordinator>(
            PanelLyricsCoordinator::Services{*lyrics, *service, *settings, panelState, manual, viewState.get()},
            PanelLyricsCoordinator::Seams{});
        pane = std::make_unique<LyricsPaneModel>(
            LyricsPaneModel::Services{*lyrics, *service, panelState, *model, manual},
            LyricsPaneModel::Seams{.desktopButton = {},
                                   .quickSearchWindow = [this]() -> const QWindow* { return quickSearch; }});
        model->setLyricsCoordinator(coordinator.get());
        model->setLyricsPane(pane.get());
        view->resize(300, 278);
        showLocal(shown);
        panelState.setMode(PanelState::Mode::lyrics);
        advance(400ms);
        pageShown();
    }

    // The lyrics page's cross-fade runs in the window's own time.
    void pageShown()
    {
        EXPECT_TRUE(settlesTo([this] { return item("lyricsPage")->opacity() >= 1 && item("lyricsView"); }));
        settle();
    }

    QQuickItem* paneItem(const char* name) const
    {
        QQuickItem* root = item("lyricsView");
        return root ? root->findChild<QQuickItem*>(QString::fromLatin1(name)) : nullptr;
    }

    QStringList paneTexts() const { return visibleTexts(item("lyricsView")); }

    // The expanded list over `lines` lines ("Line 1" at 10 s, "Line 2" at
    // 20 s …), the song playing at `at` seconds of `duration`.
    QQuickItem* openList(int lines, double at, double duration)
    {
        QStringList texts;
        for (int i = 1; i <= lines; ++i)
            texts << QStringLiteral("Line %1").arg(i);
        scripted.setTexts(texts);
        openPane(track(QStringLiteral("Song"), QStringLiteral("playing"), at, duration));
        pane->setExpanded(true);
        settle();
        return paneItem("lyricsList");
    }
    static QList<QQuickItem*> rowsOf(QQuickItem* list)
    {
        return list->property("contentItem").value<QQuickItem*>()->childItems();
    }

    void click(QQuickItem* target, QPointF at = {-1, -1})
    {
        ASSERT_TRUE(target);
        const QPointF local = at.x() < 0 ? QPointF(target->width() / 2, target->height() / 2) : at;
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, target->mapToScene(local).toPoint());
        settle();
    }

    // Types through the window system, so the keys pass the app's filters.
    void typeInto(QWindow* window, const char* keys)
    {
        for (const char* k = keys; *k; ++k) {
            QTest::keyClick(window, *k);
        }
        settle();
    }

    double offset() const { return lyrics->state().syncOffset; }
    bool panelConsumes() const { return lyrics->consumers().contains(LyricsConsumer::panel); }
    QStringList seeks() const { return localFiles.calls.filter(QStringLiteral("seek:")); }

    ScriptedLyrics scripted;
    std::unique_ptr<LyricsViewState> viewState;
    std::unique_ptr<LyricsPaneModel> pane;
    const QWindow* quickSearch = nullptr;
};

TEST_F(LyricsPaneView, AppearingClaimsTheLyricsAndClosingLetsGo)
{
    scripted.setTexts({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")});
    openPane();
    ASSERT_TRUE(item("lyricsView")) << errors().toStdString();
    EXPECT_TRUE(panelConsumes());
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Song")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Artist")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("0:15")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("3:20")));
    EXPECT_FALSE(shown(paneItem("desktopLyricsButtonSlot"))) << "no desktop lyrics, no button";

    click(paneItem("lyricsCloseButton"));
    EXPECT_EQ(panelState.mode(), PanelState::Mode::player);
    EXPECT_FALSE(panelConsumes());
    panelState.toggleLyrics();
    pageShown();
    EXPECT_TRUE(panelConsumes());
}

TEST_F(LyricsPaneView, EachStatusShowsItsMessageAndItsButtonActs)
{
    scripted.fails = true;
    openPane();
    for (const QString& text : {QStringLiteral("Couldn\u2019t load lyrics"), QStringLiteral("Try again")}) {
        EXPECT_TRUE(paneTexts().contains(text)) << text.toStdString();
    }

    // Try again asks at once; this time the service finds nothing.
    scripted.fails = false;
    const int asked = scripted.asked;
    click(paneItem("lyricsTryAgain"));
    advance(10ms);
    EXPECT_EQ(scripted.asked, asked + 1);
    for (const QString& text : {QStringLiteral(":("), QStringLiteral("Lyrics not available for this track"),
                                QStringLiteral("Back")}) {
        EXPECT_TRUE(paneTexts().contains(text)) << text.toStdString();
    }

    // A skip shows loading before the player changes the song.
    lyrics->prepareForTrackChange();
    settle();
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Loading lyrics")));
    lyrics->update(service->currentLyricsTrackContext());
    advance(400ms);

    click(paneItem("lyricsBack"));
    EXPECT_EQ(panelState.mode(), PanelState::Mode::player);
}

TEST_F(LyricsPaneView, AClickOnThePreviewOpensTheListAndAClickOnARowSeeks)
{
    scripted.setTexts({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")});
    openPane();
    ASSERT_EQ(pane->content(), QStringLiteral("preview"));
    // At 15 s the first line (10 s) is active: the preview shows it and the next.
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("One")));
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Two")));

    // The catcher takes the click on a row: it opens the list and seeks nothing.
    click(paneItem("previewNext"));
    EXPECT_EQ(pane->content(), QStringLiteral("list"));
    EXPECT_TRUE(seeks().isEmpty());

    QQuickItem* list = paneItem("lyricsList");
    ASSERT_TRUE(shown(list));
    QQuickItem* three = nullptr;
    const auto rows = list->property("contentItem").value<QQuickItem*>()->childItems();
    for (QQuickItem* row : rows) {
        if (row->property("text").toString() == QLatin1String("Three"))
            three = row;
    }
    ASSERT_TRUE(three);
    click(three);
    EXPECT_EQ(seeks(), QStringList{QStringLiteral("seek:30")});

    click(paneItem("lyricsCollapse"));
    EXPECT_EQ(pane->content(), QStringLiteral("preview"));
}

// Without shader effects the preview's neighbours, held at a tilted depth,
// are drawn from still pictures of their text, as the list's tilted rows
// are: under the tilt their glyphs were filled as outlines on every frame
// that touched them, each fill handed to Qt's raster threads (in the running
// app, the wipe of the line between them woke those threads 630 times a
// second). Under reduce motion they rest without a tilt and draw as text.
TEST_F(LyricsPaneView, WithoutShaderEffectsThePreviewsTiltedRowsAreDrawnFromPictures)
{
    ASSERT_FALSE(Rendering::shared().shaderEffects());
    scripted.setTexts({QStringLiteral("In over the stones while the"),
                       QStringLiteral("Stones while the lights of the town were burning"),
                       QStringLiteral("Lights of the town were burning")});
    Motion::shared().setReduceMotion(false);
    openPane(track(QStringLiteral("Song"), QStringLiteral("playing"), 20.2, 200));
    ASSERT_EQ(pane->content(), QStringLiteral("preview"));
    for (const bool reduce : {false, true}) {
        Motion::shared().setReduceMotion(reduce);
        settle();
        for (const char* name : {"previewPrevious", "previewNext"}) {
            QQuickItem* row = paneItem(name);
            ASSERT_TRUE(row) << name;
            const bool tilted = row->property("heldTilt").toDouble() != 0;
            EXPECT_EQ(tilted, !reduce) << name;
            const auto pictured = [row] {
                auto* picture = row->findChild<QQuickItem*>(QStringLiteral("lyricRowPicture"));
                return picture && picture->isVisible() && picture->property("ready").toBool();
            };
            if (tilted) {
                EXPECT_TRUE(settlesTo(pictured)) << name;
            } else {
                EXPECT_FALSE(pictured()) << name << " under reduce motion";
            }
        }
        test::savePicture(*view, QStringLiteral("MiniPlayerView-lyrics-preview-%1.png").arg(reduce));
    }
    Motion::shared().setReduceMotion(true);
}

// Opening the list and folding it back bring the new face in over 0.26 s;
// under reduce motion it is there at once.
TEST_F(LyricsPaneView, TheListAndThePreviewEaseInExceptUnderReduceMotion)
{
    scripted.setTexts({QStringLiteral("One"), QStringLiteral("Two")});
    openPane();
    const bool before = Motion::shared().reduceMotion();
    for (const bool reduce : {false, true}) {
        Motion::shared().setReduceMotion(reduce);
        const auto easesIn = [&](const char* face) {
            QQuickItem* shownFace = paneItem(face);
            ASSERT_TRUE(shownFace) << face << reduce;
            if (reduce) {
                EXPECT_EQ(shownFace->opacity(), 1) << face;
            } else {
                EXPECT_LT(shownFace->opacity(), 1) << face;
                EXPECT_TRUE(settlesTo([&] { return shownFace->opacity() == 1; })) << face;
            }
        };
        pane->setExpanded(true);
        easesIn("lyricsListLoader");
        pane->setExpanded(false);
        easesIn("lyricsPreview");
    }
    Motion::shared().setReduceMotion(before);
}

// Each new active line swaps the preview's active row, and moves the row
// under it, with a critically damped spring of 0.45 s; under reduce motion
// with a plain 0.2 s ease-in-out, not the shorter ease the shared springs
// turn into.
TEST_F(LyricsPaneView, ThePreviewsLineChangeSpringsOrEasesUnderReduceMotion)
{
    // The second line wraps: as it comes in, it pushes the next row down.
    scripted.setTexts({QStringLiteral("One"), QStringLiteral("Two, a line long enough to take a second row here"),
                       QStringLiteral("Three")});
    const bool before = Motion::shared().reduceMotion();
    Motion::shared().setReduceMotion(false);
    const int springMs = Motion::shared().springDuration(0.45, 1.0);
    const QEasingCurve spring = Motion::shared().spring(0.45, 1.0);
    openPane();
    ASSERT_EQ(pane->content(), QStringLiteral("preview"));
    QQuickItem* swap = paneItem("previewActive");
    ASSERT_TRUE(swap);

    const auto isNumberAnimation = [](const QObject* a) {
        return QLatin1String(a->metaObject()->className()).startsWith(QLatin1String("QQuickNumberAnimation"));
    };
    const struct {
        bool reduce;
        double at;
        const char* line;
        int ms;
        QEasingCurve curve;
    } steps[] = {
        {false, 25, "Two", springMs, spring},
        {true, 35, "Three", 200, Motion::easeInOut()},
    };
    QQuickItem* next = paneItem("previewNext");
    // The row as the column places it: the depth around it.
    QQuickItem* nextInRows = next;
    while (nextInRows && nextInRows->parentItem() != swap->parentItem())
        nextInRows = nextInRows->parentItem();
    ASSERT_TRUE(nextInRows);
    for (const auto& step : steps) {
        Motion::shared().setReduceMotion(step.reduce);
        settle();
        lyrics->updatePlaybackTime(step.at, false, false);
        settle();
        if (!step.reduce) {
            const double pushedFrom = nextInRows->y();
            EXPECT_TRUE(settlesTo([&] { return nextInRows->y() > pushedFrom + 5; })) << "the next row glides down";
        }
        QQuickItem* entering = nullptr;
        for (QQuickItem* row : swap->findChildren<QQuickItem*>(QStringLiteral("compactActiveRow"))) {
            if (row->property("lineText").toString().startsWith(QLatin1String(step.line))
                && !row->property("leaving").toBool())
                entering = row;
        }
        ASSERT_TRUE(entering) << step.line;
        std::vector<QObject*> animations;
        for (QObject* a : entering->findChildren<QObject*>()) {
            if (isNumberAnimation(a) && a->property("target").value<QObject*>() == entering)
                animations.push_back(a);
        }
        EXPECT_EQ(animations.size(), 12u) << "six values enter and leave" << step.line;
        for (QObject* a : animations) {
            EXPECT_EQ(a->property("duration").toInt(), step.ms) << step.line;
            const QEasingCurve curve = a->property("easing").value<QEasingCurve>();
            for (const double t : {0.1, 0.3, 0.6}) {
                EXPECT_NEAR(curve.valueForProgress(t), step.curve.valueForProgress(t), 1e-9) << step.line << " " << t;
            }
        }
    }
    Motion::shared().setReduceMotion(before);
}

// Without shader effects (these tests' renderer) the list's top and bottom
// 15 % still fade: each row by where it lies, whatever shows behind the panel.
TEST_F(LyricsPaneView, TheListFadesAtItsEdgesWithoutShaderEffects)
{
    ASSERT_FALSE(Rendering::shared().shaderEffects());
    QQuickItem* list = openList(12, 65, 200);
    ASSERT_TRUE(shown(list));
    const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    const double band = 0.15 * area.height();

    // Rows wholly inside the band fade, more the nearer the edge; the rows
    // between the bands, the active one among them, are drawn whole.
    int faded = 0;
    int whole = 0;
    for (QQuickItem* row : rowsOf(list)) {
        if (!row->isVisible() || row->property("text").toString().isEmpty())
            continue;
        const QRectF r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        if (!r.intersects(area))
            continue;
        const double fromEdge = std::min(r.center().y() - area.top(), area.bottom() - r.center().y());
        const std::string line = row->property("text").toString().toStdString();
        if (fromEdge >= band) {
            EXPECT_DOUBLE_EQ(row->opacity(), 1) << line;
            ++whole;
        } else {
            EXPECT_NEAR(row->opacity(), std::max(fromEdge, 0.0) / band, 1e-6) << line;
            EXPECT_LT(row->opacity(), 1) << line;
            ++faded;
        }
    }
    EXPECT_GE(whole, 3);
    EXPECT_GE(faded, 1) << "a row stands in a band";
    test::savePicture(*view, QStringLiteral("MiniPlayerView-lyrics-list.png"));
}

// Far into a song the list holds the rows around the view and nothing
// else: no first row kept off screen for a current item, and no empty
// highlight resizing after it, which drew frames of nothing after every line.
TEST_F(LyricsPaneView, FarIntoASongTheListHoldsOnlyTheRowsAroundTheView)
{
    QQuickItem* list = openList(60, 405, 700);
    ASSERT_TRUE(shown(list));
    ASSERT_EQ(viewState->activeLineIndex(), 39);
    const double middle = list->property("contentY").toDouble() + list->height() / 2;
    const double reach = list->height() / 2 + list->property("cacheBuffer").toDouble();
    int rows = 0;
    for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems()) {
        const QString text = child->property("text").toString();
        EXPECT_FALSE(text.isEmpty()) << "not a row: " << child->metaObject()->className();
        EXPECT_LT(std::abs(child->y() + child->height() / 2 - middle), reach) << text.toStdString();
        ++rows;
    }
    EXPECT_GE(rows, 3);
}

// A pointer resting over the list brightens the row under it, also once the
// list has glided another row beneath it. The list watches the pointer once
// for all its rows: a tracker in every row had the pointer handed to each of
// them again on every frame the list moved.
TEST_F(LyricsPaneView, APointerRestingOverTheListBrightensTheRowUnderItAsTheListMoves)
{
    QQuickItem* list = openList(12, 65, 200);
    ASSERT_TRUE(shown(list));
    ASSERT_EQ(viewState->activeLineIndex(), 5);
    const auto rowOf = [&](const QString& text) -> QQuickItem* {
        for (QQuickItem* row : rowsOf(list)) {
            if (row->property("text").toString() == text)
                return row;
        }
        return nullptr;
    };
    const auto hovered = [&] {
        QStringList out;
        for (QQuickItem* row : rowsOf(list)) {
            if (row->property("hovering").toBool())
                out << row->property("text").toString();
        }
        return out;
    };

    QQuickItem* below = rowOf(QStringLiteral("Line 7"));
    ASSERT_TRUE(below);
    const QPoint rest = below->mapToScene(QPointF(below->width() / 2, below->height() / 2)).toPoint();
    QTest::mouseMove(view.get(), rest);
    EXPECT_TRUE(settlesTo([&] { return hovered() == QStringList{QStringLiteral("Line 7")}; })) << hovered().join(", ").toStdString();
    auto* plain = below->findChild<QQuickItem*>(QStringLiteral("lyricRowText"));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(settlesTo([&] { return std::abs(plain->property("color").value<QColor>().alphaF() - 0.78) < 0.01; }));

    // No row takes the pointer's hover itself.
    for (QQuickItem* row : rowsOf(list)) {
        for (QObject* part : row->findChildren<QObject*>()) {
            EXPECT_STRNE(part->metaObject()->className(), "QQuickHoverHandler")
                << row->property("text").toString().toStdString();
        }
    }

    // A line on, the list glides up a row under the resting pointer.
    lyrics->updatePlaybackTime(75.5, false, false);
    ASSERT_EQ(viewState->activeLineIndex(), 6);
    EXPECT_TRUE(settlesTo([&] { return hovered() == QStringList{QStringLiteral("Line 8")}; })) << hovered().join(", ").toStdString();
}

TEST_F(LyricsPaneView, OffsetKeysShiftTheTimingAndShowTheBadge)
{
    scripted.setTexts({QStringLiteral("One")});
    openPane();
    QTest::keyClick(view.get(), 'h');
    QTest::keyClick(view.get(), 'h');
    settle();
    EXPECT_TRUE(settlesTo([this] { return shown(paneItem("lyricsOffsetBadge")); }));
    EXPECT_EQ(paneItem("lyricsOffsetLabel")->property("text").toString().toStdString(), "Lyrics +0.2s \u00b7 later");
    QTest::keyClick(view.get(), 'r');
    settle();
    EXPECT_EQ(paneItem("lyricsOffsetLabel")->property("text").toString(), QStringLiteral("In sync"));
    QTest::keyClick(view.get(), 'G'); // Caps Lock
    settle();
    EXPECT_NEAR(offset(), -0.1, 1e-9);
    QTest::keyClick(view.get(), '0');
    settle();
    EXPECT_EQ(offset(), 0);

    advance(1600ms);
    EXPECT_TRUE(settlesTo([this] { return !shown(paneItem("lyricsOffsetBadge")); })) << "gone 1.6 s after the last key";

    const Qt::KeyboardModifier held[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier};
    for (const Qt::KeyboardModifier modifier : held) {
        QTest::keyClick(view.get(), Qt::Key_H, modifier);
        QTest::keyClick(view.get(), Qt::Key_G, modifier);
        settle();
        EXPECT_EQ(offset(), 0) << int(modifier);
    }

    // Closing the pane takes the keys away.
    panelState.showPlayer(true);
    settle();
    QTest::keyClick(view.get(), 'h');
    EXPECT_EQ(offset(), 0);
}

TEST_F(LyricsPaneView, KeysTypedIntoTextFieldsAndQuickSearchArriveWhole)
{
    scripted.setTexts({QStringLiteral("One")});
    openPane();

    QQuickView fieldWindow;
    QQmlComponent component(fieldWindow.engine());
    component.setData("import QtQuick\nTextInput { width: 200; height: 20; focus: true }", QUrl());
    auto* field = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(field);
    field->setParentItem(fieldWindow.contentItem());
    fieldWindow.resize(220, 40);
    fieldWindow.show();
    fieldWindow.requestActivate();
    field->forceActiveFocus();
    settle();
    typeInto(&fieldWindow, "gh0r");
    settle();
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("gh0r"));
    EXPECT_EQ(offset(), 0);

    QLineEdit server;
    server.resize(200, 24);
    server.show();
    server.setFocus();
    settle();
    typeInto(server.windowHandle(), "gh");
    settle();
    EXPECT_EQ(server.text(), QStringLiteral("gh"));
    EXPECT_EQ(offset(), 0);

    // The quick-search window's keys are its own, focused field or not.
    QQuickView search;
    search.resize(100, 40);
    search.show();
    quickSearch = &search;
    QTest::keyClick(&search, 'h');
    EXPECT_EQ(offset(), 0);
    quickSearch = nullptr;
    QTest::keyClick(&search, 'h');
    EXPECT_NEAR(offset(), 0.1, 1e-9) << "any other window of the app without a text field";
    delete field;
}

TEST_F(LyricsPaneView, HostileLinesAndCoversNeitherCrashNorHang)
{
    const QString huge(100 * 1024, QLatin1Char('x'));
    scripted.lines = {
        LyricLine{QStringLiteral("0"), 1, huge, std::nullopt, std::nullopt},
        LyricLine{QStringLiteral("1"), std::numeric_limits<double>::quiet_NaN(), QStringLiteral("nan"), std::nullopt,
                  std::nullopt},
        LyricLine{QStringLiteral("2"), 12, QString(), std::nullopt, std::nullopt},
        LyricLine{QStringLiteral("3"), 14, QStringLiteral("bell\a\u0000tab\tline\nbreak\u202e"), std::nullopt,
                  std::nullopt},
        LyricLine{QStringLiteral("4"), 1e300, huge + huge, std::nullopt, std::nullopt},
    };
    PlayerState hostile = track(QStringLiteral("Song"), QStringLiteral("playing"), 13, 200);
    hostile.artURL = QStringLiteral("file:///nowhere/cover.png");
    QElapsedTimer timer;
    timer.start();
    openPane(hostile);
    ASSERT_TRUE(item("lyricsView")) << errors().toStdString();
    pane->setExpanded(true);
    settle();
    for (int i = -1; i < 6; ++i) {
        pane->seekToLineAt(i);
    }
    lyrics->updatePlaybackTime(14.5, false, true);
    settle();
    view->grabWindow();
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(shown(paneItem("lyricsList")));
}

} // namespace

namespace {

TEST_F(LyricsPaneView, NextShowsLoadingAtOnceAndPlayPauseActs)
{
    scripted.setTexts({QStringLiteral("One"), QStringLiteral("Two")});
    openPane();
    MiniPlayerModel::Seams seams;
    seams.sources[PlaybackSource::localFiles] = PanelStoreSeams::localFiles(*localFilesStore);
    seams.beginLyricsTrackTransition = [this] { coordinator->beginLyricsTrackTransition(); };
    model->setSeams(std::move(seams));
    ASSERT_EQ(pane->content(), QStringLiteral("preview"));

    click(paneItem("lyricsNext"));
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("next"))) << localFiles.calls.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(paneTexts().contains(QStringLiteral("Loading lyrics"))) << "before the player changes the song";

    click(paneItem("lyricsPlayPause"));
    EXPECT_TRUE(localFiles.calls.contains(QStringLiteral("togglePlayPause")))
        << localFiles.calls.join(QLatin1Char(',')).toStdString();
}

} // namespace
