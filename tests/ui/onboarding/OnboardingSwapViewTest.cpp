// The YouTube setup blocks replacing each other (OnboardingSwap over the
// flow's ChromeOfferMotion transitions), offscreen: where each transition
// starts, and, with its animations brought to their ends at once, that it
// ends with the new view alone at rest; the reduced fades.
#include "tests/ui/onboarding/OnboardingFlowFixture.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"

#include <QAnimationDriver>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace larkspin::test {
namespace {

// The scene aliases the swap's key to its root, so a test changes views by setting one property.
// The three views have different implicit heights, 40, 60 and 80, so the swap's own implicit
// height tells which view it measures itself by.
const char* const swapScene = R"(
import QtQuick
import Larkspin
Item {
    required property var flow
    property alias key: swap.key
    width: 400
    height: 300
    OnboardingSwap {
        id: swap
        objectName: "swap"
        width: 400
        flow: parent.flow
        key: "choice"
        views: ({ "choice": choice, "safari": safari, "chrome": chrome })
        motions: ({ "choice": "choiceArrives", "safari": "safariLeaves", "chrome": "steps" })
    }
    Component { id: choice; Rectangle { objectName: "choiceView"; implicitHeight: 40 } }
    Component { id: safari; Rectangle { objectName: "safariView"; implicitHeight: 60 } }
    Component { id: chrome; Rectangle { objectName: "chromeView"; implicitHeight: 80 } }
}
)";

// Animations that never advance on their own: a transition's first frame
// stays its first frame however late the test gets to look at it, and
// `finish()` brings it to its end.
class FrozenAnimationDriver : public QAnimationDriver {
public:
    qint64 elapsed() const override { return 0; }
};

// The scene holds a plain pointer to the base fixture's flow and its animations run on the frozen
// driver, so set-up brings both in before the scene and TearDown drops the scene before either
// goes.
class OnboardingSwapView : public OnboardingFlowFixture {
protected:
    void SetUp() override
    {
        OnboardingFlowFixture::SetUp();
        // Installed before the scene is built, so that its transitions never run on a driver that
        // advances with real time.
        frozen.install();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        makeFlow();
        QQmlComponent component(&engine);
        component.setData(swapScene, QUrl(QStringLiteral("qrc:/swap-scene.qml")));
        // The scene's flow is a required property, so it has to be given at creation; setting it
        // afterwards would be too late and creation would fail.
        scene.reset(component.createWithInitialProperties(
            {{QStringLiteral("flow"), QVariant::fromValue<QObject*>(flow.get())}}));
        ASSERT_TRUE(scene) << component.errorString().toStdString();
        // The scene's root is a plain Item, which is drawn only under a window's content item.
        // This sets the visual parent alone; the unique_ptr still owns the scene.
        qobject_cast<QQuickItem*>(scene.get())->setParentItem(window.contentItem());
        window.resize(400, 300);
        window.show();
    }

    void TearDown() override
    {
        scene.reset();
        // The setting is shared by the whole process, so it is put back here, where it is reached
        // even after a failed assertion ends a test early.
        Motion::shared().setReduceMotion(false);
        frozen.uninstall();
        OnboardingFlowFixture::TearDown();
    }

    // The layers under the swap: the arriving one last.
    QList<QQuickItem*> layers()
    {
        QList<QQuickItem*> found;
        auto* swap = scene->findChild<QQuickItem*>(QStringLiteral("swap"));
        for (QQuickItem* child : swap->childItems()) {
            if (child->objectName() == QStringLiteral("swapLayer")) {
                found << child;
            }
        }
        return found;
    }

    // Returns the name of the first descendant ending in "View", or an empty string when the layer
    // holds none, which then fails the comparison in the test.
    QString shownView(QQuickItem* layer)
    {
        const auto children = layer->findChildren<QQuickItem*>();
        for (QQuickItem* child : children) {
            if (child->objectName().endsWith(QStringLiteral("View"))) {
                return child->objectName();
            }
        }
        return {};
    }

    void swapTo(const char* key)
    {
        scene->setProperty("key", QString::fromLatin1(key));
        // Lets work posted by the key change run before the test looks. The frozen driver keeps a
        // started transition on its first frame meanwhile.
        QCoreApplication::processEvents();
    }

