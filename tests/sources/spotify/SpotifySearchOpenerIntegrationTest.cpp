/*
 * Checks where a search query is opened: in the app when the desktop has a handler for "spotify:"
 * links, otherwise on the web. desktop() builds a private environment, XdgSchemeHandlers looks up
 * the handler in it, and SpotifySearchOpener::open() passes an address to OpenedAddresses, which
 * only records it. The outcome comes back through a callback that openQuery() turns into a return
 * value.
 */
#include "sources/spotify/SpotifySearchOpener.h"

#include "core/async/ManualClock.h"
#include "platform/Opener.h"
#include "platform/linux/XdgSchemeHandlers.h"
#include "tests/support/RealTimeWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// Keeps the addresses in order instead of opening them and reports success each time, so no
// browser or app starts during the tests.
class OpenedAddresses final : public Opener {
public:
    bool open(const QUrl& address) override
    {
        opened << address;
        return true;
    }
    QList<QUrl> opened;
};

// The real xdg-mime in a desktop of the test's own: its data and config
// folders in a temporary folder, with or without an application for
// "spotify:" links.
class SpotifySearchOpenerTest : public ::testing::Test {
protected:
    // Builds the environment from nothing, so no setting of the real desktop leaks in. The "/none"
    // folder is not created: left unset, the XDG search paths would fall back to system folders,
    // where a real handler might be registered.
    QProcessEnvironment desktop(bool withSpotifyApp)
    {
        const QString root = folder_.path();
        QDir().mkpath(root + QStringLiteral("/data/applications"));
        QDir().mkpath(root + QStringLiteral("/config"));
        if (withSpotifyApp) {
            // The file is closed at the end of this block, which writes its text out before
            // xdg-mime can look for it.
            QFile entry(root + QStringLiteral("/data/applications/fake-spotify.desktop"));
            EXPECT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Fake Spotify\nExec=true %u\n"
                        "MimeType=x-scheme-handler/spotify;\n");
        }
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("/none"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), root + QStringLiteral("/none"));
        return env;
    }
    // Gives the callback's answer, or nullopt if none came within 10 s, which also fails the test.
    // A reported false is thus distinct from silence.
    std::optional<bool> openQuery(XdgSchemeHandlers& handlers, const QString& query)
    {
        std::optional<bool> answer;
        SpotifySearchOpener::open(query, {handlers, opener_, [this](const QString& m) { logs_ << m; }},
                                  [&answer](bool opened) { answer = opened; });
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 10000));
        return answer;
    }

    QTemporaryDir folder_;
    ManualClock clock_;
    OpenedAddresses opener_;
    QStringList logs_;
};

TEST_F(SpotifySearchOpenerTest, TheAppWhenOneOpensSpotifyLinks)
{
    XdgSchemeHandlers handlers(clock_, desktop(true));
    // The query is 315 characters long: 15 up to the first x, its leading space included, and 300
    // x. The reserved marks must come out percent-encoded and the leading space must go.
    const QString query = QStringLiteral(" Bj\u00f6rk & \"C++\" ") + QString(300, QLatin1Char('x'));
    EXPECT_EQ(openQuery(handlers, query), true);
    ASSERT_EQ(opener_.opened.size(), 1);
    const QUrl opened = opener_.opened.first();
    EXPECT_EQ(opened.scheme(), QStringLiteral("spotify"));
    const QString encoded = opened.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("spotify:search:Bj%C3%B6rk%20%26%20%22C%2B%2B%22%20xx"))) << encoded.toStdString();
    // Position 15 is where the text after "spotify:search:" begins. Decoding comes first because
    // the limit counts characters, not their longer encoded forms.
    EXPECT_EQ(QUrl::fromPercentEncoding(encoded.mid(15).toLatin1()).size(), 120) << "cut to 120 characters";
    // The log gives the length of the query as it was passed, 315, not that of the trimmed and cut
    // text, and leaves out the text itself.
    EXPECT_EQ(logs_, QStringList{QStringLiteral("spotify search opened in the app queryLength=%1").arg(query.size())});
}

TEST_F(SpotifySearchOpenerTest, TheWebPlayerOtherwiseAndNothingForABlankQuery)
{
    XdgSchemeHandlers handlers(clock_, desktop(false));
    EXPECT_EQ(openQuery(handlers, QStringLiteral("caf\u0065\u0301 del mar")), true);
    ASSERT_EQ(opener_.opened.size(), 1);
    EXPECT_EQ(opener_.opened.first().toString(QUrl::FullyEncoded),
              SpotifySearchOpener::webSearchURL(QStringLiteral("caf\u0065\u0301 del mar"))->toString(QUrl::FullyEncoded));
    // The accent stays a separate character, %CC%81 after the plain "e"; the query is not composed
    // into a single "é", which would read %C3%A9.
    EXPECT_EQ(opener_.opened.first().path(QUrl::FullyEncoded), QStringLiteral("/search/cafe%CC%81%20del%20mar"));
    // Counted as the user sees it: the accent joins its letter.
    EXPECT_EQ(logs_, QStringList{QStringLiteral("spotify search opened on the web queryLength=12")});

    logs_.clear();
    // A query of white space is answered with false through the same callback, and nothing is
    // opened or logged: the one address still present is from the search above.
    EXPECT_EQ(openQuery(handlers, QStringLiteral(" \n\t")), false);
    EXPECT_EQ(opener_.opened.size(), 1);
    EXPECT_TRUE(logs_.isEmpty());
}

TEST_F(SpotifySearchOpenerTest, OnlyPlainSchemeNamesReachTheQuery)
{
    // Letters, digits, "+", "." and "-" may form a name, but it may not begin with "-", which a
    // command could take for an option, and it may not be empty.
    EXPECT_TRUE(XdgSchemeHandlers::isSchemeName(QStringLiteral("spotify")));
    EXPECT_TRUE(XdgSchemeHandlers::isSchemeName(QStringLiteral("web+app.x-1")));
    EXPECT_FALSE(XdgSchemeHandlers::isSchemeName(QStringLiteral("spotify; rm -rf ~")));
    EXPECT_FALSE(XdgSchemeHandlers::isSchemeName(QStringLiteral("-spotify")));
    EXPECT_FALSE(XdgSchemeHandlers::isSchemeName(QString()));
    // The first line names the handler and later lines are ignored; output of white space alone
    // means there is none.
    EXPECT_EQ(XdgSchemeHandlers::handlerFromOutput("a.desktop\nb\n"), QStringLiteral("a.desktop"));
    EXPECT_EQ(XdgSchemeHandlers::handlerFromOutput("  \n"), std::nullopt);
}

} // namespace
} // namespace larkspin
