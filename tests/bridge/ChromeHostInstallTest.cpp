/*
 * Runs the browser host registration against a throwaway support and config folder and reads back
 * what it leaves on disk: the host program's copy and a manifest for the browser profile folders
 * that exist. The fixture fills one Environment, and tests hand it, or a changed copy of it, to
 * registerNow and compare files, permissions and the returned counts. Later steps within a test
 * build on the files that earlier runs left, so their order matters. The last test touches no
 * files and checks which extension identifiers are accepted and how they become origins and a
 * listing URL.
 */
#include "bridge/ChromeExtensionIdentity.h"
#include "bridge/ChromeExtensionSupport.h"
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace larkspin;

namespace {

// Succeeds only if every byte was accepted. WriteOnly truncates, so old content is replaced, but
// open does not create parent folders: callers make them first. The file is closed on return, so a
// read straight after sees the new bytes.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, just like an empty file, so compare the
// result with content known to be there.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ChromeHostInstall : public larkspin::test::TempAppFolders {
protected:
    void SetUp() override
    {
        // Must come first: root() and path() belong to the base, and the config location read
        // below has to point into its folder by then.
        TempAppFolders::SetUp();
        env.supportDir = path(QStringLiteral("support/Larkspin"));
        env.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        // A fatal failure in SetUp keeps the test body from running, so nothing is written into
        // the config folder of whoever runs the tests.
        ASSERT_TRUE(env.configHome.startsWith(root())) << "the browsers' folders must be the test's own";
        env.hostBinary = path(QStringLiteral("bundle-host"));
        ASSERT_TRUE(writeFile(*env.hostBinary, "#!/bin/sh\nexit 0\n"));
        // Both identifiers are 32 letters within a to p and therefore well formed, which gives the
        // manifests exactly two origins.
        env.allowedOrigins = ChromeExtensionIdentity::allowedOriginsFor(QString(32, QLatin1Char('a')),
                                                                         QString(32, QLatin1Char('b')));
        // Chromium and Brave have been started once; Chrome is installed but never ran.
        ASSERT_TRUE(QDir().mkpath(env.configHome + QStringLiteral("/chromium")));
        ASSERT_TRUE(QDir().mkpath(env.configHome + QStringLiteral("/BraveSoftware/Brave-Browser")));
    }

    // The file name is built from nativeHostName, so the development and the release manifest of
    // one profile are two different files in the same folder.
    QString manifest(const QString& profile, bool dev = false) const
    {
        return env.configHome + QLatin1Char('/') + profile + QStringLiteral("/NativeMessagingHosts/")
            + ChromeExtensionSupport::nativeHostName(dev) + QStringLiteral(".json");
    }
    QString installed() const { return env.supportDir + QStringLiteral("/larkspin-chrome-host"); }

    // Tests that need another setup copy this value and change the copy, which keeps the original
    // usable for comparison in the same test.
    ChromeExtensionSupport::Environment env;
    ChromeExtensionSupport support;
};

} // namespace

