/*
 * Drives the crash prompt through a real QML window with key presses and mouse clicks, while a
 * manual clock and a fake client replace waiting and sending. crashReported() brings the window
 * up, the item helpers find controls by name, and the tests then compare the recorded feedback and
 * log lines. After an answer settle() has to run before the window is expected to be gone.
 */
#include "ui/setup/CrashFeedbackPrompt.h"

#include "core/async/ManualClock.h"
#include "tests/support/FakeCrashClient.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/CrashFeedbackNote.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace larkspin {
namespace {

using namespace std::chrono_literals;

// The note after a crash, as the user meets it: 2.5 s after the client
// reports the crash, with "Send Note" live only while there is something
// to send.
class CrashFeedbackPromptView : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // The crash is reported, from the client's own thread, and the delay runs out.
    QQuickWindow* crashReported(const QString& eventId)
    {
        // Joining makes sure the call has returned, and the event pass then delivers what it
        // queued for this thread, so the delay is pending before the clock moves.
        std::thread client([this, eventId] { prompt.scheduleAfterCrash(eventId); });
        client.join();
        QCoreApplication::processEvents();
        // Pins the delay exactly: no window at 2499 ms, one at 2499 + 1 = 2500 ms. The result may
        // be null, so callers assert on it.
        clock.advance(2499ms);
        EXPECT_EQ(prompt.window(), nullptr);
        clock.advance(1ms);
        QQuickWindow* window = prompt.window();
        if (window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        }
        return window;
    }
    // Needs an open window. Gives null when no visible item has the name and also when several do,
    // so an ambiguous name fails instead of picking one.
    QQuickItem* item(const QString& name) const
    {
        const auto found = test::visibleItems(prompt.window()->contentItem(), name);
        return found.size() == 1 ? found[0] : nullptr;
    }
    bool sendEnabled() const { return item(QStringLiteral("crashSendButton"))->isEnabled(); }
    // Keys go to whatever item has the focus in the window, so a test clicks a field first unless
    // it is focused already. Only Latin-1 characters get through.
    void type(const QString& typed)
    {
        for (const QChar c : typed) {
            QTest::keyClick(prompt.window(), c.toLatin1());
        }
        QCoreApplication::processEvents();
    }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target);
        // Grabbing renders a frame, which applies pending layout before the item's centre is
        // worked out. Otherwise the click could land on an old position.
        prompt.window()->grabWindow();
        QTest::mouseClick(prompt.window(), Qt::LeftButton, {},
                          target->mapToScene({target->width() / 2, target->height() / 2}).toPoint());
        QCoreApplication::processEvents();
    }
    // The dialog closes on the turn after its answer.
    void settle()
    {
        QCoreApplication::processEvents();
        // Deferred deletes are sent explicitly, because processEvents() need not deliver them when
        // no event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The prompt is declared last and so destroyed first, while the clock, client, engine and log
    // list it refers to are still alive.
    ManualClock clock;
    test::FakeCrashClient client;
    QQmlEngine engine;
    QStringList lines;
    CrashFeedbackPrompt prompt{{
        .clock = clock,
        .client = client,
        .engine = [this]() -> QQmlEngine& { return engine; },
        .log = [this](const QString& message, const QString& category) {
            lines.append(category + QStringLiteral(": ") + message);
        },
    }};
};

TEST_F(CrashFeedbackPromptView, SpacesKeepSendDisabledAndAnAddressAloneSendsTheNoDescriptionNote)
{
    QQuickWindow* window = crashReported(QStringLiteral("evt-42"));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->width(), 380);
    EXPECT_FALSE(sendEnabled());
    // The note box has the focus.
    type(QStringLiteral("   "));
    EXPECT_EQ(prompt.note()->note(), QStringLiteral("   "));
    EXPECT_FALSE(sendEnabled());

    click(QStringLiteral("crashEmailField"));
    type(QStringLiteral("me@example.org"));
    EXPECT_EQ(prompt.note()->email(), QStringLiteral("me@example.org"));
    EXPECT_TRUE(sendEnabled());
    click(QStringLiteral("crashSendButton"));
    settle();
    ASSERT_EQ(client.feedback.size(), 1);
    // The note box holds three spaces, which count as empty, so the fixed text takes their place.
    EXPECT_EQ(client.feedback[0].message, QStringLiteral("(no description given)"));
    EXPECT_EQ(client.feedback[0].email, QStringLiteral("me@example.org"));
    EXPECT_EQ(client.feedback[0].eventId, QStringLiteral("evt-42"));
    EXPECT_EQ(prompt.window(), nullptr);
    EXPECT_EQ(lines, QStringList{QStringLiteral("crash: crash feedback sent for event evt-42")});
}

TEST_F(CrashFeedbackPromptView, EscapeAndClosingTheWindowAreNotNow)
{
    QQuickWindow* window = crashReported(QStringLiteral("evt-1"));
    ASSERT_TRUE(window);
    type(QStringLiteral("It froze"));
    // Send is live at this point, so the empty feedback list below shows that Escape discards even
    // a note that could have been sent.
    EXPECT_TRUE(sendEnabled());
    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(prompt.window(), nullptr);
    EXPECT_TRUE(client.feedback.isEmpty());

    // The same prompt object serves all three crashes, so each dismissal must leave it able to
    // open again.
    window = crashReported(QStringLiteral("evt-2"));
    ASSERT_TRUE(window);
    window->close();
    settle();
    EXPECT_EQ(prompt.window(), nullptr);

    window = crashReported(QStringLiteral("evt-3"));
    ASSERT_TRUE(window);
    click(QStringLiteral("crashNotNowButton"));
    settle();
    EXPECT_EQ(prompt.window(), nullptr);
    EXPECT_TRUE(client.feedback.isEmpty());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("crash: crash feedback skipped"),
                                  QStringLiteral("crash: crash feedback skipped"),
                                  QStringLiteral("crash: crash feedback skipped")}));
}

} // namespace
} // namespace larkspin
