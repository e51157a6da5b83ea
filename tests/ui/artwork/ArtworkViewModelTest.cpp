/*
 * Drives the artwork view model with a fake loader and a manual clock, so the test decides when a
 * load is answered and when a timer fires. Most tests set inputs, put the model on screen, answer
 * or fail the last recorded call, and read the state straight after, because an answer resumes the
 * waiting coroutine inside the same call. Retries and cross-fades move only when the test advances
 * the clock. The model and the tests share one image store, which shows what is drawn and what is
 * still held. The last tests call the policy functions directly, without a model.
 */
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewModel.h"
#include "ui/artwork/ArtworkViewPolicy.h"

#include "tests/support/ManualClockFixture.h"
#include "tests/ui/artwork/FakeArtworkLoader.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace larkspin {
namespace {

// The ratios a model reported, and how many cross-fades it started.
struct Reports {
    // The lambdas hold this object's address, so a Reports must stay where it was built for as
    // long as the model can still emit.
    explicit Reports(ArtworkViewModel& model)
    {
        QObject::connect(&model, &ArtworkViewModel::imageAspect, [this](double r) { aspects.push_back(r); });
        QObject::connect(&model, &ArtworkViewModel::crossfadeStarted, [this] { ++fades; });
    }
    // Width over height in the order reported: a 200 x 100 cover adds 2.0.
    std::vector<double> aspects;
    int fades = 0;
};

// Must match the text the model compares paths with. The policy tests also pass it in as the
// marker argument.
constexpr char kMarker[] = "__LARKSPIN_CLEAR_ART__";

class ArtworkViewModelTest : public test::ManualClockTest {
protected:
    ArtworkViewModelTest() : model(fake.loader(), clock, store) {}

    // Puts the view on screen showing `path` with an answered image.
    void showPath(const QString& path, const QImage& image, const QString& reload = {})
    {
        // Off screen the setters start nothing, so a first use makes one load that carries both
        // the path and the reload key.
        model.setReloadKey(reload);
        model.setArtPath(path);
        if (!model.onScreen()) {
            model.setOnScreen(true);
        }
        fake.answerLast(image);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_TRUE(model.currentImage().has_value());
    }

