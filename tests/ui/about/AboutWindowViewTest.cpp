/*
 * Drives the real about window: a test changes the fixture's values if it needs to, calls shown(),
 * finds items by name and clicks them, then looks at the model, the recorded addresses or the
 * notes. Two kinds of time are at work. The model's timers run on the manual clock and move when a
 * test advances it, while exposing the window and its QML animations take real time. The
 * controller is built on first use, so changes to values have to come before shown().
 */
#include "core/async/ManualClock.h"
#include "tests/support/ItemNamed.h"
#include "tests/support/RealTimeWait.h"
#include "tests/support/RecordingOpener.h"
#include "tests/support/ViewPictures.h"
#include "tests/support/VisibleTexts.h"
#include "ui/about/AboutModel.h"
#include "ui/about/AboutWindowController.h"
#include "ui/chrome/ChromeTypes.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Links the QML module's static plugin into the test; it stands outside the namespaces because the
// macro refers to a global symbol.
Q_IMPORT_QML_PLUGIN(LarkspinPlugin)

namespace larkspin {
namespace {

using namespace std::chrono_literals;

class AboutWindowView : public ::testing::Test {
protected:
    // The types have to be registered before the engine loads QML that uses them.
    AboutWindowView() { registerChromeTypes(); }

    AboutWindowController& controller()
    {
        if (!controller_) {
            controller_ = std::make_unique<AboutWindowController>(AboutWindowController::Services{
                .engine = [this]() -> QQmlEngine& {
                    // Made when the controller first asks for it, then shared by the windows it
                    // opens later.
                    if (!engine_) {
                        engine_ = std::make_unique<QQmlEngine>();
                        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
                    }
                    return *engine_;
                },
                .opener = opener,
                .clock = clock,
                .reduceMotion = [this] { return reduceMotion; },
                .values = values,
                .log = [this](const QString& message, const QString&) { logs.append(message); },
            });
        }
        return *controller_;
    }

