/*
 * Checks that a signal emitted on a worker thread is delivered on its receiver's thread, and that
 * a list of power-source descriptions comes down to one yes-or-no battery answer. The first test
 * controls delivery by joining the worker before it runs the main thread's events; the second
 * passes hand-built maps to the function.
 */
#include "core/AppNotifications.h"
#include "core/PowerState.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(AppNotificationsTest, PostedOnAnotherThreadIsHandledOnTheMainThread)
{
    AppNotifications hub; // made on the main thread
    QObject observer; // lives on the main thread
    QThread* handledOn = nullptr;
    int tabClosed = 0;
    // The observer is the context object, so Qt's automatic connection compares its thread with
    // the emitting one at emit time and queues the call when they differ.
    QObject::connect(&hub, &AppNotifications::chromeTabClosed, &observer, [&] {
        handledOn = QThread::currentThread();
        ++tabClosed;
    });
    // Shares the counter, so a final count of 1 also shows that emitting one signal does not raise
    // the other.
    QObject::connect(&hub, &AppNotifications::resetYouTubeIntegration, &observer, [&] { ++tabClosed; });

    QThread* poster = QThread::create([&hub] { emit hub.chromeTabClosed(); });
    poster->start();
    // After the join the emit has surely happened, so the zero below means queued and not merely
    // late.
    poster->wait();
    delete poster;
    EXPECT_EQ(tabClosed, 0); // queued until the main thread runs its events
    QCoreApplication::processEvents();
    EXPECT_EQ(tabClosed, 1);
    EXPECT_EQ(handledOn, QThread::currentThread());
}

TEST(PowerStateTest, BatteryWhenAnyDescribableSourceSaysSo)
{
    const QVariantMap ac{{"Power Source State", "AC Power"}};
    const QVariantMap battery{{"Power Source State", "Battery Power"}};
    const QVariantMap offline{{"Power Source State", "Off Line"}};
    const QVariantMap notText{{"Power Source State", 1}};
    const QVariantMap noState{{"Name", "BAT0"}};
    struct Case {
        const char* name;
        std::optional<QVariantList> sources;
        bool onBattery;
    };
    const Case cases[] = {
        {"no power-source information", std::nullopt, false},
        {"no sources", QVariantList{}, false},
        {"mains only", QVariantList{ac}, false},
        {"battery after mains", QVariantList{ac, battery}, true},
        {"battery before mains", QVariantList{battery, ac}, true},
        {"other texts and non-texts skipped", QVariantList{offline, notText, noState}, false},
        {"a description that is not a map is skipped", QVariantList{QString("Battery Power"), battery}, true},
        {"a non-map alone", QVariantList{QVariant(QVariantList{battery})}, false},
        {"letter case counts", QVariantList{QVariantMap{{"Power Source State", "battery power"}}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PowerState::isOnBattery(c.sources), c.onBattery) << c.name;
    }
}

} // namespace
} // namespace larkspin