    // Order matters: the constructor hands the fake and the store to the model, so both must be
    // built before it. On teardown the model goes first, and the fake then ends the loads still
    // waiting.
    test::FakeArtworkLoader fake;
    std::shared_ptr<ArtworkImageStore> store = std::make_shared<ArtworkImageStore>();
    ArtworkViewModel model;
};

TEST_F(ArtworkViewModelTest, LoadsWhenOnScreenAndShowsTheFirstCoverDirectly)
{
    Reports reports(model);
    model.setArtPath(QStringLiteral("  /covers/a.png \n"));
    model.setArtURL(QStringLiteral("https://img.example/a.jpg"));
    EXPECT_TRUE(fake.calls.empty()) << "nothing loads off screen";

    model.setOnScreen(true);
    // Two inputs were set while hidden, yet coming on screen makes a single call that carries
    // both, with the path trimmed.
    ASSERT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(fake.calls[0]->path, "/covers/a.png");
    EXPECT_EQ(fake.calls[0]->link, "https://img.example/a.jpg");
    EXPECT_TRUE(model.isLoading());

    fake.answerLast(test::FakeArtworkLoader::image(200, 100));
    ASSERT_TRUE(model.currentImage().has_value());
    EXPECT_FALSE(model.nextImage().has_value());
    EXPECT_FALSE(model.isLoading());
    // The path supplies the key when both a path and a link are given.
    EXPECT_EQ(model.currentImageKey(), "/covers/a.png");
    EXPECT_EQ(model.currentSourceKey(), "/covers/a.png");
    EXPECT_TRUE(model.currentSource().startsWith("image://larkspinartwork/"));
    EXPECT_FALSE(model.currentSource().contains("covers")) << "ids carry no paths";
    ASSERT_EQ(reports.aspects.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.aspects[0], 2.0);

    // The same key again without force: nothing new starts.
    model.setArtURL(QStringLiteral("https://img.example/a.jpg "));
    // The link differs only by a trailing space and the path still supplies the key, so the
    // request is unchanged.
    EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(ArtworkViewModelTest, ACoverAnsweredBeforeTheLoadCallReturnsIsShown)
{
    // The service answers cached images without suspending.
    fake.answerImmediately(test::FakeArtworkLoader::image(10, 10));
    // On screen with no inputs there is nothing to load, so the whole load happens inside the
    // setArtPath call below.
    model.setOnScreen(true);
    model.setArtPath(QStringLiteral("/covers/a.png"));
    EXPECT_TRUE(model.currentImage().has_value());
    EXPECT_FALSE(model.isLoading());
    // The load is over before the setter gets control back, so bookkeeping done after the loader
    // call must not mark it as running again.
    EXPECT_FALSE(model.isLoadRunning());
}

TEST_F(ArtworkViewModelTest, RetriesWithGrowingDelaysThenGivesUp)
{
    model.setOnScreen(true);
    model.setArtURL(QStringLiteral("https://img.example/a.jpg"));
    fake.failLast();

    // Retry n waits n times 700 ms, and five retries are allowed when the caller sets no limit.
    const std::chrono::milliseconds delays[] = {700ms, 1400ms, 2100ms, 2800ms, 3500ms};
    for (std::size_t attempt = 0; attempt < std::size(delays); ++attempt) {
        SCOPED_TRACE(attempt + 1);
        EXPECT_TRUE(model.isLoading()) << "the shimmer stays while a retry waits";
        EXPECT_EQ(model.retryAttempts(), int(attempt + 1));
        // Stops 1 ms short to prove the retry is not early: in the second pass 1399 ms still shows
        // two calls, and the next millisecond brings the third.
        advance(delays[attempt] - 1ms);
        EXPECT_EQ(fake.calls.size(), attempt + 1);
        advance(1ms);
        ASSERT_EQ(fake.calls.size(), attempt + 2);
        EXPECT_EQ(fake.calls.back()->link, "https://img.example/a.jpg");
        // Schedules the next, longer wait, or in the last pass uses up the final retry.
        fake.failLast();
    }
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(clock.pendingTimers(), 0u);
    advance(60s);
    // One first load plus five retries.
    EXPECT_EQ(fake.calls.size(), 6u);

    // A new identity starts counting again.
    model.setReloadKey(QStringLiteral("track-2"));
    // The reload key is part of the request key, so changing it alone starts a load although the
    // link is the same.
    ASSERT_EQ(fake.calls.size(), 7u);
    fake.failLast();
    EXPECT_EQ(model.retryAttempts(), 1);
    EXPECT_TRUE(model.isLoading());
}

TEST_F(ArtworkViewModelTest, HonoursTheCallersRetryLimitAndAnImageResetsTheCount)
{
    model.setMaxRetryAttempts(2);
    model.setOnScreen(true);
    model.setArtURL(QStringLiteral("https://img.example/a.jpg"));
    fake.failLast();
    advance(700ms);
    fake.failLast();
    // The count goes up when a retry is scheduled, not when it runs, so it reads 2 while the
    // second one still waits.
    EXPECT_EQ(model.retryAttempts(), 2);
    advance(1400ms);
    ASSERT_EQ(fake.calls.size(), 3u);
    fake.answerLast(test::FakeArtworkLoader::image(8, 8));
    EXPECT_EQ(model.retryAttempts(), 0);
    // Neither a retry nor a fade may be left waiting: the first cover is shown directly.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ArtworkViewModelTest, TriesTheSecondLinkOncePerLoad)
{
    model.setFallbackURL(QStringLiteral(" https://i.ytimg.com/vi/abc/hqdefault.jpg "));
    model.setOnScreen(true);
    model.setArtPath(QStringLiteral("/covers/a.png"));
    // The second link is tried within this call, without the clock moving.
    fake.failLast();
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[1]->path, "");
    EXPECT_EQ(fake.calls[1]->link, "https://i.ytimg.com/vi/abc/hqdefault.jpg");
    EXPECT_TRUE(model.isLoading());

    fake.failLast();
    EXPECT_EQ(fake.calls.size(), 2u) << "a failed fallback waits for the retry";
    advance(700ms);
    ASSERT_EQ(fake.calls.size(), 3u);
    // A retry starts over with the main inputs, not with the link that failed last.
    EXPECT_EQ(fake.calls[2]->path, "/covers/a.png");
    fake.failLast();
    ASSERT_EQ(fake.calls.size(), 4u) << "each retry may try the second link again";

    fake.answerLast(test::FakeArtworkLoader::image(120, 90));
    ASSERT_TRUE(model.currentImage().has_value());
    // The two keys part here: the source key names where the picture came from, the image key what
    // was asked for. The zoom follows the source, so this host's 1.12 applies although the request
    // was for a local path.
    EXPECT_EQ(model.currentSourceKey(), "https://i.ytimg.com/vi/abc/hqdefault.jpg");
    EXPECT_EQ(model.currentImageKey(), "/covers/a.png");
    EXPECT_DOUBLE_EQ(model.currentZoomScale(), 1.12);
    EXPECT_EQ(model.retryAttempts(), 0);
    EXPECT_FALSE(model.isLoading());
}

// The links are compared after trimming, so the leading space does not make them differ. Without
// the check the same address would be loaded twice in a row.
TEST_F(ArtworkViewModelTest, ASecondLinkEqualToTheFirstGoesStraightToRetry)
{
    model.setFallbackURL(QStringLiteral("https://img.example/a.jpg"));
    model.setOnScreen(true);
    model.setArtURL(QStringLiteral(" https://img.example/a.jpg"));
    fake.failLast();
    EXPECT_EQ(fake.calls.size(), 1u);
    EXPECT_EQ(model.retryAttempts(), 1);
}

TEST_F(ArtworkViewModelTest, TheClearMarkerDropsTheCoverAtOnce)
{
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10));
    const int storedBefore = store->count();
    EXPECT_EQ(storedBefore, 1);