    QQuickWindow& shown()
    {
        controller().show();
        QQuickWindow* window = controller().window();
        // The log lines say why the QML did not load. ASSERT_TRUE cannot be used in a function
        // that returns a value, so a throw ends the test instead.
        EXPECT_TRUE(window) << logs.join(u'\n').toStdString();
        if (!window) {
            throw std::runtime_error("no window");
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return *window;
    }

    template <typename T = QQuickItem>
    T* find(QQuickWindow& window, const char* name)
    {
        QQuickItem* found = test::itemNamed(window.contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        if (!found) {
            throw std::runtime_error(name);
        }
        // An item that exists but is not a T gives null here, without a failure from find()
        // itself.
        return qobject_cast<T*>(found);
    }

    void click(QQuickWindow& window, QQuickItem* item)
    {
        ASSERT_TRUE(item);
        // A mouse event wants window coordinates, so the item's centre is mapped to the scene
        // first.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }

    int notesOnScreen(QQuickWindow& window)
    {
        return find(window, "aboutNotes")->property("count").toInt();
    }

    AboutModel::Values values{
        .displayName = QStringLiteral("Larkspin"),
        .version = QStringLiteral("1.4.2"),
        .build = QStringLiteral("87"),
        .copyright = QStringLiteral("\u00A9 2026 Quillmarsh"),
        .website = QStringLiteral("https://larkspin.example"),
        .supportEmail = QStringLiteral("support@larkspin.example"),
    };
    test::RecordingOpener opener;
    ManualClock clock;
    bool reduceMotion = false;
    QStringList logs;

private:
    // Declared after the opener, clock and values and before the controller: members go in reverse
    // order, so the controller is destroyed while the engine and the services it was given still
    // exist.
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<AboutWindowController> controller_;
};

TEST_F(AboutWindowView, ShowsTheLinesAndReusesItsOneWindow)
{
    QQuickWindow& window = shown();
    EXPECT_EQ(window.width(), 320);
    EXPECT_EQ(window.title(), QStringLiteral("Larkspin"));
    EXPECT_EQ(find(window, "aboutVersion")->property("text").toString(), QStringLiteral("Version 1.4.2 (87)"));
    EXPECT_EQ(find(window, "aboutName")->property("text").toString(), QStringLiteral("Larkspin"));
    EXPECT_EQ(find(window, "aboutCopyright")->property("text").toString(), QStringLiteral("\u00A9 2026 Quillmarsh"));
    EXPECT_GT(window.height(), 200);
    // A dialog of one size, which a tiling desktop floats rather than tiles.
    EXPECT_EQ(window.type(), Qt::Dialog);
    // Equal smallest and largest sizes are what make the window one of fixed size.
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
    EXPECT_TRUE(test::visibleMacWordOffenders(window, window.contentItem()).isEmpty());
    // The rows rise in on the window's own animations.
    QQuickItem* lastRow = find(window, "aboutWebsite")->parentItem()->parentItem()->parentItem();
    // Waits in real time, since advancing the manual clock does not move these animations; the
    // picture is taken once the row is fully shown.
    EXPECT_TRUE(test::waitUntil([&] { return lastRow->opacity() == 1; }, 5000));
    test::savePicture(window, QStringLiteral("about-window.png"));

    // A second request brings the same window forward.
    controller().show();
    EXPECT_EQ(controller().window(), &window);

    // Closed, it is forgotten; the next one starts without the old notes.
    click(window, find(window, "aboutIcon"));
    EXPECT_EQ(controller().model()->notes().rowCount(), 3);
    window.close();
    EXPECT_EQ(controller().window(), nullptr);
    QQuickWindow& again = shown();
    EXPECT_EQ(again.property("model").value<QObject*>(), controller().model());
    EXPECT_EQ(controller().model()->notes().rowCount(), 0);
    // One second is past the 0.95 s after which the three notes would leave, so a timer left from
    // the closed window would come due here.
    clock.advance(1s); // the old window's timers went with it
}

TEST_F(AboutWindowView, LinksOpenTheirAddressesThroughTheDesktop)
{
    QQuickWindow& window = shown();
    click(window, find(window, "aboutWebsite"));
    click(window, find(window, "aboutSupport"));
    click(window, find(window, "aboutContact"));
    // Stops on a wrong count, as the next lines index the list.
    ASSERT_EQ(opener.opened.size(), 3);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://larkspin.example")));
    EXPECT_EQ(opener.opened[1], QUrl(QStringLiteral("https://larkspin.example/support")));
    EXPECT_EQ(opener.opened[2].toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:support@larkspin.example?subject=Larkspin%201.4.2%20(87)"));
}

TEST_F(AboutWindowView, AnUnusableAddressOpensNothing)
{
    // A blank website disables the support page as well, since its address is built from the
    // website.
    values.website = QStringLiteral("  ");
    values.supportEmail = QStringLiteral("support");
    QQuickWindow& window = shown();
    click(window, find(window, "aboutWebsite"));
    click(window, find(window, "aboutSupport"));
    click(window, find(window, "aboutContact"));
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(AboutWindowView, EachClickReleasesThreeNotesThatLeaveAfterTheirOwnTime)
{
    QQuickWindow& window = shown();
    AboutModel& model = *controller().model();
    click(window, find(window, "aboutIcon"));
    EXPECT_TRUE(model.iconPressed());
    EXPECT_EQ(notesOnScreen(window), 3);
    clock.advance(AboutModel::kPressRelease);
    EXPECT_FALSE(model.iconPressed());

    // Brings the time since the first click to exactly 500 ms, whatever the release time is, as
    // long as it is shorter than that.
    clock.advance(500ms - AboutModel::kPressRelease);
    click(window, find(window, "aboutIcon"));
    EXPECT_EQ(notesOnScreen(window), 6);
    // 500 + 449 = 949 ms after the first click: one millisecond before its trio leaves.
    clock.advance(450ms - 1ms);
    EXPECT_EQ(notesOnScreen(window), 6);
    clock.advance(1ms);
    EXPECT_EQ(notesOnScreen(window), 3) << "the first trio leaves 0.95 s after its click";
    // 1450 ms after the first click, which is 950 ms after the second.
    clock.advance(500ms);
    EXPECT_EQ(notesOnScreen(window), 0);
}

TEST_F(AboutWindowView, ReduceMotionSinksTheIconButReleasesNoNotes)
{
    reduceMotion = true;
    QQuickWindow& window = shown();
    AboutModel& model = *controller().model();
    click(window, find(window, "aboutIcon"));
    EXPECT_TRUE(model.iconPressed());
    EXPECT_EQ(notesOnScreen(window), 0);
    clock.advance(AboutModel::kPressRelease);
    EXPECT_FALSE(model.iconPressed());
    // With the icon released nothing is left waiting, so no note timers were started unseen.
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
} // namespace larkspin
