/*
 * Drives the library page's QML with synthetic mouse events and checks both what the items show
 * and what the page, stores, player and queue hold afterwards. A test first writes its files or
 * sets its fakes, then calls open(), which builds the stores and the page and loads the QML over
 * them. Items are found by object name in the visual tree, and their scene positions say where to
 * click. A change shows in the items after frame() has run, so tests call it between acting and
 * reading. The view borrows the page, so it is destroyed first whenever the page is replaced or
 * torn down.
 */
#include "sources/localfiles/LocalFilesPolicy.h"
#include "tests/sources/localfiles/LocalFilesFixtures.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/librarypage/LibraryPageFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/librarypage/LibraryPageTypes.h"
#include "ui/librarypage/RowArtworkLookup.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QMouseEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// The QML module is a static plugin here: without this import it would not be linked in, and
// loading LibraryPage.qml by its qrc path could not rely on it.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin::test {
namespace {

using namespace std::chrono_literals;

// The library page's QML over the real model and stores, offscreen, in a
// window the size of the panel's playlist mode.
class LibraryPageView : public LibraryPageFixture {
protected:
    // Its QML holds a bare pointer to the page, so it must never outlive the page it was opened
    // over.
    std::unique_ptr<QQuickView> view;

    // The types are registered before showView() loads QML that uses them. Reduced motion is set
    // on a shared object, so each test sets it again rather than rely on what ran before.
    void SetUp() override
    {
        registerChromeTypes();
        registerMarqueeTypes();
        registerLibraryPageTypes();
        Motion::shared().setReduceMotion(true);
    }

    // The view goes before the base fixture's teardown, while the page its bindings read still
    // exists.
    void TearDown() override
    {
        view.reset();
        LibraryPageFixture::TearDown();
    }

    // Stores and page first, then the view over them. Favourites, the scripted scan, the artwork
    // look-up and the fake queue's abilities are set before this call, since build() makes the
    // objects that take them. `realPlayer` is passed on to build(), for the test that plays a real
    // WAV file.
    void open(PlaybackSource source, bool realPlayer = false)
    {
        build(source, realPlayer);
        showPage();
        showView();
    }

    // May be called again after makePage(): the old view is dropped first, because its QML still
    // points at the page it was given.
    void showView()
    {
        view.reset();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Import path and initial properties have to be in place before setSource(), which creates
        // the root object. That way `page` is already set when the first bindings are evaluated,
        // not null.
        view->setInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject*>(page.get())}});
        // Makes the root item follow the resize() below, so item positions in the scene are also
        // positions in the window, which click() depends on.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(QColor(0x1c, 0x1c, 0x1e));
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/LibraryPage.qml")));
        // A load that fails leaves the status at Error and no usable root object. The QML errors
        // go into the message, since the status alone does not say what was wrong.
        ASSERT_EQ(view->status(), QQuickView::Ready) << errors().toStdString();
        view->resize(320, 460);
        view->show();
        frame();
    }

    QString errors() const
    {
        QString out;
        for (const QQmlError& e : view->errors()) {
            out += e.toString() + QLatin1Char('\n');
        }
        return out;
    }

    // Lets the model's next-turn refresh and the view's layout run.
    void frame()
    {
        settle();
        QCoreApplication::processEvents();
        // grabWindow() renders at once, so polishing and layout are done when it returns, with no
        // wait for a screen refresh. Without a view, frame() just runs the pending events.
        if (view) {
            view->grabWindow();
        }
        // Layout can create delegates and post further events; these are run before the caller
        // reads any item.
        settle();
    }

    // Every item of the visual tree with the name: list delegates are
    // children of their view's content item, not QObject children.
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& out)
    {
        // Depth first, parent before child. A match is searched further too, so a named item
        // inside another of the same name is also found.
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name) {
                out.append(child);
            }
            collect(child, name, out);
        }
    }

    // The first match in tree order, hidden or not, so a test can assert that a button is
    // invisible. Null when the name is not in the tree: most callers use the result directly and
    // so need the item to exist.
    QQuickItem* item(const char* name) const
    {
        QList<QQuickItem*> all;
        collect(qobject_cast<QQuickItem*>(view->rootObject()), QString::fromLatin1(name), all);
        return all.isEmpty() ? nullptr : all.first();
    }

    // isVisible() also takes hidden ancestors into account, but not scrolling: a row outside the
    // window still counts if its delegate exists.
    QList<QQuickItem*> visibleItems(const char* name) const
    {
        QList<QQuickItem*> all;
        collect(qobject_cast<QQuickItem*>(view->rootObject()), QString::fromLatin1(name), all);
        QList<QQuickItem*> out;
        for (QQuickItem* i : all) {
            if (i->isVisible() && i->width() > 0) {
                out.append(i);
            }
        }
        // Delegates are not kept in row order among the child items, so they are sorted by their
        // place in the scene. Index 0 is the topmost row, which the tests use to pick rows and
        // compare lists in order.
        std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }

    // `held` is the button state after the event: the left button on a press and while dragging,
    // none on a release. A move has no button of its own, so its button is NoButton and only
    // `held` tells that a drag is under way.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          held, Qt::NoModifier);
        // Delivered synchronously: the view has handled the event when this returns, though what
        // it posts still needs a frame().
        QCoreApplication::sendEvent(view.get(), &event);
    }

    void click(QPointF at)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    // In scene coordinates, rounded to whole pixels. Callers subtract 60 from x where they want a
    // spot on the row left of its middle.
    QPoint centre(QQuickItem* i) const
    {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
};

