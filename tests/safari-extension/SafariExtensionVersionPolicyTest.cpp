/*
 * Checks how two loosely typed version values become one display text, and that the extension
 * reports the version and build number it was built with.
 */
#include "safari-extension/SafariExtensionHandler.h"
#include "safari-extension/SafariExtensionVersionPolicy.h"

#include <gtest/gtest.h>

using namespace larkspin;

TEST(SafariExtensionVersion, ShortVersionAndBuildTrimmedAndTextOnly)
{
    struct Case {
        QVariant shortVersion;
        QVariant build;
        const char* text;
    };
    // Both parts are trimmed before they are judged empty, so "  " with " 212" gives plain "212".
    // Brackets appear only when both parts have text.
    const Case cases[] = {
        {QStringLiteral(" 1.4\n"), QStringLiteral("\t212 "), "1.4 (212)"},
        {QStringLiteral(""), QStringLiteral("212"), "212"},
        {QStringLiteral("  "), QStringLiteral(" 212"), "212"},
        {QStringLiteral("1.4"), QVariant(), "1.4"},
        // A number where a text belongs counts as empty.
        {QStringLiteral("1.4"), QVariant(212), "1.4"},
        {QVariant(1.4), QStringLiteral("212"), "212"},
        {QVariant(), QVariant(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SafariExtensionVersionPolicy::versionText(c.shortVersion, c.build), QString::fromUtf8(c.text))
            << c.text;
    }
}

TEST(SafariExtensionVersion, TheExtensionsOwnIsTheBuildsVersionAndNumber)
{
    // The expected text is joined at compile time, so the build must define both macros as string
    // literals.
    EXPECT_EQ(SafariExtensionHandler::extensionVersionString(),
              QStringLiteral(LARKSPIN_EXPECTED_VERSION " (" LARKSPIN_EXPECTED_BUILD_NUMBER ")"));
}
