#pragma once

#include "tests/support/PrivateSessionBus.h"

#include <gtest/gtest.h>

namespace larkspin::test {

// A test suite whose tests share one private session bus, started before the
// first test and stopped after the last.
class SessionBusSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bus_ = new PrivateSessionBus;
        const QString error = bus_->start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete bus_;
        bus_ = nullptr;
    }

    static inline PrivateSessionBus* bus_ = nullptr;
};

} // namespace larkspin::test