    // With no link beside it the marker clears inside the setter, without a load or a timer.
    model.setArtPath(QString::fromLatin1(kMarker));
    EXPECT_FALSE(model.currentImage().has_value());
    EXPECT_FALSE(model.nextImage().has_value());
    EXPECT_FALSE(model.isLoading());
    EXPECT_TRUE(model.currentSource().isEmpty());
    EXPECT_EQ(store->count(), 0) << "the provider no longer holds the dropped cover";
    EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(ArtworkViewModelTest, TheClearMarkerWithALinkKeepsTheOldCoverUntilTheLinkArrives)
{
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10));
    // The path still supplies the key, so this starts nothing; the second call comes from the
    // marker, which counts as an empty path and lets the link take over.
    model.setArtURL(QStringLiteral("https://img.example/b.jpg"));
    model.setArtPath(QString::fromLatin1(kMarker));
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls.back()->path, "");
    EXPECT_EQ(fake.calls.back()->link, "https://img.example/b.jpg");
    EXPECT_TRUE(model.currentImage().has_value());
    EXPECT_TRUE(model.isLoading());
}

TEST_F(ArtworkViewModelTest, EmptyInputsKeepTheCoverOnScreen)
{
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10));
    // Trims to an empty path. Only the marker means "remove the cover"; blank input leaves it
    // alone.
    model.setArtPath(QStringLiteral(" \n "));
    EXPECT_TRUE(model.currentImage().has_value());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(ArtworkViewModelTest, ALateAnswerForAnOldIdentityIsDropped)
{
    model.setOnScreen(true);
    model.setArtPath(QStringLiteral("/covers/a.png"));
    model.setArtPath(QStringLiteral("/covers/b.png"));
    ASSERT_EQ(fake.calls.size(), 2u);

    // Resumes the first load after the second has started. Its image must not be shown, nor may
    // its end switch off the loading state that belongs to b.png.
    fake.answer(0, test::FakeArtworkLoader::image(30, 10));
    EXPECT_FALSE(model.currentImage().has_value());
    EXPECT_TRUE(model.isLoading());

    fake.answer(1, test::FakeArtworkLoader::image(10, 10));
    ASSERT_TRUE(model.currentImage().has_value());
    EXPECT_EQ(model.currentImageKey(), "/covers/b.png");
}

TEST_F(ArtworkViewModelTest, ARetryAfterTheInputsMovedOnDoesNothing)
{
    model.setOnScreen(true);
    model.setArtURL(QStringLiteral("https://img.example/a.jpg"));
    fake.failLast();
    model.setArtURL(QString());
    // Well past the 700 ms after which the first retry would have run.
    advance(10s);
    EXPECT_EQ(fake.calls.size(), 1u);
    EXPECT_FALSE(model.isLoading());
}

