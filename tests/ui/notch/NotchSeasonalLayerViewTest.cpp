// The notch's seasonal window as drawn: its lights, the New Year moment and
// where they sit around the pill.
#include "core/async/ManualClock.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/notch/NotchSeasonalHost.h"
#include "ui/notch/NotchTypes.h"
#include "ui/seasonal/SeasonalTimeline.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// Shows the seasonal QML layer in a real view, with a host whose time moves only when a test
// advances the clock. Each test calls open() once, then changes the title with song() and reads
// the drawn items by name.
class NotchSeasonalLayerView : public ::testing::Test {
protected:
    void open(SeasonalPolicy::Season season, const QString& song)
    {
        registerChromeTypes();
        registerNotchTypes();
        const auto plan = *SeasonalPolicy::plan(season, SeasonalPolicy::Surface::notch, false);
        host = std::make_unique<NotchSeasonalHost>(clock, NotchSeasonalHost::Inputs{plan, QSizeF(200, 32), 0, song});
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The timeline and the model are handed over before setSource(), because loading the QML
        // creates the root object, and initial properties count only for objects created
        // afterwards.
        SeasonalTimeline::install(clock, *view->engine());
        view->setInitialProperties({{QStringLiteral("model"), QVariant::fromValue<QObject*>(host.get())}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Larkspin/NotchSeasonalLayer.qml")));
        ASSERT_EQ(view->status(), QQuickView::Ready);
        view->resize(640, 130);
        view->show();
        QCoreApplication::processEvents();
    }

    QQuickItem* item(const char* name) const
    {
        // Searches the whole item tree by objectName and gives null when nothing matches, hence
        // the checks before most uses.
        return view->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    void song(const QString& title)
    {
        // The plan, pill size and inset are read back from the host, so the title is the only
        // input that changes.
        NotchSeasonalHost::Inputs in{host->plan(), host->pillSize(), host->topInset(), title};
        host->setInputs(in);
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the view goes before the host it has as its model,
    // and the clock outlives both.
    ManualClock clock;
    std::unique_ptr<NotchSeasonalHost> host;
    std::unique_ptr<QQuickView> view;
};

TEST_F(NotchSeasonalLayerView, ChristmasHangsLightsUnderThePillAndPlaysNoMoment)
{
    open(SeasonalPolicy::Season::christmas, QStringLiteral("First"));
    QQuickItem* lights = item("eavesLights");
    ASSERT_TRUE(lights);
    EXPECT_TRUE(lights->isVisible());
    // The 200-wide pill starts at (640 - 200) / 2 = 220. The lights are inset by 14 on each side,
    // giving x 234 and width 172, and begin half a unit above the pill's bottom edge at 32.
    EXPECT_EQ(QRectF(lights->x(), lights->y(), lights->width(), lights->height()), QRectF(234, 31.5, 172, 18));
    song(QStringLiteral("Second"));
    EXPECT_FALSE(item("newYearMoment")->isVisible());
}

TEST_F(NotchSeasonalLayerView, ASongChangeInTheNewYearShowsBothBurstsAndTheConfettiUntilTheCleanUp)
{
    open(SeasonalPolicy::Season::newYear, QStringLiteral("First"));
    EXPECT_FALSE(item("eavesLights")->isVisible());
    QQuickItem* moment = item("newYearMoment");
    ASSERT_TRUE(moment);
    EXPECT_FALSE(moment->isVisible()) << "the first song starts nothing";

    song(QStringLiteral("Second"));
    EXPECT_TRUE(moment->isVisible());
    EXPECT_DOUBLE_EQ(moment->opacity(), 1);
    QQuickItem* left = item("leftBurst");
    QQuickItem* right = item("rightBurst");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->property("trigger").toString(), QStringLiteral("Second|0"));
    // The pill spans 220 to 420. Each burst reaches 12.8 over its nearer edge, the rest of it
    // lying outside.
    EXPECT_DOUBLE_EQ(left->x(), 220 - 51.2);
    EXPECT_DOUBLE_EQ(right->x(), 420 - 12.8);
    QQuickItem* confetti = item("momentConfetti");
    ASSERT_TRUE(confetti);
    // As wide as the pill, and filling the 130 - 32 = 98 left below it.
    EXPECT_EQ(QRectF(confetti->x(), confetti->y(), confetti->width(), confetti->height()), QRectF(220, 32, 200, 98));

    clock.advance(5400ms);
    EXPECT_NEAR(host->momentOpacity(), 0.5, 1e-9) << "fading over its last 1.2 s";
    // Now 6.1 s in: past the end at 6 s and at the clean-up 0.1 s later.
    clock.advance(700ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(moment->isVisible());
}

} // namespace
} // namespace larkspin
