/*
 * Lets a test type chords at a focused window and see what the recording controller does with
 * them. Keys go in as Qt events, an accepted chord lands in the settings store, and the store's
 * change signals make the manager register again with the in-memory registrar. Tests then read the
 * store, `registrar.held` and the controller's state.
 */
#pragma once

#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/settings/SettingsStoreFixture.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "tests/support/RealTimeWait.h"
#include "ui/shortcuts/ShortcutRecordingController.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {

// Counts the key presses that get through to it.
class CountingWindow : public QWindow {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

// The settings store, the hot-key manager over an in-memory registrar (kept
// in step with the store as the application keeps them), a focused window
// that counts the key presses reaching it, and one recording controller.
class RecordingFixture : public SettingsStoreFixture {
protected:
    void SetUp() override
    {
        SettingsStore& store = open();
        settingsStore_ = &store;
        const auto apply = [this] { manager.apply(settings().shortcutOverrides(), settings().disabledShortcuts()); };
        QObject::connect(&store, &SettingsStore::shortcutOverridesChanged, &manager, apply);
        QObject::connect(&store, &SettingsStore::disabledShortcutsChanged, &manager, apply);
        // The signals fire only on later changes, so the first registration is made by hand.
        apply();
        manager.registerHandler([](HotKeyAction) {});
        // The controller takes keys from the window bearing this name; those of other windows pass
        // through.
        window.setObjectName(QString::fromLatin1(ShortcutRecorder::settingsWindowIdentifier));
        window.resize(200, 100);
        window.show();
        window.requestActivate();
        // Focus arrives through the event loop, and losing it ends a recording, so it must be
        // settled before a test starts one.
        ASSERT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == &window; }));
        controller = std::make_unique<ShortcutRecordingController>(manager, clock);
    }
    void TearDown() override
    {
        // The controller works on the manager and the store, so it goes before the store is
        // closed.
        controller.reset();
        close();
    }

    SettingsStore& settings() { return *settingsStore_; }

    SettingsStore* settingsStore_ = nullptr;

    void key(QEvent::Type type, Qt::Key k, Qt::KeyboardModifiers mods = {}, bool repeat = false, QWindow* to = nullptr)
    {
        // Sent directly, so the event has been handled, application event filters included, when
        // the call returns.
        QKeyEvent event(type, k, mods, QString(), repeat);
        QCoreApplication::sendEvent(to ? to : &window, &event);
    }
    void press(Qt::Key k, Qt::KeyboardModifiers mods = {}, bool repeat = false) { key(QEvent::KeyPress, k, mods, repeat); }
    void release(Qt::Key k, Qt::KeyboardModifiers mods = {}) { key(QEvent::KeyRelease, k, mods); }

    void record(HotKeyAction action) { controller->start(action, settings()); }
    QString note(HotKeyAction action) const { return controller->notes().value(action); }

    // Declared before the manager, which is built over it.
    FakeHotKeyRegistrar registrar;
    GlobalHotKeyManager manager{registrar, {}};
    CountingWindow window;
    std::unique_ptr<ShortcutRecordingController> controller;
};

} // namespace larkspin::test
