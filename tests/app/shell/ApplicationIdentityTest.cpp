/*
 * Checks that applying the application identity sets the version written in the build script and
 * the maker's name and domain, and that the lyrics and artwork services put that version in their
 * user agents. These values are static in QCoreApplication and shared by the whole process, so
 * each test saves values before apply() and puts them back afterwards.
 */
#include "app/shell/ApplicationIdentity.h"
#include "artwork/ArtworkEndpoints.h"
#include "artwork/MusicBrainzService.h"
#include "lyrics/LRCLIBProvider.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

// The version written in the project's top-level CMakeLists.txt.
QString projectVersion()
{
    // The source folder is a string literal from the build, joined to the file name at compile
    // time.
    QFile file(QStringLiteral(LARKSPIN_SOURCE_DIR "/CMakeLists.txt"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Captures digits and dots only: "project(Larkspin VERSION 1.4.0" yields 1.4.0. Without a
    // match the capture is empty, the same result as for a file that cannot be opened, and the
    // caller treats both as a failure.
    const QRegularExpression project(QStringLiteral(R"(project\(\s*Larkspin\s+VERSION\s+([0-9.]+))"));
    return project.match(QString::fromUtf8(file.readAll())).captured(1);
}

TEST(ApplicationIdentity, EveryUserAgentCarriesTheProjectVersion)
{
    const QString version = projectVersion();
    ASSERT_FALSE(version.isEmpty()) << "no version in the project's CMakeLists.txt";
    const QString name = QCoreApplication::applicationName();
    const QString previous = QCoreApplication::applicationVersion();

    ApplicationIdentity::apply();
    EXPECT_EQ(QCoreApplication::applicationVersion(), version);
    const QByteArray expected = "Larkspin/" + version.toUtf8() + " (";
    EXPECT_TRUE(LRCLIBProvider::makeRequest(QUrl(QStringLiteral("https://lrclib.net/api/get")), std::nullopt)
                    .rawHeader("User-Agent")
                    .startsWith(expected));
    EXPECT_TRUE(MusicBrainzService::defaultUserAgent(ArtworkEndpoints{}).toUtf8().startsWith(expected))
        << MusicBrainzService::defaultUserAgent(ArtworkEndpoints{}).toStdString();

    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(previous);
}

// QSettings files the defaults store under the organisation: unnamed, it
// was "Unknown Organization".
TEST(ApplicationIdentity, NamesTheMakerFromTheApplicationIdentifier)
{
    const QString name = QCoreApplication::organizationName();
    const QString domain = QCoreApplication::organizationDomain();
    const QString application = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();

    ApplicationIdentity::apply();
    EXPECT_EQ(QCoreApplication::organizationName(), QStringLiteral("Quillmarsh"));
    EXPECT_EQ(QCoreApplication::organizationDomain(), QStringLiteral("quillmarsh.com"));

    QCoreApplication::setOrganizationName(name);
    QCoreApplication::setOrganizationDomain(domain);
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setApplicationVersion(version);
}

} // namespace
} // namespace larkspin
