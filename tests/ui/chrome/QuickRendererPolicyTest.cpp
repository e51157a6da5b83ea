/*
 * Runs choose over a table of session facts and compares the renderer it returns. The rows also
 * fix an order of precedence: a non-blank Qt Quick backend or graphics API comes before Mesa's
 * switch and before missing direct rendering. On the offscreen and eglfs rows Qt keeps its default
 * even when the other facts point to software.
 */
#include "ui/chrome/QuickRendererPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;
using namespace larkspin::QuickRendererPolicy;

TEST(QuickRendererPolicy, DrawsInSoftwareOnlyWhereOpenGLWouldBeASoftwareRasteriserAndNobodyChose)
{
    struct Case {
        const char* what;
        Facts facts;
        Renderer renderer;
    };
    // Facts is filled in the order quick, rhi, softwareGl, direct, which is not the order of these
    // parameters. Three of them are byte arrays, so two swapped by mistake would still compile.
    const auto facts = [](const char* platform, bool direct, QByteArray softwareGl = {}, QByteArray quick = {},
                          QByteArray rhi = {}) {
        return Facts{QString::fromLatin1(platform), quick, rhi, softwareGl, direct};
    };
    const Case cases[] = {
        {"X11 with a GPU", facts("xcb", true), Renderer::qtDefault},
        {"X11 without direct rendering", facts("xcb", false), Renderer::software},
        {"Wayland with a render node", facts("wayland", true), Renderer::qtDefault},
        {"Wayland without one", facts("wayland", false), Renderer::software},
        {"Mesa told to rasterise in software", facts("xcb", true, "1"), Renderer::software},
        {"Mesa's switch with spaces and upper case", facts("wayland", true, " TRUE "), Renderer::software},
        {"Mesa's switch off", facts("xcb", true, "0"), Renderer::qtDefault},
        {"Mesa's switch spelled false", facts("xcb", true, "false"), Renderer::qtDefault},
        {"the user's Qt Quick backend wins", facts("xcb", false, "1", "opengl"), Renderer::qtDefault},
        {"the user's graphics API wins", facts("wayland", false, {}, {}, "vulkan"), Renderer::qtDefault},
        {"a blank choice is no choice", facts("xcb", false, {}, "  "), Renderer::software},
        {"off screen, Qt decides", facts("offscreen", false), Renderer::qtDefault},
        {"an unknown platform, Qt decides", facts("eglfs", false, "1"), Renderer::qtDefault},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(choose(c.facts), c.renderer) << c.what;
    }
}
