/*
 * Checks the texts and addresses of the about window as plain functions, without a window. Version
 * and build pass through two forms, the line shown to a reader and the escaped query, and the same
 * pair then goes into the subject of the support mail. Addresses that cannot be used have to come
 * back as no value rather than as a broken link.
 */
#include "ui/about/AboutTextPolicy.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using namespace AboutTextPolicy;

const std::optional<QString> none;

TEST(AboutTextPolicy, VersionLineAndQuery)
{
    struct Case {
        std::optional<QString> version, build;
        const char* line;
        const char* query;
    };
    // Missing and empty values count the same: the line shows a dash for each, while the query
    // leaves the place empty and keeps the space and brackets, "%20()".
    const Case cases[] = {
        {QStringLiteral("1.4.2"), QStringLiteral("87"), "Version 1.4.2 (87)", "1.4.2%20(87)"},
        {none, none, "Version \u2014 (\u2014)", "%20()"},
        {QString(), QString(), "Version \u2014 (\u2014)", "%20()"},
        {QStringLiteral("1.4.2"), none, "Version 1.4.2 (\u2014)", "1.4.2%20()"},
        {QStringLiteral("2.0 beta 3"), QStringLiteral("87"), "Version 2.0 beta 3 (87)", "2.0%20beta%203%20(87)"},
        {QStringLiteral("1#2&3"), QStringLiteral("8?7"), "Version 1#2&3 (8?7)", "1%232%263%20(8%3F7)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(versionLine(c.version, c.build), QString::fromUtf8(c.line));
        EXPECT_EQ(versionQuery(c.version, c.build), QString::fromLatin1(c.query));
    }
}

TEST(AboutTextPolicy, LinkAddresses)
{
    const QString web = QStringLiteral("https://larkspin.example");
    EXPECT_EQ(websiteAddress(web), QUrl(web));
    EXPECT_EQ(supportAddress(web), QUrl(QStringLiteral("https://larkspin.example/support")));
    // A slash at the end of the website is not doubled.
    EXPECT_EQ(supportAddress(web + QStringLiteral("/")), QUrl(QStringLiteral("https://larkspin.example/support")));
    for (const char* bad : {"", "   ", "not an address", "ftp://larkspin.example", "https://", "larkspin.example"}) {
        EXPECT_EQ(websiteAddress(QString::fromLatin1(bad)), std::nullopt) << bad;
        EXPECT_EQ(supportAddress(QString::fromLatin1(bad)), std::nullopt) << bad;
    }

    const QString mail = QStringLiteral("support@larkspin.example");
    struct Case {
        std::optional<QString> version, build;
        const char* address;
    };
    // Without version and build, two escaped spaces remain: one after the name, one before the
    // brackets.
    const Case cases[] = {
        {QStringLiteral("1.4.2"), QStringLiteral("87"),
         "mailto:support@larkspin.example?subject=Larkspin%201.4.2%20(87)"},
        {QStringLiteral("2.0 beta 3"), QStringLiteral("87"),
         "mailto:support@larkspin.example?subject=Larkspin%202.0%20beta%203%20(87)"},
        {QStringLiteral("1#2&3"), QStringLiteral("87"),
         "mailto:support@larkspin.example?subject=Larkspin%201%232%263%20(87)"},
        {none, none, "mailto:support@larkspin.example?subject=Larkspin%20%20()"},
    };
    for (const Case& c : cases) {
        const std::optional<QUrl> url = contactAddress(mail, c.version, c.build);
        // Stops here on no value, as the next lines read through url.
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.address));
        // The subject reads back whole: nothing after it became another field.
        EXPECT_FALSE(url->query().contains(QStringLiteral("&"))) << c.address;
    }
    // "?cc=" would add a field, a comma a second recipient, and "#" would cut the address short.
    for (const char* bad : {"", "support", "a@b?cc=x@y", "a@b,c@d", "a b@c", "a@b#x"}) {
        EXPECT_EQ(contactAddress(QString::fromLatin1(bad), QStringLiteral("1.4.2"), QStringLiteral("87")),
                  std::nullopt)
            << bad;
    }
}

} // namespace
} // namespace larkspin
