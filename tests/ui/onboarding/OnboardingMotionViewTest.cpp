// The play page's own transitions, offscreen, over the real flow: the
// Chromium stepper's header and indicators as the extension and then a tab
// connect, and the mock player's title block as a song comes. Where each
// transition starts, and, with its animations brought to their ends at once,
// where it comes to rest; the reduced variants.
#include "tests/ui/onboarding/OnboardingFlowFixture.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/onboarding/YouTubeStepsPolicy.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <utility>

namespace larkspin::test {
namespace {

const char* const playPageScene = R"(
import QtQuick
import Larkspin
Item {
    required property var flow
    width: 600
    height: 700
    OnboardingPlayControls { width: 564; flow: parent.flow }
    OnboardingMockPlayer { y: 560; flow: parent.flow }
}
)";

class OnboardingMotionView : public OnboardingFlowFixture {
protected:
    void SetUp() override
    {
        OnboardingFlowFixture::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void TearDown() override
    {
        scene.reset();
        Motion::shared().setReduceMotion(false);
        OnboardingFlowFixture::TearDown();
    }

    // The play page for YouTube with the Chromium stepper on screen.
    void showChromiumSteps()
    {
        bridge.installed.installedChromium = {QStringLiteral("org.chromium.Chromium")};
        refreshModel();
        OnboardingFlow& card = makeFlow();
        card.appeared();
        card.primary();
        card.useChromeInstead();
        settle();
        ASSERT_EQ(card.youtubeSteps()->browser(), QStringLiteral("chrome"));
        QQmlComponent component(&engine);
        component.setData(playPageScene, QUrl(QStringLiteral("qrc:/play-page-scene.qml")));
        scene.reset(component.createWithInitialProperties(
            {{QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow.get())}}));
        ASSERT_TRUE(scene) << component.errorString().toStdString();
        qobject_cast<QQuickItem*>(scene.get())->setParentItem(window.contentItem());
        window.resize(600, 700);
        window.show();
        settle();
        finish();
    }

    // Every running transition jumps to its end.
    void finish()
    {
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QObject* animation : item->children()) {
                const QString name = animation->objectName();
                if ((name == QStringLiteral("presenceMotion") || name == QStringLiteral("arrive") ||
                     name == QStringLiteral("depart")) &&
                    animation->property("running").toBool()) {
                    QMetaObject::invokeMethod(animation, "complete");
                }
            }
            for (QQuickItem* child : item->childItems()) {
                walk(child);
            }
        };
        walk(window.contentItem());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Where a shown or hidden item's running transition takes its scale
    // from and to; the fades run on real time, so only their ends are read.
    static std::pair<double, double> growth(QQuickItem* presence)
    {
        QObject* grow = presence->findChild<QObject*>(QStringLiteral("presenceGrow"));
        EXPECT_TRUE(grow);
        return grow ? std::pair{grow->property("from").toDouble(), grow->property("to").toDouble()}
                    : std::pair{0.0, 0.0};
    }

    QQuickItem* chromeStepper()
    {
        const auto found = visibleItems(window.contentItem(), QStringLiteral("chromeStepper"));
        return found.size() == 1 ? found.first() : nullptr;
    }

    // The checkmark of each row's indicator, in order.
    QList<QQuickItem*> checks()
    {
        QList<QQuickItem*> found;
        for (QQuickItem* row : visibleItems(chromeStepper(), QStringLiteral("stepRow"))) {
            found << firstItemNamed(row, QStringLiteral("indicatorCheck"));
        }
        return found;
    }

    // The running or last fade of a shown or hidden item: its length in ms.
    static int fadeLength(QQuickItem* presence)
    {
        QObject* fade = presence ? presence->findChild<QObject*>(QStringLiteral("presenceFade")) : nullptr;
        EXPECT_TRUE(fade);
        return fade ? fade->property("duration").toInt() : -1;
    }

    void click(QQuickItem* item)
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
        settle();
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> scene;
};

// Which of the stepper's tints a colour is: the done green, the active blue,
// a neutral white or grey, or nothing at all.
enum class Tint { green, blue, neutral, clear };

Tint tintOf(const QColor& c)
{
    if (c.alpha() == 0) {
        return Tint::clear;
    }
    if (c.green() > c.red() + 40 && c.green() > c.blue()) {
        return Tint::green;
    }
    if (c.blue() > c.red() + 40 && c.blue() > c.green()) {
        return Tint::blue;
    }
    return Tint::neutral;
}

