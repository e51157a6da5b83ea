/*
 * Checks the wording and the setup steps of the Chrome interface policy with tables of inputs and
 * expected results, calling its functions directly without a browser or bridge.
 */
#include "bridge/ChromeUIPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using ChromeUIPolicy::ChromeSetupStep;

// A connection outranks whether the extension was seen: the Chrome row is connected but not seen
// and still gets the controlling text. Seen only decides between opening YouTube and adding the
// extension. An empty browser name is inserted as it is, leaving a trailing space.
TEST(ChromeUIPolicy, ConnectionHintFirstMatchWins)
{
    const struct {
        const char* browser;
        bool seen;
        bool connected;
        const char* hint;
    } cases[] = {
        {"Brave", true, true, "Larkspin is controlling your YouTube tab in Brave"},
        {"Chrome", false, true, "Larkspin is controlling your YouTube tab in Chrome"},
        {"Edge", true, false, "Open YouTube in Edge to connect"},
        {"Chromium", false, false, "Add Larkspin Companion to Chromium"},
        {"", false, false, "Add Larkspin Companion to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        const QString hint = ChromeUIPolicy::connectionHint(QString::fromUtf8(c.browser), c.seen, c.connected);
        EXPECT_EQ(hint, QString::fromUtf8(c.hint));
        EXPECT_FALSE(hint.endsWith(QLatin1Char('.')));
    }
}

// Only 0 and 1 map to a step. Their neighbours and both ends of the int range give nullopt, and
// each step must convert back to the number it came from.
TEST(ChromeUIPolicy, SetupStepsAndTheirRawValues)
{
    const struct {
        int raw;
        std::optional<ChromeSetupStep> step;
    } cases[] = {
        {0, ChromeSetupStep::addExtension}, {1, ChromeSetupStep::openYouTube}, {2, std::nullopt},
        {-1, std::nullopt},                 {INT_MAX, std::nullopt},           {INT_MIN, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(ChromeUIPolicy::setupStepFromRawValue(c.raw), c.step);
        if (c.step) {
            EXPECT_EQ(int(*c.step), c.raw);
        }
    }
    EXPECT_EQ(ChromeUIPolicy::setupQuestion(), QStringLiteral("Where do you play YouTube?"));
}

} // namespace
} // namespace larkspin
