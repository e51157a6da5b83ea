/*
 * Checks two parts of the sign-in logic, mostly from tables of cases. An OAuthConfig is built from
 * bundle values and asked for its backend base addresses, then for full URLs with a path joined
 * on. An accepted override takes the place of the default address, while the fallback stays last
 * in the list. The refresh policy is given a status and an error code and must say whether the
 * failure is temporary.
 */
#include "signin/OAuthConfig.h"

#include <gtest/gtest.h>

#include <optional>

namespace larkspin {
namespace {

const QString defaultBackend = QStringLiteral("https://tokens.example.test");
const QString fallbackBackend = QStringLiteral("https://tokens-fallback.example.test");

// The override comes first here but second in BundleValues. Both are optional strings, so swapping
// them would still compile and quietly test the wrong field.
OAuthConfig::BundleValues bundle(std::optional<QString> override, std::optional<QString> clientID = std::nullopt)
{
    return OAuthConfig::BundleValues{std::move(clientID), std::move(override), defaultBackend, fallbackBackend};
}

TEST(OAuthConfig, BackendBaseAddressesHonourOnlySafeOverrides)
{
    struct Case {
        const char* name;
        std::optional<QString> override;
        // Compared as a list, so the order counts: the address to try first, then the fallback.
        QStringList expected;
    };
    // The result when the override is missing, blank or refused: a bad override is ignored, not
    // reported, and does not empty the list.
    const QStringList builtIn{defaultBackend, fallbackBackend};
    const Case cases[] = {
        {"no override", std::nullopt, builtIn},
        {"empty", QString(), builtIn},
        {"only white space", QStringLiteral(" \n\t "), builtIn},
        {"trimmed", QStringLiteral(" \n https://mine.example.test\t\n"),
         {QStringLiteral("https://mine.example.test"), fallbackBackend}},
        {"upper-case scheme", QStringLiteral("HTTPS://Mine.example.test"),
         {QStringLiteral("HTTPS://Mine.example.test"), fallbackBackend}},
        {"same as fallback", fallbackBackend, {fallbackBackend}},
        {"fallback text differs by a slash", fallbackBackend + u'/', {fallbackBackend + u'/', fallbackBackend}},
        {"http to 127.0.0.1", QStringLiteral("http://127.0.0.1:8787"),
         {QStringLiteral("http://127.0.0.1:8787"), fallbackBackend}},
        {"http to 127/8", QStringLiteral("http://127.5.6.7"), {QStringLiteral("http://127.5.6.7"), fallbackBackend}},
        {"http to ::1", QStringLiteral("http://[::1]:9000/base"),
         {QStringLiteral("http://[::1]:9000/base"), fallbackBackend}},
        {"http to localhost", QStringLiteral("http://LocalHost:3000"),
         {QStringLiteral("http://LocalHost:3000"), fallbackBackend}},
        {"http off the machine", QStringLiteral("http://tokens.example.test"), builtIn},
        {"http to a private address", QStringLiteral("http://10.0.0.1"), builtIn},
        {"http to a name that starts like localhost", QStringLiteral("http://localhost.example.test"), builtIn},
        {"http to a name that starts like 127.0.0.1", QStringLiteral("http://127.0.0.1.example.test"), builtIn},
        {"other scheme", QStringLiteral("ftp://tokens.example.test"), builtIn},
        {"no scheme", QStringLiteral("tokens.example.test"), builtIn},
        {"no host", QStringLiteral("https://"), builtIn},
        {"not an address", QStringLiteral("https://exa mple.test"), builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OAuthConfig(bundle(c.override)).backendBaseURLs(), c.expected);
    }
}

TEST(OAuthConfig, BackendURLsJoinThePathToEveryBaseInOrder)
{
    struct Case {
        const char* name;
        // Passed as the bundle's default with no override, so a malformed base reaches the joining
        // step instead of being replaced by the override check.
        QString defaultBase;
        QString path;
        QStringList expected;
    };
    const Case cases[] = {
        {"leading slash", defaultBackend, QStringLiteral("/api/oauth/refresh"),
         {QStringLiteral("https://tokens.example.test/api/oauth/refresh"),
          QStringLiteral("https://tokens-fallback.example.test/api/oauth/refresh")}},
        {"slash added", defaultBackend, QStringLiteral("api/oauth/refresh"),
         {QStringLiteral("https://tokens.example.test/api/oauth/refresh"),
          QStringLiteral("https://tokens-fallback.example.test/api/oauth/refresh")}},
        {"one trailing slash dropped", QStringLiteral("https://a.example.test/v1/"), QStringLiteral("api/x"),
         {QStringLiteral("https://a.example.test/v1/api/x"),
          QStringLiteral("https://tokens-fallback.example.test/api/x")}},
        {"only one of two dropped", QStringLiteral("https://a.example.test//"), QStringLiteral("/api/x"),
         {QStringLiteral("https://a.example.test//api/x"), QStringLiteral("https://tokens-fallback.example.test/api/x")}},
        {"invalid base skipped", QStringLiteral("https://exa mple.test"), QStringLiteral("/api/x"),
         {QStringLiteral("https://tokens-fallback.example.test/api/x")}},
        {"relative base skipped", QStringLiteral("tokens"), QStringLiteral("/api/x"),
         {QStringLiteral("https://tokens-fallback.example.test/api/x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OAuthConfig config(OAuthConfig::BundleValues{std::nullopt, std::nullopt, c.defaultBase, fallbackBackend});
        QStringList urls;
        for (const QUrl& url : config.backendURLs(c.path)) {
            // Compared as encoded text, so a doubled or missing slash shows up in the failure
            // message as it would be requested.
            urls.append(url.toString(QUrl::FullyEncoded));
        }
        EXPECT_EQ(urls, c.expected);
    }
}

TEST(OAuthConfig, BuildWithoutBackendOrClientHasNone)
{
    // Nothing is filled in, so there is no fallback either and both lists must come out empty
    // rather than hold a bare path.
    const OAuthConfig config(OAuthConfig::BundleValues{});
    EXPECT_TRUE(config.clientID().isEmpty());
    EXPECT_TRUE(config.backendBaseURLs().isEmpty());
    EXPECT_TRUE(config.backendURLs(QStringLiteral("/api/oauth/exchange")).isEmpty());

    // The client identifier is passed through untouched.
    EXPECT_EQ(OAuthConfig(bundle(std::nullopt, QStringLiteral(" id.apps "))).clientID(), QStringLiteral(" id.apps "));
    // The override never moves the fixed fallback address.
    EXPECT_EQ(OAuthConfig(bundle(QStringLiteral("https://mine.example.test"))).fallbackBackendBaseURL(), fallbackBackend);
}

// Either sign is enough to make a failure temporary: a listed code whatever the status, or a
// status of 408, 429 or 5xx whatever the code. With "invalid_grant", 400 is final but 500 is not.
TEST(OAuthRefreshFailurePolicy, TemporaryFailuresKeepTheSignIn)
{
    struct Case {
        int status;
        const char* code;
        bool transient;
    };
    // Codes match without regard to case but are not trimmed: "SERVER_ERROR" counts, "server_error
    // " with its trailing space does not. 499 marks the edge just below the 5xx range.
    const Case cases[] = {
        {400, "rate_limited", true},
        {400, "rate_limit_unavailable", true},
        {400, "quota_exceeded", true},
        {400, "configuration_error", true},
        {400, "temporarily_unavailable", true},
        {400, "SERVER_ERROR", true},
        {0, "Backend_Unreachable", true},
        {400, "invalid_grant", false},
        {401, "", false},
        {400, "server_error ", false},
        {408, "invalid_grant", true},
        {429, "", true},
        {499, "", false},
        {500, "invalid_grant", true},
        {503, "", true},
    };
    // The first seven rows cover one code each. A code added to the policy fails here until the
    // table gets a row for it.
    EXPECT_EQ(OAuthRefreshFailurePolicy::transientErrorCodes().size(), 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.code);
        EXPECT_EQ(OAuthRefreshFailurePolicy::isTransientFailure(c.status, QString::fromUtf8(c.code)), c.transient);
    }
}

} // namespace
} // namespace larkspin