TEST_F(ChromeHostInstall, CopiesTheHostOnceAndWritesOneManifestPerStartedBrowser)
{
    const auto first = support.registerNow(env);
    EXPECT_FALSE(first.error.has_value());
    EXPECT_TRUE(first.copied);
    // Two, because SetUp made the chromium and Brave folders and no google-chrome folder.
    EXPECT_EQ(first.manifestsWritten, 2);
    EXPECT_EQ(readFile(installed()), readFile(*env.hostBinary));
    // The mask keeps the four permission digits that QFile uses: owner, user, group and other. The
    // expected flags come to 0x7755, which is mode 0755 on disk with the current user's rights
    // repeated from the owner's.
    EXPECT_EQ(QFileInfo(installed()).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                  | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    EXPECT_FALSE(QFileInfo::exists(env.configHome + QStringLiteral("/google-chrome"))) << "never-started browser";
    EXPECT_EQ(QDir(env.supportDir).entryList(QDir::Files), QStringList{QStringLiteral("larkspin-chrome-host")})
        << "no temporary copy is left behind";

    for (const QString& profile : {QStringLiteral("chromium"), QStringLiteral("BraveSoftware/Brave-Browser")}) {
        SCOPED_TRACE(profile.toStdString());
        const QByteArray bytes = readFile(manifest(profile));
        const auto doc = QJsonDocument::fromJson(bytes).object();
        // QJsonObject returns its keys sorted, so this list is alphabetical whatever the order in
        // the file. Equality also rejects an additional key.
        EXPECT_EQ(doc.keys(), (QStringList{"allowed_origins", "description", "name", "path", "type"}));
        EXPECT_EQ(doc.value("name").toString(), QStringLiteral("com.larkspin.chrome"));
        EXPECT_EQ(doc.value("path").toString(), installed());
        EXPECT_TRUE(QFileInfo(doc.value("path").toString()).isAbsolute());
        EXPECT_EQ(doc.value("type").toString(), QStringLiteral("stdio"));
        // Order counts here as well: the origin for the first identifier passed to
        // allowedOriginsFor comes first.
        EXPECT_EQ(doc.value("allowed_origins").toArray().toVariantList(),
                  (QVariantList{QStringLiteral("chrome-extension://%1/").arg(QString(32, 'a')),
                                QStringLiteral("chrome-extension://%1/").arg(QString(32, 'b'))}));
        // Parsing loses the order of the keys, so it is checked on the raw bytes. The quotes
        // around type make the search find the key and not the same letters inside another word.
        EXPECT_LT(bytes.indexOf("allowed_origins"), bytes.indexOf("\"type\""));
    }

    // Same bytes: no new copy (the file is not even touched), manifests rewritten.
    ASSERT_TRUE(QFile::setPermissions(installed(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser));
    // This text is not JSON, so the isObject check below passes only if the manifest really was
    // written again.
    ASSERT_TRUE(writeFile(manifest(QStringLiteral("chromium")), "stale"));
    const auto second = support.registerNow(env);
    EXPECT_FALSE(second.copied);
    EXPECT_EQ(second.manifestsWritten, 2);
    EXPECT_FALSE(QFileInfo(installed()).permissions() & QFile::WriteOwner) << "an identical copy is left alone";
    EXPECT_TRUE(QJsonDocument::fromJson(readFile(manifest(QStringLiteral("chromium")))).isObject());

    // A new host build replaces the copy.
    ASSERT_TRUE(writeFile(*env.hostBinary, "#!/bin/sh\nexit 1\n"));
    const auto third = support.registerNow(env);
    EXPECT_TRUE(third.copied);
    EXPECT_EQ(readFile(installed()), readFile(*env.hostBinary));
    EXPECT_TRUE(QFileInfo(installed()).isExecutable());

    // Nothing is remembered between runs: Chrome, first started after the
    // runs above, gets its manifest from the next one.
    ASSERT_TRUE(QDir().mkpath(env.configHome + QStringLiteral("/google-chrome")));
    EXPECT_EQ(support.registerNow(env).manifestsWritten, 3);
    // Equal bytes show that a manifest's content does not depend on the browser it is written for.
    EXPECT_EQ(readFile(manifest(QStringLiteral("google-chrome"))), readFile(manifest(QStringLiteral("chromium"))));
}

// An installed program's host is the package's file: the manifests name it
// where it is, also over the copy an earlier run from a build tree left.
TEST_F(ChromeHostInstall, InstalledHostStaysInPlaceAndTheManifestsNameIt)
{
    // This run leaves a copy and manifests that name it, so the packaged run below has older
    // entries to overwrite.
    ASSERT_FALSE(support.registerNow(env).error.has_value());
    ASSERT_EQ(QJsonDocument::fromJson(readFile(manifest(QStringLiteral("chromium")))).object().value("path").toString(),
              installed());

    auto packaged = env;
    packaged.hostBinary = path(QStringLiteral("prefix/libexec/larkspin/larkspin-chrome-host"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(*packaged.hostBinary).path()));
    // The exit code differs from the one in the earlier copy. Had the packaged host been copied
    // over it, both files would read the same and the last check would fail.
    ASSERT_TRUE(writeFile(*packaged.hostBinary, "#!/bin/sh\nexit 2\n"));
    packaged.hostInPlace = true;
    const auto outcome = support.registerNow(packaged);
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_FALSE(outcome.copied);
    EXPECT_EQ(outcome.manifestsWritten, 2);
    for (const QString& profile : {QStringLiteral("chromium"), QStringLiteral("BraveSoftware/Brave-Browser")}) {
        EXPECT_EQ(QJsonDocument::fromJson(readFile(manifest(profile))).object().value("path").toString(),
                  *packaged.hostBinary)
            << profile.toStdString();
    }
    EXPECT_NE(readFile(installed()), readFile(*packaged.hostBinary)) << "the installed host was copied";
}

TEST_F(ChromeHostInstall, MissingHostWritesNothingAndDevelopmentBuildsUseTheirOwnName)
{
    auto missing = env;
    missing.hostBinary = path(QStringLiteral("no-such-host"));
    const auto none = support.registerNow(missing);
    EXPECT_EQ(none.error, QStringLiteral("Could not locate larkspin-chrome-host in app bundle"));
    EXPECT_EQ(none.manifestsWritten, 0);
    EXPECT_FALSE(QFileInfo::exists(installed()));
    // The chromium folder exists, so the manifest is absent because the host is missing and not
    // because the browser was never started.
    EXPECT_FALSE(QFileInfo::exists(manifest(QStringLiteral("chromium"))));

    auto dev = env;
    dev.developmentBuild = true;
    EXPECT_EQ(support.registerNow(dev).manifestsWritten, 2);
    const auto doc = QJsonDocument::fromJson(readFile(manifest(QStringLiteral("chromium"), true))).object();
    EXPECT_EQ(doc.value("name").toString(), QStringLiteral("com.larkspin.chrome.dev"));
    // The failed run above wrote nothing, so a release manifest found here could only come from
    // the development run.
    EXPECT_FALSE(QFileInfo::exists(manifest(QStringLiteral("chromium"), false)));
}

TEST(ChromeExtensionIdentity, OnlyWellFormedStoreIdentifiersGetAnOriginAndAListing)
{
    // Well formed in every round, so its origin must come last whether or not the identifier under
    // test is accepted.
    const QString second(32, QLatin1Char('k'));
    struct Case {
        const char* name;
        QString id;
        bool valid;
    };
    // Each bad identifier breaks one rule. The last three are still 32 characters long (31 + 1 or
    // 30 + 2), so only their characters can get them refused.
    const Case cases[] = {
        {"32 letters a-p", QStringLiteral("abcdefghijklmnopabcdefghijklmnop"), true},
        {"31 letters", QString(31, QLatin1Char('a')), false},
        {"33 letters", QString(33, QLatin1Char('a')), false},
        {"letter after p", QString(31, QLatin1Char('a')) + QLatin1Char('q'), false},
        {"capital", QString(31, QLatin1Char('a')) + QLatin1Char('A'), false},
        {"path characters", QString(30, QLatin1Char('a')) + QStringLiteral("/."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChromeExtensionIdentity::isValidIdentifier(c.id), c.valid);
        EXPECT_EQ(ChromeExtensionIdentity::storeListingURLFor(c.id).has_value(), c.valid);
        const QStringList origins = ChromeExtensionIdentity::allowedOriginsFor(c.id, second);
        // A malformed identifier is left out without spoiling the other: two origins for a good
        // one, one for a bad one. The assertion also guarantees that last() has an element to
        // return.
        ASSERT_EQ(origins.size(), c.valid ? 2 : 1);
        EXPECT_EQ(origins.last(), QStringLiteral("chrome-extension://%1/").arg(second));
    }
    // A developer build's further identifiers follow, each only when well formed.
    const QString store = cases[0].id;
    const QString developer(32, QLatin1Char('d'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case repeats the store identifier, and its origin is expected twice: store,
        // second, store, developer. Duplicates are kept, while a malformed identifier leaves three
        // entries.
        const QStringList origins = ChromeExtensionIdentity::allowedOriginsFor(store, second, {c.id, developer});
        QStringList expected{QStringLiteral("chrome-extension://%1/").arg(store),
                             QStringLiteral("chrome-extension://%1/").arg(second)};
        if (c.valid) {
            expected << QStringLiteral("chrome-extension://%1/").arg(c.id);
        }
        expected << QStringLiteral("chrome-extension://%1/").arg(developer);
        EXPECT_EQ(origins, expected);
    }
    const auto listing = ChromeExtensionIdentity::storeListingURLFor(cases[0].id);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->scheme(), QStringLiteral("https"));
    EXPECT_EQ(listing->path(), QStringLiteral("/detail/abcdefghijklmnopabcdefghijklmnop"));
}