TEST_F(ArtworkViewModelTest, GoingOffScreenCancelsAndComingBackReloads)
{
    model.setOnScreen(true);
    model.setArtPath(QStringLiteral("/covers/a.png"));
    model.setOnScreen(false);
    EXPECT_FALSE(model.isLoading());
    // Leaving the screen does not stop the fake's call, so it can still be answered and the model
    // has to ignore the result.
    fake.answerLast(test::FakeArtworkLoader::image(10, 10));
    EXPECT_FALSE(model.currentImage().has_value()) << "an answer after the view left is dropped";

    model.setArtPath(QStringLiteral("/covers/b.png"));
    EXPECT_EQ(fake.calls.size(), 1u) << "no loads while hidden";
    model.setOnScreen(true);
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls.back()->path, "/covers/b.png");
}

// One change from a first cover at /covers/a.png with reload key "track-1", and whether it should
// cross-fade.
struct SwapCase {
    const char* name;
    bool animateSwap;
    const char* secondPath;
    const char* secondReload;
    bool fades;
};

class ArtworkViewSwapTest : public ArtworkViewModelTest,
                            public ::testing::WithParamInterface<SwapCase> {};

TEST_P(ArtworkViewSwapTest, FadesOnlyWhenBothSourceAndIdentityChange)
{
    const SwapCase& c = GetParam();
    model.setAnimateSwap(c.animateSwap);
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10),
             QStringLiteral("track-1"));
    // Connected after the first cover is up, so its aspect report is not counted.
    Reports reports(model);

    // Each setter acts at once, so a case that changes both inputs starts two loads; answerLast
    // picks the one with both new values.
    model.setReloadKey(QString::fromLatin1(c.secondReload));
    model.setArtPath(QString::fromLatin1(c.secondPath));
    // Blue tells it from the default red of the first cover, and 40 x 10 gives the ratio 4.0.
    fake.answerLast(test::FakeArtworkLoader::image(40, 10, Qt::blue));

    if (!c.fades) {
        EXPECT_EQ(reports.fades, 0);
        EXPECT_FALSE(model.nextImage().has_value());
        EXPECT_EQ(model.currentImage()->pixelColor(0, 0), QColor(Qt::blue));
        ASSERT_EQ(reports.aspects.size(), 1u);
        return;
    }
    EXPECT_EQ(reports.fades, 1);
    ASSERT_TRUE(model.nextImage().has_value());
    EXPECT_EQ(model.currentImage()->pixelColor(0, 0), QColor(Qt::red)) << "old cover under the fade";
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(reports.aspects.size(), 0u) << "reported when the incoming cover becomes current";

    // The fade lasts 340 ms; until then both covers are held.
    advance(339ms);
    EXPECT_TRUE(model.nextImage().has_value());
    advance(1ms);
    EXPECT_FALSE(model.nextImage().has_value());
    EXPECT_EQ(model.currentImage()->pixelColor(0, 0), QColor(Qt::blue));
    ASSERT_EQ(reports.aspects.size(), 1u);
    EXPECT_DOUBLE_EQ(reports.aspects[0], 4.0);
    EXPECT_EQ(store->count(), 1) << "the old cover left the provider";
}

// The first case meets all conditions for a fade. Each of the others takes one away: animation is
// off, the reload key stays "track-1", or the path stays a.png. The names become test names, so
// they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Swaps, ArtworkViewSwapTest,
    ::testing::Values(SwapCase{"NewSongFades", true, "/covers/b.png", "track-2", true},
                      SwapCase{"NoAnimation", false, "/covers/b.png", "track-2", false},
                      SwapCase{"SameIdentityReplaces", true, "/covers/b.png", "track-1", false},
                      SwapCase{"SameSourceReloadReplaces", true, "/covers/a.png", "track-2", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArtworkViewModelTest, ReduceMotionEndsTheFadeAtOnce)
{
    model.setAnimateSwap(true);
    model.setReduceMotion(true);
    EXPECT_EQ(model.crossfadeDuration(), 0);
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10), QStringLiteral("1"));
    model.setReloadKey(QStringLiteral("2"));
    model.setArtPath(QStringLiteral("/covers/b.png"));
    fake.answerLast(test::FakeArtworkLoader::image(20, 10));
    // Lets a timer with no delay fire, since the clock does not move by itself.
    advance(0ms);
    EXPECT_FALSE(model.nextImage().has_value());
    EXPECT_EQ(model.currentImageKey(), "/covers/b.png|2");
}