    // Every running transition jumps to its end.
    void finish()
    {
        for (QQuickItem* layer : layers()) {
            for (QObject* animation : layer->findChildren<QObject*>()) {
                const QString name = animation->objectName();
                if ((name == QStringLiteral("arrive") || name == QStringLiteral("depart")) &&
                    animation->property("running").toBool()) {
                    QMetaObject::invokeMethod(animation, "complete");
                }
            }
        }
        // Outside a running event loop, processEvents() leaves deleteLater() requests pending.
        // Without this line a departed layer waiting for deletion would still be found by
        // layers().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    double shift(QQuickItem* layer) { return layer->property("shift").toDouble(); }

    FrozenAnimationDriver frozen;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> scene;
};

TEST_F(OnboardingSwapView, EachTransitionStartsFromItsOwnInsertionAndEndsWithTheNewViewAloneAtRest)
{
    // The first view is simply there.
    ASSERT_EQ(layers().size(), 1);
    EXPECT_EQ(layers()[0]->opacity(), 1.0);
    EXPECT_EQ(shownView(layers()[0]), QStringLiteral("choiceView"));

    struct Case {
        const char* key;
        const char* view;
        double scale;
        double shift;
    };
    // Arriving Safari steps fade in; the choice grows from 97 % at the top
    // edge; a browser's steps rise from 6 points below.
    const Case cases[] = {{"safari", "safariView", 1.0, 0}, {"choice", "choiceView", 0.97, 0},
                          {"chrome", "chromeView", 1.0, 6}};
    // The scene begins on "choice", so the order matters: each key differs from the one before it,
    // and every pass is a real swap with two layers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        swapTo(c.key);
        QList<QQuickItem*> now = layers();
        ASSERT_EQ(now.size(), 2);
        QQuickItem* arriving = now.last();
        QQuickItem* leaving = now.first();
        EXPECT_EQ(shownView(arriving), QString::fromLatin1(c.view));
        EXPECT_TRUE(leaving->property("leaving").toBool());
        EXPECT_FALSE(leaving->isEnabled()) << "a leaving view takes no clicks";
        EXPECT_DOUBLE_EQ(arriving->opacity(), 0);
        EXPECT_DOUBLE_EQ(arriving->scale(), c.scale);
        EXPECT_DOUBLE_EQ(shift(arriving), c.shift);
        // Scaling about the top keeps the upper edge in place: at 0.97 an item 40 high is drawn
        // 38.8 high, and the gap opens at the bottom.
        EXPECT_EQ(arriving->transformOrigin(), QQuickItem::Top);

        finish();
        // The layers are read again because finish() may have deleted the leaving one; its old
        // pointer must not be used from here on.
        now = layers();
        ASSERT_EQ(now.size(), 1);
        EXPECT_EQ(now[0], arriving);
        EXPECT_DOUBLE_EQ(arriving->opacity(), 1);
        EXPECT_DOUBLE_EQ(arriving->scale(), 1);
        EXPECT_DOUBLE_EQ(shift(arriving), 0);
    }
    auto* swap = scene->findChild<QQuickItem*>(QStringLiteral("swap"));
    // The last case leaves the Chrome view showing, whose implicit height is 80.
    EXPECT_EQ(swap->implicitHeight(), 80);
}

TEST_F(OnboardingSwapView, ReduceMotionOnlyCrossFades)
{
    // Switched on after the scene was built, so the swap has to follow the setting as it changes
    // and not only read it at creation.
    Motion::shared().setReduceMotion(true);
    for (const char* key : {"safari", "chrome", "choice"}) {
        SCOPED_TRACE(key);
        swapTo(key);
        QList<QQuickItem*> now = layers();
        ASSERT_EQ(now.size(), 2);
        QQuickItem* arriving = now.last();
        // With full motion the choice would start at scale 0.97 and the Chrome steps 6 points
        // lower; here only the opacity may differ from the resting look.
        EXPECT_DOUBLE_EQ(arriving->scale(), 1);
        EXPECT_DOUBLE_EQ(shift(arriving), 0);
        EXPECT_DOUBLE_EQ(arriving->opacity(), 0);
        finish();
        EXPECT_DOUBLE_EQ(arriving->opacity(), 1);
        EXPECT_EQ(layers().size(), 1);
    }
}

} // namespace
} // namespace larkspin::test
