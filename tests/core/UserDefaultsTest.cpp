#include "core/UserDefaults.h"

#include "tests/support/HostileFiles.h"

#include <QSettings>
#include <QStandardPaths>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("defaults.ini")); }
};

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceOverTheSameFile)
{
    {
        UserDefaults defaults(file());
        defaults.setBool(QStringLiteral("larkspin.artwork.expandHintShown"), true);
        defaults.setDouble(QStringLiteral("larkspin.some.level"), 0.75);
        defaults.setString(QStringLiteral("larkspin.some.name"), QStringLiteral("caf\u00E9 / x"));
    }
    UserDefaults again(file());
    EXPECT_TRUE(again.boolValue(QStringLiteral("larkspin.artwork.expandHintShown")));
    EXPECT_DOUBLE_EQ(again.doubleValue(QStringLiteral("larkspin.some.level")), 0.75);
    EXPECT_EQ(again.stringValue(QStringLiteral("larkspin.some.name")), QStringLiteral("caf\u00E9 / x"));
    EXPECT_TRUE(again.contains(QStringLiteral("larkspin.some.level")));

    again.remove(QStringLiteral("larkspin.some.level"));
    EXPECT_FALSE(again.contains(QStringLiteral("larkspin.some.level")));
    EXPECT_DOUBLE_EQ(again.doubleValue(QStringLiteral("larkspin.some.level"), 2), 2);
}

TEST_F(UserDefaultsTest, MissingWrongKindAndNonFiniteValuesReadAsTheFallback)
{
    QFile raw(file());
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("[General]\nflag=maybe\nnumber=abc\nbig=inf\n");
    raw.close();

    UserDefaults defaults(file());
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag"), true));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag"), false));
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("number"), 1.5), 1.5);
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("big"), 3), 3);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("absent")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("absent"), QStringLiteral("x")), QStringLiteral("x"));

    defaults.setDouble(QStringLiteral("number"), std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("number"), 4), 4);
}

} // namespace

TEST(UserDefaultsStore, AnUnusableStoreIsSetAsideBeforeQSettingsOpensIt)
{
    QTemporaryDir home;
    const std::optional<QByteArray> saved =
        qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME")) : std::nullopt;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
    const QString path = UserDefaults::storePath();
    {
        // The path is the one QSettings itself uses.
        QSettings probe;
        EXPECT_EQ(probe.fileName(), path);
    }
    const QDateTime at(QDate(2026, 12, 16), QTime(4, 15), Qt::UTC);
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        ASSERT_TRUE(hostile.make(path, "[General]\nk=v\n", 4 * 1024 * 1024));
        const std::optional<Error> problem = UserDefaults::setAsideUnusableStore(at);
        if (QByteArray(hostile.name) == "garbage") {
            // Content is QSettings' to judge: a small regular file stays.
            EXPECT_FALSE(problem);
            continue;
        }
        ASSERT_TRUE(problem);
        EXPECT_EQ(test::keptAside(path).size(), 1);
        // Opens at once now (a FIFO left in place would block here).
        UserDefaults defaults;
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    }
    QStandardPaths::setTestModeEnabled(true);
    if (saved) {
        qputenv("XDG_CONFIG_HOME", *saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}
