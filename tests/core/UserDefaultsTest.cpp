/*
 * Checks the settings store at two levels. The first fixture opens a file of its own and tests
 * that values persist and that unusable ones read as the fallback. The second redirects the
 * application's real store into a temporary folder, to test what happens to the file itself: an
 * unusable one is set aside, and one saved without an organisation name is moved to the current
 * place. That redirection changes state of the whole process, so it is undone after each test.
 */
#include "core/UserDefaults.h"

#include "core/AppConfig.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/PrivateSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace larkspin;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees the file of another, while
// instances within one test share it.
class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("defaults.ini")); }
};

TEST_F(UserDefaultsTest, ValuesSurviveANewInstanceOverTheSameFile)
{
    {
        // The inner scope ends the life of the first instance before the second one opens the
        // file.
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
    // After the removal the caller's fallback comes back, not the old 0.75.
    EXPECT_DOUBLE_EQ(again.doubleValue(QStringLiteral("larkspin.some.level"), 2), 2);
}

TEST_F(UserDefaultsTest, MissingWrongKindAndNonFiniteValuesReadAsTheFallback)
{
    // The file is written by hand because the setters take typed values and could not put text
    // such as "maybe" under a flag.
    QFile raw(file());
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write("[General]\nflag=maybe\nnumber=abc\nbig=inf\n");
    raw.close();

    UserDefaults defaults(file());
    // Asked with both fallbacks, since a single question could not tell the fallback from a fixed
    // answer.
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("flag"), true));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("flag"), false));
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("number"), 1.5), 1.5);
    // Here inf stands for text that can parse as a double and still is no usable number.
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("big"), 3), 3);
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("absent")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("absent"), QStringLiteral("x")), QStringLiteral("x"));

    // The key held abc before, and neither that nor NaN may come back as a number.
    defaults.setDouble(QStringLiteral("number"), std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("number"), 4), 4);
}

// The application's own store inside a temporary configuration folder, under
// the build's organisation, for the life of a test.
class UserDefaultsStore : public ::testing::Test {
protected:
    // The old environment and organisation name are saved before anything changes. Qt's test mode
    // has its own folders and ignores XDG_CONFIG_HOME, so it must be off before the configuration
    // path is asked for in the last step.
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // An unset variable is kept apart from an empty one, so that TearDown can unset it again.
        savedHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME") ? std::optional(qgetenv("XDG_CONFIG_HOME"))
                                                                 : std::nullopt;
        savedOrganisation_ = QCoreApplication::organizationName();
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(false);
        QCoreApplication::setOrganizationName(AppConfig::organizationName());
        // These tests hold the store to where QSettings keeps its file on a
        // desktop, not to the folder the test run lends it.
        test::pointSettingsAt(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    // Test mode was not saved by SetUp; it is simply switched on, so the fixture relies on the
    // rest of the run having it on.
    void TearDown() override
    {
        QCoreApplication::setOrganizationName(savedOrganisation_);
        test::pointSettingsAt(test::settingsFolderOfThisRun());
        QStandardPaths::setTestModeEnabled(true);
        if (savedHome_) {
            qputenv("XDG_CONFIG_HOME", *savedHome_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }

    // The marker text keeps a file that cannot be opened distinct from an empty one in a
    // comparison.
    static QByteArray bytesAt(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

private:
    QTemporaryDir home_;
    std::optional<QByteArray> savedHome_;
    QString savedOrganisation_;
};

} // namespace

TEST_F(UserDefaultsStore, AnUnusableStoreIsSetAsideBeforeQSettingsOpensIt)
{
    // The path depends on the folder and organisation name put in place by SetUp, so it cannot be
    // worked out earlier.
    const QString path = UserDefaults::storePath();
    {
        // The path is the one QSettings itself uses.
        QSettings probe;
        EXPECT_EQ(probe.fileName(), path);
    }
    const QDateTime at(QDate(2026, 12, 16), QTime(4, 15), Qt::UTC);
    for (const test::HostileFile& hostile : test::hostileFiles()) {
        SCOPED_TRACE(hostile.name);
        // Removes the store and whatever the last round kept aside, so that the count of 1 below
        // belongs to this round alone.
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
        // The content handed to make has k=v, so the fallback shows that nothing of the old file
        // is read any more.
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k"), QStringLiteral("none")), QStringLiteral("none"));
    }
}

TEST_F(UserDefaultsStore, TheStoreOfBuildsThatNamedNoOrganisationMovesOnceAsItIs)
{
    // The path follows the organisation name, so it is asked for once without a name and once with
    // the build's own. The name has to be set again before adoptEarlierStore runs.
    QCoreApplication::setOrganizationName(QString());
    const QString earlier = UserDefaults::storePath();
    QCoreApplication::setOrganizationName(AppConfig::organizationName());
    const QString current = UserDefaults::storePath();
    ASSERT_NE(earlier, current);
    // Bytes QSettings would not write back as they are.
    const QByteArray earlierBytes = "; as the user left it\n[General]\nk = earlier\n\n[hints]\nshown=true\n";
    const QByteArray currentBytes = "[General]\nk=current\n";
    struct Case {
        const char* name;
        bool earlierThere;
        bool currentThere;
        bool moves;
    };
    // The store moves in just one of the four combinations: the earlier one is there and the
    // current one is not.
    const Case cases[] = {
        {"only the earlier store", true, false, true},
        {"both stores: the current one wins", true, true, false},
        {"only the current store", false, true, false},
        {"no store", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are cleared, because a store moved or left by the last case would change
        // which combination this one tests.
        QDir(QFileInfo(earlier).absolutePath()).removeRecursively();
        QDir(QFileInfo(current).absolutePath()).removeRecursively();
        if (c.earlierThere) {
            ASSERT_TRUE(test::writeBytes(earlier, earlierBytes));
        }
        if (c.currentThere) {
            ASSERT_TRUE(test::writeBytes(current, currentBytes));
        }
        const Result<bool> adopted = UserDefaults::adoptEarlierStore();
        ASSERT_TRUE(adopted.has_value()) << adopted.error().message.toStdString();
        EXPECT_EQ(*adopted, c.moves);
        if (c.moves) {
            // The bytes are compared before UserDefaults opens the file, so nothing done by that
            // instance can affect the comparison.
            EXPECT_EQ(bytesAt(current), earlierBytes);
            EXPECT_FALSE(QFileInfo::exists(earlier));
            EXPECT_EQ(UserDefaults(current).stringValue(QStringLiteral("k")), QStringLiteral("earlier"));
            // Once: nothing is left to move.
            EXPECT_EQ(UserDefaults::adoptEarlierStore(), Result<bool>(false));
            continue;
        }
        // Without a move both places must stay as they were: existing files keep their bytes, and
        // no current store is created out of nothing.
        if (c.earlierThere) {
            EXPECT_EQ(bytesAt(earlier), earlierBytes);
        }
        if (c.currentThere) {
            EXPECT_EQ(bytesAt(current), currentBytes);
        } else {
            EXPECT_FALSE(QFileInfo::exists(current));
        }
    }
}
