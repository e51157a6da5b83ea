#include "platform/linux/FreedesktopScreenSaver.h"

#include "tests/platform/StandInBusObject.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::spinUntil;

// A screen saver at one of the two paths desktops serve it at.
class FreedesktopScreenSaverIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString failed = bus.start();
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    // The object is served before the name is claimed, so a listener that asks as soon as the name
    // appears finds GetActive ready.
    void serveAt(const char* path, const QVariant& active)
    {
        saver = std::make_unique<test::StandInBusObject>(*bus.service, QString::fromLatin1(path),
                                                         QString::fromLatin1(FreedesktopScreenSaver::interface));
        saver->methods[u"GetActive"_qs] = [active](const QDBusMessage& call) { return call.createReply(active); };
        ASSERT_TRUE(saver->serve());
        ASSERT_TRUE(bus.service->registerService(QString::fromLatin1(FreedesktopScreenSaver::service)));
    }

    void listen()
    {
        screenSaver = std::make_unique<FreedesktopScreenSaver>(*bus.app);
        QObject::connect(screenSaver.get(), &ScreenSaverState::activeChanged,
                         [this](bool active) { announced << active; });
    }

    bool activeChanged(bool active, QDBusConnection* from = nullptr)
    {
        return saver->emitSignal(u"ActiveChanged"_qs, {active}, from);
    }

    // Declared before saver and screenSaver, so it is destroyed after them; both are built on its
    // connections.
    test::StandInBus bus{QStringLiteral("screensaver-test")};
    std::unique_ptr<test::StandInBusObject> saver;
    std::unique_ptr<FreedesktopScreenSaver> screenSaver;
    QList<bool> announced;
};

TEST_F(FreedesktopScreenSaverIntegrationTest, FollowsTheScreenSaverAtEitherPathAndOnlyIt)
{
    for (const char* path : FreedesktopScreenSaver::paths) {
        SCOPED_TRACE(path);
        announced.clear();
        serveAt(path, true);
        listen();
        ASSERT_TRUE(spinUntil([&] { return screenSaver->isActive(); }));
        // The signal is sent again on each try until the listener has followed it. Repeats add
        // nothing to announced, which holds changes only.
        ASSERT_TRUE(spinUntil([&] { return activeChanged(false) && !screenSaver->isActive(); }));

        // Another sender's word does not count.
        ASSERT_TRUE(activeChanged(true, bus.impostor.get()));
        // Had the impostor's true counted, this false would be a change too, and announced would
        // hold an extra true and false.
        ASSERT_TRUE(activeChanged(false));
        ASSERT_TRUE(activeChanged(true));
        ASSERT_TRUE(spinUntil([&] { return screenSaver->isActive(); }));
        // Gone from the bus, it no longer blanks anything.
        ASSERT_TRUE(bus.service->unregisterService(QString::fromLatin1(FreedesktopScreenSaver::service)));
        ASSERT_TRUE(spinUntil([&] { return !screenSaver->isActive(); }));
        // In order: the GetActive answer, the two changes signalled by the service, and its
        // departure.
        EXPECT_EQ(announced, (QList<bool>{true, false, true, false}));
        screenSaver.reset();
        saver.reset();
    }
}

TEST_F(FreedesktopScreenSaverIntegrationTest, InactiveWithoutTheServiceOrABooleanFromIt)
{
    listen();
    EXPECT_FALSE(screenSaver->isActive());
    // A connection name that was never connected gives an unconnected QDBusConnection, which the
    // listener must accept.
    FreedesktopScreenSaver offline(QDBusConnection(QStringLiteral("screensaver-test-never-connected")));
    EXPECT_FALSE(offline.isActive());

    // Arriving later, it is asked; a strange answer or signal is no answer.
    serveAt(FreedesktopScreenSaver::paths[0], u"yes"_qs);
    // Waits until the question has been asked, so the string answer is really put to the test.
    ASSERT_TRUE(spinUntil([&] { return saver->calls[u"GetActive"_qs] == 1; }));
    ASSERT_TRUE(saver->emitSignal(u"ActiveChanged"_qs, {u"true"_qs}));
    ASSERT_TRUE(activeChanged(false));
    ASSERT_TRUE(spinUntil([&] { return activeChanged(true) && screenSaver->isActive(); }));
    // The text "true" was ignored and the false that followed changed nothing, so the last signal
    // is the only one announced.
    EXPECT_EQ(announced, QList<bool>{true});
}

} // namespace
} // namespace larkspin
