/*
 * Checks two host rules through tables of text: whether a host belongs to a domain, and whether an
 * address may be opened. Each row goes straight to HostPolicy and a failure prints the row's own
 * text, so rows are independent of each other and of their order.
 */
#include "core/HostPolicy.h"

#include <QString>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(HostPolicy, HostIsInDomainOnlyAtALabelBoundary)
{
    struct Case {
        const char16_t* host;
        const char16_t* domain;
        bool inDomain;
    };
    // A suffix match alone is too weak: notyoutube.com ends in youtube.com, but a letter and not a
    // dot stands before the match. Case and a trailing dot on the host are ignored, and an empty
    // domain matches nothing, although any text ends with it.
    const Case cases[] = {
        {u"youtube.com", u"youtube.com", true},
        {u"www.youtube.com", u"youtube.com", true},
        {u"music.youtube.com", u"youtube.com", true},
        {u"a.b.youtube.com", u"youtube.com", true},
        {u"WWW.YouTube.COM", u"youtube.com", true},
        {u"www.youtube.com.", u"youtube.com", true}, // fully qualified
        {u"notyoutube.com", u"youtube.com", false},
        {u"youtube.com.evil.example", u"youtube.com", false},
        {u"www.youtube-nocookie.com", u"youtube.com", false},
        {u"youtube.co", u"youtube.com", false},
        {u"com", u"youtube.com", false},
        {u"", u"youtube.com", false},
        {u"youtube.com", u"", false},
        {u"example.com", u".com", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostPolicy::isHostInDomain(QStringView(c.host), QStringView(c.domain)), c.inDomain)
            << QString::fromUtf16(c.host).toStdString() << " in " << QString::fromUtf16(c.domain).toStdString();
    }
}

TEST(HostPolicy, OnlyAbsoluteWebAddressesWithAHostMayBeOpened)
{
    struct Case {
        const char* address;
        bool openable;
    };
    // Scheme case is ignored, but the text is not trimmed first, so a leading space or hyphen is
    // refused.
    const Case cases[] = {
        {"https://example.com/a?b=c", true},
        {"http://example.com", true},
        {"HTTPS://example.com/", true},
        {"https:///path", false},        // empty host
        {"https://:443/path", false},    // empty host with a port
        {"https://user@/path", false},   // empty host after user info
        {"http://", false},
        {"https:example.com", false},    // no authority at all
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"-https://example.com", false},
        {" https://example.com", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostPolicy::isOpenableWebAddress(QString::fromLatin1(c.address)), c.openable) << c.address;
    }
}

} // namespace
} // namespace larkspin
