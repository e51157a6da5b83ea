/*
 * Pins down how the app's names and folders are derived and how references to cached artwork are
 * judged. The build's identifier yields a suffix, the suffix a display name, and that name the
 * folders and the default keychain service, so a change to the first step shows in the rest.
 * Folder tests run on temporary folders set up by TempAppFolders and compare against paths below
 * their root. For artwork, a reference is first resolved to a local path or to none, and only a
 * local one can be dead.
 */
#include "core/AppConfig.h"
#include "core/CachePaths.h"
#include "core/UITestMode.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

TEST(AppConfigSuffix, FollowsTheIdentifierRule)
{
    struct Case {
        const char* identifier;
        const char* suffix;
    };
    // The base identifier must stand at the very start and be followed by a dot; then the first
    // part that is not empty must be exactly "dev" or "staging". So ".dev.extra" and "..dev" both
    // give "dev", while "larkspindev", which has no dot, and "Dev", with its capital, give
    // nothing.
    const Case cases[] = {
        {"", ""},
        {"com.quillmarsh.larkspin", ""},
        {"com.quillmarsh.larkspin.dev", "dev"},
        {"com.quillmarsh.larkspin.staging", "staging"},
        {"com.quillmarsh.larkspin.dev.extra", "dev"},
        {"com.quillmarsh.larkspin..dev", "dev"},
        {"com.quillmarsh.larkspin.Dev", ""},
        {"com.quillmarsh.larkspin.beta", ""},
        {"com.quillmarsh.larkspindev", ""},
        {"com.quillmarsh.larkspin.", ""},
        {"com.other.larkspin.dev", ""},
        {"org.example.com.quillmarsh.larkspin.dev", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppConfig::environmentSuffixFor(QString::fromUtf8(c.identifier)), QString::fromUtf8(c.suffix))
            << c.identifier;
    }
}

TEST(AppConfigSuffix, DisplayNameUpperCasesOnlyTheFirstCharacter)
{
    // Without a suffix there is no trailing space either.
    EXPECT_EQ(AppConfig::displayNameFor(QString()), "Larkspin");
    EXPECT_EQ(AppConfig::displayNameFor("dev"), "Larkspin Dev");
    EXPECT_EQ(AppConfig::displayNameFor("staging"), "Larkspin Staging");
    // The rest of the suffix is kept as it is and not lowered.
    EXPECT_EQ(AppConfig::displayNameFor("sTAGING"), "Larkspin STAGING");
}

TEST(AppConfigBuild, NamesAgreeWithTheBuildsIdentifier)
{
    // Expectations are worked out from the identifier of the build under test, so the test holds
    // for development and release builds alike.
    const QString suffix = AppConfig::environmentSuffixFor(AppConfig::bundleIdentifier());
    EXPECT_EQ(AppConfig::environmentSuffix(), suffix);
    EXPECT_EQ(AppConfig::isDevelopmentBuild(), !suffix.isEmpty());
    EXPECT_EQ(AppConfig::displayName(), AppConfig::displayNameFor(suffix));
    EXPECT_EQ(AppConfig::appName(), AppConfig::displayName());
    EXPECT_FALSE(UITestMode::isActive());
    EXPECT_FALSE(UITestMode::containerURL().has_value());
    EXPECT_EQ(AppConfig::keychainService(), AppConfig::appName());
    // A given service name gains the suffix after a dot, for example "com.larkspin.lastfm.dev",
    // and stays bare when the build has none. Builds thus keep separate keychain entries.
    const QString expected = suffix.isEmpty() ? QStringLiteral("com.larkspin.lastfm")
                                              : QStringLiteral("com.larkspin.lastfm.") + suffix;
    EXPECT_EQ(AppConfig::keychainService("com.larkspin.lastfm"), expected);
}

class AppFolders : public test::TempAppFolders {};

TEST_F(AppFolders, MapToTheUsersDataCacheAndStateFoldersWithoutCreatingThem)
{
    const QString name = AppConfig::appName();
    EXPECT_EQ(AppConfig::supportDir(), path("data/") + name);
    EXPECT_EQ(AppConfig::cacheDir(), path("cache/") + name);
    EXPECT_EQ(AppConfig::logsDir(), path("state/") + name);
    EXPECT_EQ(QFileInfo(AppConfig::supportDir()).fileName(), AppConfig::keychainService());
    // Asking for a folder only computes its path; creating it is left to others.
    for (const QString& folder : {AppConfig::supportDir(), AppConfig::cacheDir(), AppConfig::logsDir()}) {
        EXPECT_FALSE(QFileInfo::exists(folder)) << folder.toStdString();
    }
}

TEST_F(AppFolders, FollowTheEnvironmentOnEveryCall)
{
    // Changed while the program runs: a path remembered from an earlier call would fail here.
    qputenv("XDG_DATA_HOME", path("elsewhere").toUtf8());
    EXPECT_EQ(AppConfig::supportDir(), path("elsewhere/") + AppConfig::appName());
    // The base-directory rule ignores a relative state folder.
    qputenv("XDG_STATE_HOME", "relative/state");
    // The fallback is the default place, .local/state, under the test's root.
    EXPECT_EQ(AppConfig::logsDir(), path(".local/state/") + AppConfig::appName());
}

