#include "platform/linux/XcbScreenWindows.h"

#include <gtest/gtest.h>

using namespace larkspin;

namespace {

// Off X11 (here no window system at all) no other window can be listed.
TEST(XcbScreenWindows, offX11TheDesktopsListAnswersNone)
{
    const std::unique_ptr<ScreenWindows> windows = makeDesktopScreenWindows();

    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(dynamic_cast<XcbScreenWindows*>(windows.get()), nullptr);
    EXPECT_EQ(windows->list(), std::nullopt);
}

} // namespace
