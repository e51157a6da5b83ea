/*
 * Pins the object paths of portal requests and sessions: the caller's bus name loses its colon and
 * turns dots into underscores, :1.42 becoming 1_42, then the token follows.
 */
#include "platform/linux/PortalHandlePolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(PortalHandlePolicy, RequestsAndSessionsAreNamedForTheCallerAndTheirToken)
{
    EXPECT_EQ(PortalHandlePolicy::requestPath(QStringLiteral(":1.42"), QStringLiteral("larkspin1")),
              QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/larkspin1"));
    EXPECT_EQ(PortalHandlePolicy::sessionPath(QStringLiteral(":1.42"), QStringLiteral("larkspin_session1")),
              QStringLiteral("/org/freedesktop/portal/desktop/session/1_42/larkspin_session1"));
}

} // namespace
} // namespace larkspin
