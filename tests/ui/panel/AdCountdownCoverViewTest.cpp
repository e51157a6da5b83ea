/*
 * Loads the QML ad cover into a real window and checks what a user would see, hear and press. A
 * policy input built by ad() becomes a presentation, the model holds it, and the view reads the
 * model. A test opens the view once and then hands the model further presentations, so the same
 * scene has to follow each change. Named items are looked up in the scene for their text,
 * visibility and opacity, and the model's announcements and its action are recorded beside them.
 */
#include "artwork/ArtworkService.h"
#include "core/async/ManualClock.h"
#include "tests/support/RealTimeWait.h"
#include "tests/ui/panel/PanelViewTypes.h"
#include "ui/artwork/ArtworkViewTypes.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/MarqueeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/panel/PanelTypes.h"
#include "ui/panel/AdCountdownCoverModel.h"

#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {
namespace {

// The ad countdown cover alone, offscreen, over its real model.
class AdCoverView : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every type of the module is registered before this executable's
        // first engine imports it, whichever test runs first.
        registerPanelViewTypes();
        artwork = std::make_unique<ArtworkService>(network, clock);
    }

    void open(const AdCountdownPolicy::Input& input, const QString& artURL = {})
    {
        // The presentation is dereferenced unchecked, so the input must describe an ad playing on
        // a video tab. Setting it before the view exists lets the scene start with its final
        // texts.
        cover.setPresentation(*AdCountdownPolicy::presentation(input));
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        registerArtworkViewTypes(*artwork, clock, *view->engine());
        // Initial properties are applied while the root object is created, so they have to be set
        // before setSource().
        view->setInitialProperties({{QStringLiteral("cover"), QVariant::fromValue<QObject*>(&cover)},
                                    {QStringLiteral("artURL"), artURL}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/AdCountdownCover.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->resize(200, 200);
        view->show();
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const char* name) const
    {
        return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    // Walks up to the root because an item's opacity() is its own value and ignores its parents: a
    // label at opacity 1 inside a block faded to 0 counts as not shown.
    static bool shown(const QQuickItem* it)
    {
        for (; it; it = it->parentItem()) {
            if (!it->isVisible() || it->opacity() <= 0) {
                return false;
            }
        }
        return true;
    }

    // Position 3.2 and length 15.4 round to 3 and 15, which gives the 12 seconds the tests expect.
    // The held and the tab's video are the same, so the cover promises that the song resumes.
    static AdCountdownPolicy::Input ad(YouTubeAdSkip skip, std::optional<int> skipIn = std::nullopt)
    {
        AdCountdownPolicy::Input in;
        in.isAdPlaying = true;
        in.tabIsOnVideo = true;
        in.adPosition = 3.2;
        in.adLength = 15.4;
        in.heldVideoID = in.tabVideoID = QStringLiteral("aaaaaaaaaaa");
        in.heldTitle = QStringLiteral("Night Song");
        in.skip = skip;
        in.skipIn = skipIn;
        return in;
    }

    ManualClock clock;
    QNetworkAccessManager network;
    std::unique_ptr<ArtworkService> artwork;
    int opened = 0;
    AdCountdownCoverModel cover{[this] { ++opened; }};
    // Declared last and so destroyed first: the scene holds a plain pointer to the cover, and its
    // engine was handed the artwork service and the clock.
    std::unique_ptr<QQuickView> view;
};

TEST_F(AdCoverView, TheCoverCountsDownAndOffersTheTabOnlyOnceYouTubeOffersSkip)
{
    QStringList announced;
    // Connected before open(), because the first presentation set there already announces its
    // line.
    QObject::connect(&cover, &AdCountdownCoverModel::announce, [&](const QString& line) { announced << line; });
    open(ad(YouTubeAdSkip::countdown, 5));
    EXPECT_EQ(item("adCoverRingLabel")->property("text").toString(), QStringLiteral("Ad"));
    EXPECT_EQ(item("adCoverTimeLeft")->property("text").toString(), QStringLiteral("0:12"));
    EXPECT_TRUE(shown(item("adCoverTimeLeft")));
    EXPECT_EQ(item("adCoverLine")->property("text").toString(), QStringLiteral("Your song resumes after it"));
    EXPECT_TRUE(shown(item("adCoverSkipLine")));
    EXPECT_EQ(item("adCoverSkipLine")->property("text").toString(), QStringLiteral("Skip on YouTube in 5"));
    EXPECT_FALSE(shown(item("adCoverOpenYouTube")));
    EXPECT_FALSE(item("adCoverArtwork")->property("active").toBool()) << "no art: a plain black backdrop";
    EXPECT_EQ(announced, QStringList{QStringLiteral("Skip on YouTube in 5")});

    // Skip offered: the button fades in and a press runs the cover's action.
    cover.setPresentation(*AdCountdownPolicy::presentation(ad(YouTubeAdSkip::available)));
    // Waits for full opacity, not just for a visible button, so that the press below meets a
    // finished fade.
    ASSERT_TRUE(waitUntil([&] { return shown(item("adCoverOpenYouTube")) && item("adCoverOpenYouTube")->opacity() == 1; },
                          2000));
    EXPECT_EQ(announced.size(), 2);
    EXPECT_EQ(announced.value(1), QStringLiteral("Skip available on YouTube"));
    QQuickItem* button = item("adCoverOpenYouTube");
    // The events go to the window, not to the item, so the button's centre is needed in scene
    // coordinates.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The buttons argument is the state after the event: left is held after the press, none
        // after the release.
        QMouseEvent event(type, centre, view->mapToGlobal(centre), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    EXPECT_EQ(opened, 1);

    // No skip state: the block goes, nothing is announced.
    cover.setPresentation(*AdCountdownPolicy::presentation(ad(YouTubeAdSkip::none)));
    EXPECT_TRUE(waitUntil([&] { return !shown(item("adCoverSkip")); }, 2000));
    EXPECT_EQ(announced.size(), 2);
}

TEST_F(AdCoverView, WithoutALengthTheRingShowsItsLabelAloneOverTheArtwork)
{
    AdCountdownPolicy::Input in = ad(YouTubeAdSkip::none);
    // A length of 0 is unusable, so the presentation carries no time left and the ring keeps only
    // its label.
    in.adLength = 0;
    in.isPaused = true;
    open(in, QStringLiteral("https://i.ytimg.com/vi/aaaaaaaaaaa/hqdefault.jpg"));
    EXPECT_EQ(item("adCoverRingLabel")->property("text").toString(), QStringLiteral("Ad paused"));
    EXPECT_FALSE(shown(item("adCoverTimeLeft")));
    EXPECT_FALSE(shown(item("adCoverSkip")));
    // Only the active flag is checked, so the test does not depend on an image arriving.
    EXPECT_TRUE(item("adCoverArtwork")->property("active").toBool());
}

} // namespace
} // namespace larkspin::test