TEST_F(ArtworkViewModelTest, AFallbackCoverSettlesFromSlightlyLarger)
{
    model.setAnimateSwap(true);
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10), QStringLiteral("1"));
    model.setFallbackURL(QStringLiteral("https://img.example/thumb.jpg"));
    model.setArtPath(QStringLiteral("/covers/b.png"));
    // The main path fails, so the answer on the next line goes to the second link.
    fake.failLast();
    fake.answerLast(test::FakeArtworkLoader::image(10, 10));
    // The reload key is still "1", yet a fade is expected, unlike in SameIdentityReplaces; this
    // cover came through the second link.
    ASSERT_TRUE(model.nextImage().has_value());
    EXPECT_DOUBLE_EQ(model.nextZoomScale(), 1.0);
    // Starts at 1.03 and settles at the 1.0 this host gets.
    EXPECT_DOUBLE_EQ(model.nextZoomStart(), 1.03);
}

TEST_F(ArtworkViewModelTest, ANewLoadDuringAFadeKeepsTheIncomingCoverFromLanding)
{
    model.setAnimateSwap(true);
    showPath(QStringLiteral("/covers/a.png"), test::FakeArtworkLoader::image(10, 10), QStringLiteral("1"));
    model.setReloadKey(QStringLiteral("2"));
    model.setArtPath(QStringLiteral("/covers/b.png"));
    fake.answerLast(test::FakeArtworkLoader::image(10, 10, Qt::blue));
    // Changes the request while b.png is still fading in, before any of the 340 ms have passed.
    model.setReloadKey(QStringLiteral("3"));
    model.setArtPath(QStringLiteral("/covers/c.png"));
    advance(1s);
    EXPECT_EQ(model.currentImageKey(), "/covers/a.png|1") << "the interrupted fade never ends";
    // c.png now fades in over a.png with a full 340 ms of its own; b.png never became current.
    fake.answerLast(test::FakeArtworkLoader::image(10, 10, Qt::green));
    advance(340ms);
    EXPECT_EQ(model.currentImageKey(), "/covers/c.png|3");
    EXPECT_EQ(model.currentImage()->pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(ArtworkViewModelTest, NoAspectForAZeroSizedOrVanishingCover)
{
    Reports reports(model);
    model.setOnScreen(true);
    model.setArtPath(QStringLiteral("/covers/a.png"));
    // The optional holds a value, but a 0 x 0 QImage is null, so checking the optional alone is
    // not enough. It would also give no usable ratio.
    fake.answerLast(QImage(0, 0, QImage::Format_ARGB32));
    EXPECT_FALSE(model.currentImage().has_value()) << "a null image is no image";
    model.setArtPath(QString::fromLatin1(kMarker));
    EXPECT_EQ(reports.aspects.size(), 0u);
}

// A cover with black bars of `bar` pixels at top and bottom.
QImage letterboxed(int width, int height, int bar)
{
    QImage image = test::FakeArtworkLoader::image(width, height, QColor(180, 90, 30));
    // Paints each row with its mirror: height 480 and bar 60 blacken rows 0-59 and 420-479 and
    // leave 360. The bar must not exceed the height.
    for (int y = 0; y < bar; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, Qt::black);
            image.setPixelColor(x, height - 1 - y, Qt::black);
        }
    }
    return image;
}