TEST_F(AppFolders, CacheDirectoriesAreCreatedInOrderSkippingOneThatCannotBe)
{
    const QStringList folders = CachePaths::cacheDirectories();
    const QStringList names = {"art", "meta", "music-art", "navidrome-art", "localfiles-art", "playlists"};
    // An ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(folders.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(folders[i], AppConfig::cacheDir() + "/" + names[i]);
    }

    // A file where "meta" belongs blocks that folder only.
    ASSERT_TRUE(QDir().mkpath(AppConfig::cacheDir()));
    QFile blocker(folders[1]);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    CachePaths::ensureCacheDirectories();
    for (int i = 0; i < folders.size(); ++i) {
        // Index 1 is "meta". The folders after it in the list must exist too, which shows that one
        // failure does not stop the rest.
        EXPECT_EQ(QFileInfo(folders[i]).isDir(), i != 1) << folders[i].toStdString();
    }
}

class CachedFiles : public test::TempAppFolders {
protected:
    void SetUp() override
    {
        // The base has to run first: path() is used by the lines below.
        TempAppFolders::SetUp();
        writeFile("good.jpg", "jpeg");
        writeFile("has space.jpg", "jpeg");
        writeFile("empty.jpg", "");
        QDir().mkpath(path("folder"));
        // The link points at a good file, so when it is refused, being a link is the only reason.
        QFile::link(path("good.jpg"), path("link.jpg"));
    }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Fully encoded, so "has space.jpg" becomes "has%20space.jpg" and the code under test has to
    // decode it.
    QString fileUrl(const QString& name) const { return QUrl::fromLocalFile(path(name)).toString(QUrl::FullyEncoded); }
};

TEST_F(CachedFiles, OnlyANonEmptyRegularFileIsUsable)
{
    struct Case {
        QString path;
        bool usable;
    };
    const Case cases[] = {
        {path("good.jpg"), true},      {QString(), false},           {path("missing.jpg"), false},
        {path("empty.jpg"), false},    {path("folder"), false},      {path("link.jpg"), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CachePaths::isUsableCachedFile(c.path), c.usable) << c.path.toStdString();
    }
}

TEST_F(CachedFiles, DeadReferencesAreLocalOnesThatNoLongerPointAtAUsableFile)
{
    struct Case {
        QString reference;
        bool dead;
    };
    const Case cases[] = {
        {fileUrl("good.jpg"), false},
        {fileUrl("has space.jpg"), false},
        {"  " + path("good.jpg") + "\n", false},
        {fileUrl("missing.jpg"), true},
        {fileUrl("empty.jpg"), true},
        {path("missing.jpg"), true},
        {path("link.jpg"), true},
        {"file://", true},
        {"file://%zz", true},
        {"FILE://" + path("missing.jpg"), false}, // not a file reference: letter case counts
        {"https://example.invalid/art.jpg", false},
        {"some-artwork-id", false},
        {" \t\n ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CachePaths::isDeadLocalArtworkReference(c.reference), c.dead) << c.reference.toStdString();
    }
}

// Plain "file:///" texts skip the URL parser; every "file://" reference must
// still name exactly the path the strict parser finds, or an empty one when the
// parser rejects it.
TEST(LocalArtworkPath, AgreesWithTheStrictUrlParser)
{
    const auto parsed = [](const QString& reference) -> std::optional<QString> {
        const QUrl url(reference.trimmed(), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) {
            return QString();
        }
        return url.toLocalFile();
    };
    QStringList references = {
        "file:///home/u/.cache/art/v2-0123abcd.jpg",
        "file:///",
        "file:////double/leading",
        "file:///a/./b/../c//d",
        "file:///a/b%20c.jpg",
        "file:///a/%2e%2e/b.jpg",
        "file:///a/%zz",
        "file:///a/b.jpg?size=600",
        "file:///a/b.jpg#top",
        "file:///a/b c.jpg",
        "file:///a/\u00e9t\u00e9.jpg",
        "file:///a/[x].jpg",
        "file://localhost/a/b.jpg",
        "file://host/a/b.jpg",
        "file://",
        "  file:///a/b.jpg\n",
    };
    // Covers the characters with a meaning of their own in a URL. With "?" the path ends at
    // "/a/x", and with "%" the text "%y." is a broken escape, so the result is empty.
    for (char16_t c = 0x20; c < 0x7f; ++c) { // each printable character inside a path
        references << QStringLiteral("file:///a/x") + QChar(c) + QStringLiteral("y.jpg");
    }
    for (const QString& reference : references) {
        EXPECT_EQ(CachePaths::localArtworkPath(reference), parsed(reference)) << reference.toStdString();
    }

    struct Case {
        QString reference;
        std::optional<QString> path;
    };
    const Case others[] = {
        {"  /a/b.jpg ", QString("/a/b.jpg")},
        {"https://example.invalid/a.jpg", std::nullopt},
        {"FILE:///a/b.jpg", std::nullopt},
        {"file:relative.jpg", std::nullopt},
        {"some-artwork-id", std::nullopt},
        {" \t", std::nullopt},
    };
    for (const Case& c : others) {
        EXPECT_EQ(CachePaths::localArtworkPath(c.reference), c.path) << c.reference.toStdString();
    }
}

} // namespace
} // namespace larkspin
