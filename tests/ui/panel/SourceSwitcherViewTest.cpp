// The source button at the end of the compact controls row, over the real
// player model: a click swaps the source, a hold and slide chooses one of
// the inline tiles.
#include "tests/ui/panel/PanelViewFixture.h"
#include "platform/HapticFeedback.h"
#include "tests/support/ViewPictures.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/SourceFanPolicy.h"
#include "ui/chrome/SourceSwitcherMachine.h"
#include "ui/panel/PanelSourceSwitching.h"

#include <QTest>

namespace larkspin::test {
namespace {

struct CountedHaptics final : HapticFeedback {
    std::vector<HapticPattern> played;
    void perform(HapticPattern pattern) override { played.push_back(pattern); }
};

class SourceSwitcherView : public PanelView {
protected:
    // The panel on YouTube with the Music app and Spotify (switched off)
    // offered, its source button's services on the test's clock, without a
    // fan window.
    void openPanel()
    {
        open(PlaybackSource::youtube);
        settings->setSpotifyEnabled(false);
        installSourceSwitcherServices(*view->engine(), SourceSwitcherServices{
                                                           .clock = &manual,
                                                           .haptics = {[] { return true; }, &haptics},
                                                           .fan = nullptr,
                                                       });
        button = item("sourceSwitcher");
        ASSERT_TRUE(button && shown(button));
    }

    QPoint centre() const { return button->mapToScene(QPointF(13, 13)).toPoint(); }
    // The inline tile of option `index` of `count`, in the view.
    QPoint inlineTile(std::size_t index, std::size_t count) const
    {
        return (button->mapToScene(QPointF(13, 13)) + SourceFanPolicy::inlineOffset(index, count)).toPoint();
    }

    CountedHaptics haptics;
    QQuickItem* button = nullptr;
};

TEST_F(SourceSwitcherView, AClickSwapsToTheSourceUsedBefore)
{
    openPanel();
    settings->setPlaybackSource(PlaybackSource::music);
    settings->setPlaybackSource(PlaybackSource::youtube);
    settle();
    EXPECT_EQ(item("sourceSwitcherSymbol")->property("name").toString(), QStringLiteral("play.rectangle"));

    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre());
    settle();
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    EXPECT_EQ(item("sourceSwitcherSymbol")->property("name").toString(), QStringLiteral("music.note"));
    EXPECT_TRUE(haptics.played.empty());
}

TEST_F(SourceSwitcherView, HoldingAndSlidingOntoAnInlineTileChoosesIt)
{
    openPanel();
    const QVariantList options = model->sources().pickerSourceOptions();
    ASSERT_EQ(options.size(), 3);
    ASSERT_EQ(options[1].toMap().value(QStringLiteral("source")).toString(), QStringLiteral("music"));
    const QPoint music = inlineTile(1, 3);
    ASSERT_TRUE(QRect(QPoint(0, 0), view->size()).contains(music)) << music.x() << "," << music.y();

    QTest::mousePress(view.get(), Qt::LeftButton, {}, centre());
    advance(300ms);
    auto* machine = button->property("machine").value<SourceSwitcherMachine*>();
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->holdActive());
    EXPECT_TRUE(settlesTo([this] { return shown(firstItemNamed(button, QStringLiteral("sourceInlineTile_music"))); }));

    QTest::mouseMove(view.get(), (centre() + music) / 2);
    QTest::mouseMove(view.get(), music);
    EXPECT_EQ(machine->hoveredSource(), PlaybackSource::music);
    if (qEnvironmentVariableIsSet("LARKSPIN_TEST_SCREENS")) {
        // The tiles fan out in Qt's real time.
        waitUntil([] { return false; }, 300);
        savePicture(*view, QStringLiteral("source-switcher-inline-tiles.png"));
    }
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, music);
    settle();

    EXPECT_EQ(settings->playbackSource(), PlaybackSource::music);
    EXPECT_FALSE(machine->isOpen());
    EXPECT_EQ(haptics.played,
              (std::vector{HapticPattern::levelChange, HapticPattern::alignment, HapticPattern::generic}));
}

TEST_F(SourceSwitcherView, AStickyInlineTileTakesAClick)
{
    openPanel();
    QTest::mousePress(view.get(), Qt::LeftButton, {}, centre());
    advance(300ms);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, centre());
    settle();
    auto* machine = button->property("machine").value<SourceSwitcherMachine*>();
    ASSERT_TRUE(machine->stickyOpen());

    // Spotify is offered but not set up: the choice is refused and the
    // source stays.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, inlineTile(2, 3));
    settle();
    EXPECT_FALSE(machine->isOpen());
    EXPECT_EQ(settings->playbackSource(), PlaybackSource::youtube);
}

} // namespace
} // namespace larkspin::test