TEST_F(OnboardingMotionView, TheChromiumStepperGrowsItsChecksAndItsReadyLineFromSixtyPercent)
{
    showChromiumSteps();
    ASSERT_TRUE(chromeStepper());
    QQuickItem* ready = firstItemNamed(chromeStepper(), QStringLiteral("stepperReady"));
    QQuickItem* progress = firstItemNamed(chromeStepper(), QStringLiteral("stepperProgress"));
    ASSERT_TRUE(ready && progress);
    EXPECT_FALSE(ready->isVisible());
    EXPECT_EQ(progress->property("text").toString(), QStringLiteral("0 of 2 done"));
    QList<QQuickItem*> before = checks();
    ASSERT_EQ(before.size(), 2);
    EXPECT_FALSE(before[0]->property("shown").toBool());
    EXPECT_FALSE(before[0]->isVisible());

    // The extension connects: the first check grows in from 60 % on the
    // same row (the rows outlive the change), the count moves on.
    bridge.current.hasChromeConnection = true;
    refreshModel();
    ASSERT_EQ(checks(), before);
    EXPECT_TRUE(before[0]->property("shown").toBool());
    EXPECT_EQ(growth(before[0]), std::pair(0.6, 1.0));
    finish();
    EXPECT_DOUBLE_EQ(before[0]->scale(), 1);
    EXPECT_DOUBLE_EQ(before[0]->opacity(), 1);
    EXPECT_FALSE(before[1]->isVisible());
    EXPECT_EQ(progress->property("text").toString(), QStringLiteral("1 of 2 done"));

    // A tab connects: "YouTube is ready" grows in while the count, still
    // reading "1 of 2 done", fades out; at rest only the ready line is left.
    bridge.current.chromeTabReporting = true;
    refreshModel();
    EXPECT_EQ(growth(ready), std::pair(0.6, 1.0));
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->property("text").toString(), QStringLiteral("1 of 2 done"));
    finish();
    EXPECT_TRUE(ready->isVisible());
    EXPECT_DOUBLE_EQ(ready->scale(), 1);
    EXPECT_DOUBLE_EQ(ready->opacity(), 1);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_DOUBLE_EQ(before[1]->opacity(), 1);
}

// Each row's second line ("Connected" or "Done", else the detail) and its
// button come and go with a fade on the reveal spring, 140 ms under reduce
// motion; the outgoing one keeps its text and takes no clicks. At rest the
// indicators, the active row and the connector show the step's state.
TEST_F(OnboardingMotionView, TheChromiumRowsFadeTheirDoneLinesAndButtonsAsTheStepsComplete)
{
    showChromiumSteps();
    const QList<QQuickItem*> rows = visibleItems(chromeStepper(), QStringLiteral("stepRow"));
    ASSERT_EQ(rows.size(), 2);
    const auto part = [&](int row, const char* name) { return firstItemNamed(rows[row], QString::fromLatin1(name)); };
    const auto text = [&](int row, const char* name) {
        QQuickItem* item = part(row, name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    };
    const auto tints = [&](const char* name) {
        QList<Tint> out;
        for (int row = 0; row < 2; ++row) {
            out << tintOf(part(row, name)->property("color").value<QColor>());
        }
        return out;
    };
    QQuickItem* bar = firstItemNamed(chromeStepper(), QStringLiteral("stepConnector"));
    ASSERT_TRUE(bar);
    const auto connector = [&] { return tintOf(bar->property("color").value<QColor>()); };
    const QString detail = QString::fromUtf8(YouTubeStepsPolicy::addExtensionDetail);

    // Nothing seen: the details, no done line, "Get it" on the first row
    // alone, the first row the one to do.
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(part(row, "stepDetail")->isVisible());
        EXPECT_FALSE(part(row, "stepDone")->isVisible());
    }
    EXPECT_TRUE(part(0, "stepButton")->isVisible());
    EXPECT_EQ(text(0, "stepAction-getExtension"), QStringLiteral("Get it"));
    EXPECT_FALSE(part(1, "stepButton")->isVisible());
    EXPECT_EQ(text(0, "stepDetailText"), detail);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tints("indicatorFill") == QList{Tint::blue, Tint::neutral}; }, 5000));
    EXPECT_EQ(tints("stepBackground"), (QList{Tint::neutral, Tint::clear}));
    EXPECT_EQ(connector(), Tint::neutral);

    // The extension connects: "Connected" comes over the detail, which goes
    // still reading the same, and "Open YouTube" comes on the second row.
    bridge.current.hasChromeConnection = true;
    refreshModel();
    EXPECT_FALSE(part(0, "stepDetail")->property("shown").toBool());
    EXPECT_FALSE(part(0, "stepDetail")->isEnabled());
    EXPECT_EQ(text(0, "stepDetailText"), detail);
    EXPECT_TRUE(part(0, "stepDone")->property("shown").toBool());
    EXPECT_EQ(text(0, "stepDoneText"), QStringLiteral("Connected"));
    EXPECT_FALSE(part(0, "stepButton")->property("shown").toBool());
    EXPECT_TRUE(part(1, "stepButton")->property("shown").toBool());
    for (const auto& [row, name] :
         {std::pair{0, "stepDetail"}, {0, "stepDone"}, {0, "stepButton"}, {1, "stepButton"}}) {
        EXPECT_EQ(fadeLength(part(row, name)), Motion::shared().revealDuration()) << row << name;
    }
    finish();
    EXPECT_FALSE(part(0, "stepDetail")->isVisible());
    EXPECT_FALSE(part(0, "stepButton")->isVisible());
    EXPECT_TRUE(part(0, "stepDone")->isVisible());
    EXPECT_TRUE(part(1, "stepDetail")->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tints("indicatorFill") == QList{Tint::green, Tint::blue}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return connector() == Tint::green; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tints("stepBackground") == QList{Tint::clear, Tint::neutral}; }, 5000));
    click(part(1, "stepAction-openYouTube"));
    EXPECT_EQ(chromeOpened, QStringList{QStringLiteral("https://www.youtube.com/")});

    // A tab connects under reduce motion: the button goes on a short fade,
    // keeping its title and taking no clicks on the way; "Done" comes.
    Motion::shared().setReduceMotion(true);
    bridge.current.chromeTabReporting = true;
    refreshModel();
    QQuickItem* button = part(1, "stepAction-openYouTube");
    ASSERT_TRUE(button);
    EXPECT_FALSE(part(1, "stepButton")->property("shown").toBool());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Open YouTube"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(text(1, "stepDoneText"), QStringLiteral("Done"));
    for (const char* name : {"stepButton", "stepDone", "stepDetail"}) {
        EXPECT_EQ(fadeLength(part(1, name)), 140) << name;
    }
    EXPECT_EQ(growth(part(1, "indicatorCheck")), std::pair(1.0, 1.0));
    finish();
    EXPECT_FALSE(part(1, "stepButton")->isVisible());
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(part(row, "stepDone")->isVisible());
        EXPECT_FALSE(part(row, "stepDetail")->isVisible());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return tints("indicatorFill") == QList{Tint::green, Tint::green}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tints("stepBackground") == QList{Tint::clear, Tint::clear}; }, 5000));
    EXPECT_EQ(connector(), Tint::green);
}

