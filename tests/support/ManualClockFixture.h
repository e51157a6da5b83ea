#pragma once

#include "core/async/ManualClock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace larkspin::test {

// A test whose time stands still until it moves it. advance() also lets the
// Qt events queued by the code under test run, for code that hops through the
// event loop between its timers.
class ManualClockTest : public ::testing::Test {
protected:
    void advance(Clock::Duration d)
    {
        QCoreApplication::processEvents();
        clock.advance(d);
        QCoreApplication::processEvents();
    }

    ManualClock clock;
};

} // namespace larkspin::test