// With nothing stored, the two sections show their sentences and the three headings stay. The pin
// click then goes from the mouse event to the panel's state and back into the button's symbol.
TEST_F(LibraryPageView, HeaderButtonsAndTheLibraryListOfLocalFiles)
{
    open(PlaybackSource::localFiles);
    EXPECT_EQ(item("pageTitle")->property("text").toString(), QStringLiteral("Playlist"));
    EXPECT_FALSE(item("backButton")->isVisible());
    EXPECT_FALSE(item("refreshButton")->isVisible());
    EXPECT_FALSE(item("clearUpNextButton")->isVisible());
    EXPECT_TRUE(item("pinButton")->isVisible());
    EXPECT_TRUE(item("globalSearchField")->isVisible());
    EXPECT_FALSE(item("updateBadge")->isVisible());
    // The texts are gathered top to bottom, so the comparison checks the order of the sections as
    // well as their wording.
    QStringList texts;
    for (QQuickItem* t : visibleItems("libraryText")) {
        texts << t->property("text").toString();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("No recent items"), QStringLiteral("No favourites yet")}));
    QStringList headings;
    for (QQuickItem* t : visibleItems("sectionHeading")) {
        headings << t->property("text").toString();
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Recently Played"), QStringLiteral("Favourites"),
                                     QStringLiteral("Your Playlists")}));

    // The pin button is a click away, and its symbol follows.
    click(centre(item("pinButton")));
    frame();
    EXPECT_TRUE(panelState.isPinned());
    EXPECT_EQ(item("pinButton")->property("symbol").toString(), QStringLiteral("pin.fill"));
}

