/*
 * Swaps the process's folder variables for paths in a temporary directory before a test and puts
 * the old values back after it, with saved_ carrying them between the two.
 */
#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace larkspin::test {

void TempAppFolders::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    const std::map<QByteArray, QString> vars = {
        {"HOME", dir_.path()},
        {"XDG_DATA_HOME", dir_.filePath("data")},
        {"XDG_CACHE_HOME", dir_.filePath("cache")},
        {"XDG_CONFIG_HOME", dir_.filePath("config")},
        {"XDG_STATE_HOME", dir_.filePath("state")},
        {"XDG_RUNTIME_DIR", dir_.filePath("runtime")},
    };
    for (const auto& [name, value] : vars) {
        // An unset variable is kept apart from an empty one, so that TearDown can remove it again
        // rather than leave it set.
        saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        QDir().mkpath(value);
        qputenv(name, value.toUtf8());
    }
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(dir_.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Test mode would add its own ".qttest" folders; the fixture's root is
    // already private to the test.
    QStandardPaths::setTestModeEnabled(false);
}

void TempAppFolders::TearDown()
{
    QStandardPaths::setTestModeEnabled(true);
    for (const auto& [name, value] : saved_) {
        if (value) {
            qputenv(name, *value);
        } else {
            qunsetenv(name);
        }
    }
}

} // namespace larkspin::test