TEST_F(OnboardingMotionView, UnderReduceMotionTheChromiumStepperOnlyFades)
{
    Motion::shared().setReduceMotion(true);
    showChromiumSteps();
    ASSERT_TRUE(chromeStepper());
    bridge.current.chromeTabReporting = true;
    refreshModel();
    QQuickItem* ready = firstItemNamed(chromeStepper(), QStringLiteral("stepperReady"));
    ASSERT_TRUE(ready);
    EXPECT_EQ(growth(ready), std::pair(1.0, 1.0));
    for (QQuickItem* check : checks()) {
        EXPECT_EQ(growth(check), std::pair(1.0, 1.0));
    }
    finish();
    EXPECT_DOUBLE_EQ(ready->opacity(), 1);
    for (QQuickItem* check : checks()) {
        EXPECT_DOUBLE_EQ(check->opacity(), 1);
    }
}

TEST_F(OnboardingMotionView, TheMockPlayersPlaceholderCrossFadesIntoTheSongsTitle)
{
    showChromiumSteps();
    QQuickItem* player = qobject_cast<QQuickItem*>(scene.get());
    QQuickItem* live = firstItemNamed(player, QStringLiteral("mockLiveText"));
    QQuickItem* bars = firstItemNamed(player, QStringLiteral("mockPlaceholder"));
    ASSERT_TRUE(live && bars);
    EXPECT_FALSE(live->isVisible());
    EXPECT_DOUBLE_EQ(bars->opacity(), 1);

    publish(QStringLiteral("A Song With A Title Far Too Long For The Little Player"), QStringLiteral("playing"));
    ASSERT_TRUE(flow->stage()->live());
    // The two cross: the song's text coming, the bars going, without a
    // change of size.
    EXPECT_TRUE(live->property("shown").toBool());
    EXPECT_FALSE(bars->property("shown").toBool());
    EXPECT_EQ(growth(live), std::pair(1.0, 1.0));
    finish();
    EXPECT_DOUBLE_EQ(live->opacity(), 1);
    EXPECT_FALSE(bars->isVisible());
    QQuickItem* title = firstItemNamed(live, QStringLiteral("mockLiveTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->property("truncated").toBool()) << "a long title is cut to one line";

    // The song goes (another pick): the bars come back.
    flow->pickSource(QStringLiteral("music"));
    settle();
    finish();
    EXPECT_FALSE(live->isVisible());
    EXPECT_DOUBLE_EQ(bars->opacity(), 1);
}

} // namespace
} // namespace larkspin::test