TEST_F(ArtworkViewModelTest, LayoutFlagsShapeTheDrawnLayer)
{
    struct Case {
        const char* name;
        // Filled by position: first presentsBlurred, third trimsLetterbox, fourth tilesWideImages.
        // The second stays false and the loop does not apply it.
        ArtworkLayerFlags flags;
        QImage cover;
        // Size of the stored picture, not of the cover: trimming two 60-pixel bars turns 640 x 480
        // into 640 x 360, and blurring shrinks 400 x 200 to 96 x 48 at the same ratio.
        QSize drawn;
        // True for the trimmed 16:9 cover, false for 105 x 100, which is too near a square to be
        // tiled.
        bool fitsOverFill;
    } cases[] = {
        {"plain", {}, letterboxed(640, 480, 60), {640, 480}, false},
        {"trimmed", {false, false, true, false}, letterboxed(640, 480, 60), {640, 360}, false},
        {"tiled wide", {false, false, false, true}, letterboxed(640, 480, 60), {640, 360}, true},
        {"tiled near square", {false, false, false, true}, test::FakeArtworkLoader::image(105, 100), {105, 100}, false},
        {"blurred", {true, false, false, false}, test::FakeArtworkLoader::image(400, 200), {96, 48}, false},
    };
    model.setOnScreen(true);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.setPresentsBlurred(c.flags.presentsBlurred);
        model.setTrimsLetterbox(c.flags.trimsLetterbox);
        model.setTilesWideImages(c.flags.tilesWideImages);
        // A new path for each case, so each one starts its own load.
        model.setArtPath(QStringLiteral("/covers/%1.png").arg(++n));
        fake.answerLast(c.cover);
        // The store id is the part of the image URL after the last slash.
        const QString id = model.currentSource().section(QLatin1Char('/'), -1);
        ASSERT_TRUE(store->image(id).has_value());
        EXPECT_EQ(store->image(id)->size(), c.drawn);
        EXPECT_EQ(model.currentFitsOverFill(), c.fitsOverFill);
        EXPECT_EQ(model.currentBackdropSource().isEmpty(), !c.fitsOverFill);
    }
    // Changing a flag reshapes the cover on screen without a new load.
    const std::size_t loads = fake.calls.size();
    model.setPresentsBlurred(false);
    EXPECT_EQ(fake.calls.size(), loads);
    // Back at full size, so the model must keep the unblurred original. The source is read again
    // because its id may have changed.
    EXPECT_EQ(store->image(model.currentSource().section(QLatin1Char('/'), -1))->size(), QSize(400, 200));
}

TEST(ArtworkViewPolicyTest, KeysFromInputs)
{
    // The request key is the trimmed path, or else the link, plus "|" and the reload key if there
    // is one; with no source it stays empty. The transition key is the reload key, or else the
    // source. The marker clears only when no link is given.
    struct Case {
        const char* path;
        const char* link;
        const char* reload;
        const char* requestKey;
        const char* transitionKey;
        bool clears;
    } cases[] = {
        {"", "", "", "", "", false},
        {" /a.png ", "https://x/a.jpg", "", "/a.png", "/a.png", false},
        {"", " https://x/a.jpg\n", "r1", "https://x/a.jpg|r1", "r1", false},
        {kMarker, "", "r1", "", "r1", true},
        {kMarker, "https://x/a.jpg", "", "https://x/a.jpg", "https://x/a.jpg", false},
        {" __LARKSPIN_CLEAR_ART__\n", "", "", "", "", true},
        // A file link is read as its path; one naming another host is no path.
        {"file:///tmp/cover%20a.png", "", "r1", "/tmp/cover a.png|r1", "r1", false},
        {"file://elsewhere/cover.png", "https://x/a.jpg", "", "https://x/a.jpg", "https://x/a.jpg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto in = ArtworkViewPolicy::inputs(c.path, c.link, c.reload, kMarker);
        EXPECT_EQ(in.requestKey, c.requestKey);
        EXPECT_EQ(in.transitionKey, c.transitionKey);
        EXPECT_EQ(in.clearsArtwork, c.clears);
    }
}

TEST(ArtworkViewPolicyTest, ZoomAndShortKey)
{
    // The host is matched without regard to case, and passing true as the second argument turns
    // the extra zoom off.
    EXPECT_DOUBLE_EQ(ArtworkViewPolicy::zoomFor("https://I.YTIMG.com/vi/x/hqdefault.jpg", false), 1.12);
    EXPECT_DOUBLE_EQ(ArtworkViewPolicy::zoomFor("https://i.ytimg.com/vi/x/hqdefault.jpg", true), 1.0);
    EXPECT_DOUBLE_EQ(ArtworkViewPolicy::zoomFor("https://img.example/a.jpg", false), 1.0);
    // SHA-1("abc") = a9993e36…
    EXPECT_EQ(ArtworkViewPolicy::shortKey("abc"), "a9993e36");
}

} // namespace
} // namespace larkspin
