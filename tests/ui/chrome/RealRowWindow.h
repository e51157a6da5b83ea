#pragma once

// The floating row's real window for a controller under test: made with the
// test's engine, kept in `made` for the test to look at, a QML error a test
// failure.

#include "ui/chrome/FloatingControlsWindowController.h"
#include "ui/chrome/QuickFloatingRowWindow.h"

#include <gtest/gtest.h>

namespace larkspin::test {

inline auto realRowWindow(QQmlEngine& engine, QuickFloatingRowWindow*& made)
{
    return [&engine, &made](FloatingControlsWindowController& controller) {
        auto window = std::make_unique<QuickFloatingRowWindow>(
            engine, controller, [](const QString& message, const QString&) { ADD_FAILURE() << message.toStdString(); });
        made = window.get();
        return std::unique_ptr<FloatingRowWindow>(std::move(window));
    };
}

} // namespace larkspin::test
