// The motion video in the artwork layout, over the real panel view.
#include "tests/ui/panel/LoopVideoFiles.h"
#include "tests/ui/panel/PanelViewFixture.h"
#include "ui/panel/MotionArtwork.h"
#include "ui/panel/MotionArtworkVideo.h"

namespace larkspin::test {
namespace {

// A controller with a video to show, which counts the layout's clear().
class ShowingMotion final : public MotionArtwork {
public:
    bool isEnabled() const override { return true; }
    QString activeURL() const override { return active; }
    QString attributionURL() const override { return page; }
    void update(PlaybackSource, PlayerLayout, const QString&, const QString&, const QString&, const QString&) override
    {
    }
    void clear() override
    {
        ++clears;
        show(QString());
    }

    void show(const QString& url)
    {
        active = url;
        page = url.isEmpty() ? QString() : QStringLiteral("https://music.apple.com/album/1");
        emit changed();
    }

    QString active;
    QString page;
    int clears = 0;
};

class MotionArtworkPanelView : public PanelView {
protected:
    void openArtwork(const QString& state)
    {
        open(PlaybackSource::localFiles);
        settings->setPlayerLayout(PlayerLayout::artwork);
        view->resize(286, 286);
        model->artworkLayout().setMotionArtwork(motion);
        showLocal(track(QStringLiteral("Song"), state, 10, 200));
        ASSERT_TRUE(item("artworkLayout"));
    }

    MotionArtworkVideo* video() const { return view->rootObject()->findChild<MotionArtworkVideo*>(QStringLiteral("artworkMotionVideo")); }

    ShowingMotion motion;
};

TEST_F(MotionArtworkPanelView, TheVideoCoversTheArtworkWhileTheControllerHasOne)
{
    const QString path = dir.filePath(QStringLiteral("loop.webm"));
    ASSERT_TRUE(writeLoopVideo(path).isEmpty());
    openArtwork(QStringLiteral("paused"));
    ASSERT_TRUE(video());
    EXPECT_FALSE(shown(item("artworkMotionLayer")));
    EXPECT_TRUE(video()->url().isEmpty()) << "no pipeline without a video";

    const QString url = QUrl::fromLocalFile(path).toString();
    motion.show(url);
    settle();
    EXPECT_EQ(video()->url(), url);
    EXPECT_FALSE(video()->playing()) << "the song is paused";
    EXPECT_TRUE(settlesTo([&] { return shown(item("artworkMotionLayer")) && item("artworkMotionLayer")->opacity() == 1; }));

    showLocal(track(QStringLiteral("Song"), QStringLiteral("playing"), 10, 200));
    EXPECT_TRUE(video()->playing());
    ASSERT_TRUE(waitUntil([&] { return video()->framesTaken() > 2; }, kPeerBudgetMs));

    // The test picture's bars: the video covers the square panel, so its
    // left edge shows the second bar (yellow), not the first (white) that a
    // squeezed or letterboxed picture would put there.
    const QImage frame = view->grabWindow();
    const QColor edge = frame.pixelColor(frame.width() / 100, frame.height() * 2 / 5);
    EXPECT_GT(edge.red(), 140) << edge.name().toStdString();
    EXPECT_GT(edge.green(), 140) << edge.name().toStdString();
    EXPECT_LT(edge.blue(), 90) << edge.name().toStdString();

    // A hidden panel holds the video.
    view->hide();
    EXPECT_FALSE(video()->playing());
    view->show();
    settle();
    EXPECT_TRUE(video()->playing());

    // The controller drops it: the layer fades and the pipeline goes.
    motion.show(QString());
    EXPECT_TRUE(settlesTo([&] { return !shown(item("artworkMotionLayer")) && video()->url().isEmpty(); }));
}

TEST_F(MotionArtworkPanelView, AVideoThatCannotPlayClearsTheController)
{
    openArtwork(QStringLiteral("playing"));
    motion.show(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.webm"))).toString());
    ASSERT_TRUE(waitUntil([&] { return motion.clears > 0; }, kPeerBudgetMs));
    EXPECT_TRUE(settlesTo([&] { return !shown(item("artworkMotionLayer")) && video()->url().isEmpty(); }));
    EXPECT_EQ(motion.clears, 1);
}

} // namespace
} // namespace larkspin::test