// Dropping on a row puts the dragged song in front of it: Alpha released on Gamma turns Alpha,
// Beta, Gamma into Beta, Alpha, Gamma.
TEST_F(LibraryPageView, ARowDraggedWithTheMouseEndsInTheStoredOrder)
{
    // Ids that are no video IDs: no thumbnail address is derived, so nothing is fetched.
    writeFavourites({favourite(QStringLiteral("fav-a"), QStringLiteral("Alpha")),
                     favourite(QStringLiteral("fav-b"), QStringLiteral("Beta")),
                     favourite(QStringLiteral("fav-c"), QStringLiteral("Gamma"))});
    open(PlaybackSource::youtube);
    page->openPlaylist(QStringLiteral("favorites-local"));
    frame();
    EXPECT_EQ(item("pageTitle")->property("text").toString(), QStringLiteral("Favourites"));
    EXPECT_TRUE(item("backButton")->isVisible());
    QList<QQuickItem*> rows = visibleItems("trackRow");
    ASSERT_EQ(rows.size(), 3);

    const QPoint from = centre(rows[0]) - QPoint(60, 0);
    // Four pixels above the middle of the third row, so the pointer ends in its upper half.
    const QPoint to = centre(rows[2]) - QPoint(60, 4);
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Small moves with events run in between, as a hand would make, so the drag gets under way
    // before the pointer arrives. Step 12 lands exactly on `to`.
    for (int step = 1; step <= 12; ++step) {
        mouse(QEvent::MouseMove, from + (to - from) * step / 12, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Read while the button is still down: the release clears the target, as the last check on it
    // shows.
    EXPECT_EQ(page->dropTargetID(), QStringLiteral("fav-c"));
    mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    frame();
    // The drop reaches the store in the frame() above; its writes are let finish before the order
    // is read.
    favorites->waitForWrites();
    QStringList stored;
    for (const Track& t : favorites->playlist(PlaybackSource::youtube).items) {
        stored << t.title;
    }
    EXPECT_EQ(stored, (QStringList{QStringLiteral("Beta"), QStringLiteral("Alpha"), QStringLiteral("Gamma")}));
    EXPECT_EQ(page->dropTargetID(), QString());

    // Back closes the list.
    click(centre(item("backButton")));
    frame();
    EXPECT_EQ(page->contentName(), QStringLiteral("library"));
}

// The row's menu exists only while it is open: made by the right click,
// gone when it closes, and its items still reach the queue.
TEST_F(LibraryPageView, ARowMenuIsMadeByItsRightClickAndQueuesTheSong)
{
    writeFavourites({favourite(QStringLiteral("fav-a"), QStringLiteral("Alpha")),
                     favourite(QStringLiteral("fav-b"), QStringLiteral("Beta"))});
    // The fake queue is told that it takes YouTube songs before the page is built over it.
    queue.enqueueable = {PlaybackSource::youtube};
    open(PlaybackSource::youtube);
    page->openPlaylist(QStringLiteral("favorites-local"));
    frame();
    const QList<QQuickItem*> rows = visibleItems("trackRow");
    ASSERT_EQ(rows.size(), 2);
    // A menu belongs to its row.
    const auto menus = [&rows] {
        // Searched anew on each call, since the menu comes and goes during the test. The class is
        // matched by name, which also finds types derived from it and needs no private Qt header.
        QList<QObject*> out;
        for (QQuickItem* row : rows) {
            for (QObject* o : row->findChildren<QObject*>()) {
                if (o->inherits("QQuickMenu")) {
                    out.append(o);
                }
            }
        }
        return out;
    };
    EXPECT_TRUE(menus().isEmpty());

    // The second row is Beta, so the queue call expected at the end names fav-b.
    const QPointF at = centre(rows[1]) - QPoint(60, 0);
    // mouse() sends left-button events, so the right click is built here with the same rule:
    // button held on the press, none on the release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    frame();
    ASSERT_EQ(menus().size(), 1);
    QObject* menu = menus().first();
    EXPECT_TRUE(menu->property("visible").toBool());

    QQuickItem* playNext = nullptr;
    for (QQuickItem* entry : menu->findChildren<QQuickItem*>()) {
        if (entry->inherits("QQuickMenuItem") && entry->property("text").toString() == QLatin1String("Play Next")) {
            playNext = entry;
        }
    }
    ASSERT_NE(playNext, nullptr);
    // Emits the entry's signal directly, so the test needs no position inside the popup.
    QMetaObject::invokeMethod(playNext, "triggered");
    frame();
    // processEvents() leaves deferred deletions pending when no event loop is running, so a menu
    // released with deleteLater() would still be found below. This carries them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(queue.calls, QStringList{QStringLiteral("next fav-b youtube")});
    EXPECT_TRUE(menus().isEmpty());
}

// Starts from an empty queue, which shows the sentence and no clear button, then swaps in a
// snapshot of three songs that may be cleared.
TEST_F(LibraryPageView, UpNextShowsItsLabelsAndEmptySentence)
{
    open(PlaybackSource::subsonic);
    page->openUpNext();
    frame();
    EXPECT_EQ(item("pageTitle")->property("text").toString(), QStringLiteral("Up Next"));
    EXPECT_EQ(item("upNextEmpty")->property("text").toString(),
              QStringLiteral("Nothing is queued. Play a list, or choose Play Next on a song."));
    EXPECT_FALSE(item("clearUpNextButton")->isVisible());

    QList<QueueItem> items;
    for (int i = 0; i < 3; ++i) {
        Track t;
        t.id = QStringLiteral("s%1").arg(i);
        t.title = QStringLiteral("Song %1").arg(i);
        items.append(QueueItem(t, PlaybackSource::subsonic, i));
    }
    QueueCapabilities caps;
    caps.canClear = true;
    // The title given here comes back in the section label as "From Road Trip".
    queue.set(QueueSnapshot(PlaybackSource::subsonic, QueueTier::owned, items, 0, QueueLimitation::none, caps,
                            QStringLiteral("Road Trip")));
    frame();
    EXPECT_FALSE(item("upNextEmpty")->isVisible());
    EXPECT_TRUE(item("clearUpNextButton")->isVisible());
    QStringList labels;
    for (QQuickItem* l : visibleItems("sectionLabel")) {
        labels << l->property("text").toString();
    }
    EXPECT_EQ(labels, QStringList{QStringLiteral("From Road Trip")}) << labels.join(QLatin1Char('|')).toStdString()
                                                                      << visibleItems("upNextRow").size();
}

// A recent entry has to carry the ID the scan gave the song, so the history can be written only
// once the scan is done. By then the page exists, which is why page and view are made a second
// time.
TEST_F(LibraryPageView, ARecentRowPlaysALocalFile)
{
    QTemporaryDir music;
    writeWav(music.filePath(QStringLiteral("one.wav")), 2.0);
    writeWav(music.filePath(QStringLiteral("two.wav")), 2.0);
    open(PlaybackSource::localFiles, true);
    ASSERT_TRUE(localStore->chooseFolder(music.path()));
    // The scan runs in the background, and the next line reads the second track, so both must have
    // arrived.
    ASSERT_TRUE(scanEndsWith(*localStore, 2));
    const Track second = localStore->tracks()[1];

    RecentTrack recent;
    recent.id = second.id;
    recent.title = second.title;
    // The entry points at the file through the track's ID behind the "localfile:" prefix.
    recent.videoID = QStringLiteral("localfile:") + second.id;
    recent.source = QStringLiteral("local_files");
    // An entry whose ID belongs to no scanned file. It still takes a row, the first one, so the
    // playable entry is rows[1].
    RecentTrack other = recent;
    other.id = QStringLiteral("gone");
    other.videoID = QStringLiteral("localfile:gone");
    other.title = QStringLiteral("Gone");
    writeRecents({other, recent});
    // The history is read at construction: the page again over the written file.
    view.reset();
    reloadRecents();
    makePage();
    showView();

    QList<QQuickItem*> rows = visibleItems("recentRow");
    ASSERT_EQ(rows.size(), 2);
    click(centre(rows[1]) - QPoint(60, 0));
    frame();
    const auto playing = localStore->player().currentTrackForUI();
    ASSERT_TRUE(playing.has_value());
    EXPECT_EQ(playing->id, second.id);
}

// The search pane over 300 local songs: a keystroke that keeps every hit
// leaves the list where it was scrolled to, with the same songs on screen;
// a click on one of them plays the search's songs from that one.
TEST_F(LibraryPageView, SearchResultsStayWhereScrolledWhileAKeystrokeKeepsThemAndPlayTheClickedOne)
{
    // Each title contains "Song", so "son" and then "song" both match the full 300.
    QList<ScannedFile> files;
    for (int i = 0; i < 300; ++i) {
        ScannedFile f;
        f.title = QStringLiteral("Song %1").arg(i);
        f.artist = QStringLiteral("Band");
        f.album = QStringLiteral("Album");
        f.trackNumber = i + 1;
        f.path = QStringLiteral("/music/Album/%1.mp3").arg(i);
        files << f;
    }
    // Set before open(), which builds the store that scans. The folder chosen below merely has to
    // exist: this scan answers the same library for any folder.
    localScan = scanAnswering(LocalFilesPolicy::buildLibrary(files, 0));
    open(PlaybackSource::localFiles);
    QDir().mkpath(supportDir());
    ASSERT_TRUE(localStore->chooseFolder(supportDir()));
    localStore->waitForBackgroundWork();
    frame();

    page->setGlobalSearchText(QStringLiteral("son"));
    frame();
    QQuickItem* pane = item("globalSearchPane");
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    // Scrolls by setting the position directly, so there is no flick to wait for.
    pane->setProperty("contentY", 2400);
    frame();
    // The songs whose rows lie wholly inside the window, top to bottom.
    const auto onScreen = [&] {
        QStringList titles;
        for (QQuickItem* row : visibleItems("searchResult")) {
            const QPointF top = row->mapToScene({0, 0});
            if (top.y() >= 0 && top.y() + row->height() <= view->height()) {
                titles << row->property("title").toString();
            }
        }
        return titles;
    };
    const QStringList before = onScreen();
    // The third of these titles is clicked later, so the window must show a fair number of whole
    // rows.
    ASSERT_GE(before.size(), 5);
    EXPECT_NE(before.first(), QStringLiteral("Song 0")) << "scrolled down";

    page->setGlobalSearchText(QStringLiteral("song"));
    frame();
    // A list that was emptied and filled again would lose its position, so the exact offset and
    // the same titles together show that the rows were kept.
    EXPECT_EQ(pane->property("contentY").toReal(), 2400);
    EXPECT_EQ(onScreen(), before);

    // Looked up again after the keystroke instead of reusing an earlier pointer, since delegates
    // can be replaced. The titles are unique, so one is enough to find the row.
    QQuickItem* clicked = nullptr;
    for (QQuickItem* row : visibleItems("searchResult")) {
        if (row->property("title").toString() == before[2]) {
            clicked = row;
        }
    }
    ASSERT_NE(clicked, nullptr);
    // The place in the whole result list, not on screen: the click should queue the 300 songs and
    // start at this index.
    const int at = int(column(page->searchRows(), "title").indexOf(before[2]));
    // Emptied so that the log can be compared whole: the click must add exactly one line.
    pageLog.clear();
    click(centre(clicked) - QPoint(60, 0));
    frame();
    EXPECT_EQ(pageLog, QStringList{QStringLiteral("queue track-set source=local_files reason=search-result index=%1 count=300")
                                       .arg(at)});
}

// The artwork service's caches answer one song with its Apple catalogue entry.
class CachedAppleAnswer final : public RowArtworkLookup {
public:
    // Goes by the title alone. Its answer is named "Alpha Song" where the favourite is "Alpha", so
    // the text on screen tells which of the two is shown.
    std::optional<ArtworkResult> cachedResult(const QString& title, const std::optional<QString>&,
                                              const std::optional<QString>&) override
    {
        if (title != QLatin1String("Alpha")) {
            return std::nullopt;
        }
        return ArtworkResult{QStringLiteral("Alpha Song"), QStringLiteral("Band"),
                             QStringLiteral("file:///nonexistent/apple-alpha.jpg"),
                             QStringLiteral("https://music.apple.com/x"), ArtworkSourceKind::appleMusic};
    }
    // Finds nothing, so an improved title can come from the cache only and Beta keeps its own.
    QCoro::Task<std::optional<ArtworkResult>> resolve(QString, std::optional<QString>, std::optional<QString>, bool,
                                                      bool) override
    {
        co_return std::nullopt;
    }
};

TEST_F(LibraryPageView, AYouTubeRowShowsTheTitleOfItsAcceptedAppleAnswer)
{
    CachedAppleAnswer apple;
    // Set before open(), because the page is handed the pointer when it is made.
    artworkLookup = &apple;
    writeFavourites({favourite(QStringLiteral("fav-a"), QStringLiteral("Alpha")),
                     favourite(QStringLiteral("fav-b"), QStringLiteral("Beta"))});
    open(PlaybackSource::youtube);
    page->openPlaylist(QStringLiteral("favorites-local"));
    frame();
    QStringList titles;
    for (QQuickItem* t : visibleItems("trackTitle")) {
        titles << t->property("text").toString();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Alpha Song"), QStringLiteral("Beta")}));
    // `apple` lives on this test's stack and is gone before TearDown() runs. The page holds a
    // pointer to it, so the view and then the page are destroyed here.
    view.reset();
    page.reset();
}

} // namespace
} // namespace larkspin::test
