/*
 * Keeps login-item state in memory and counts the calls made to it, so tests can check both the
 * outcome and how often it was asked for.
 */
#pragma once

#include "platform/LoginItem.h"

namespace larkspin::test {

// A login item that remembers its calls and can be told to fail.
class FakeLoginItem final : public LoginItem {
public:
    bool enabled = false;
    bool failCalls = false;
    int enableCalls = 0;
    int disableCalls = 0;
    int statusReads = 0;

    bool isEnabled() const override
    {
        // The interface makes this method const, hence the cast; do not declare the fake itself
        // const.
        ++const_cast<FakeLoginItem*>(this)->statusReads;
        return enabled;
    }
    Result<void> enable() override
    {
        ++enableCalls;
        // A failing call is still counted, but enabled keeps its old value.
        if (failCalls) {
            return fail(QStringLiteral("login_item_failed"), QStringLiteral("no session"));
        }
        enabled = true;
        return {};
    }
    Result<void> disable() override
    {
        ++disableCalls;
        if (failCalls) {
            return fail(QStringLiteral("login_item_failed"), QStringLiteral("no session"));
        }
        enabled = false;
        return {};
    }
    int calls() const { return enableCalls + disableCalls; }
};

} // namespace larkspin::test
