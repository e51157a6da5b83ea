/*
 * Checks how a user's own desktop entry yields to the installed one, on real files in temporary
 * folders. The fixture writes an installed entry that starts `program`. The test then puts
 * different user copies in the data folder, calls yieldToInstalled and compares the bytes left
 * behind.
 */
#include "platform/linux/XdgApplicationEntry.h"

#include "tests/support/TempAppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin::test {
namespace {

class UserApplicationEntry : public TempAppFolders {
protected:
    void SetUp() override
    {
        TempAppFolders::SetUp();
        installed = path(QStringLiteral("prefix/share/applications/larkspin.desktop"));
        // X-From tells the two entries apart, since their Exec lines can be identical.
        ASSERT_TRUE(write(installed, "[Desktop Entry]\nExec=\"" + program.toUtf8() + "\" %u\nX-From=package\n"));
    }
    static bool write(const QString& file, const QByteArray& bytes)
    {
        // Opening for writing creates the file but not its folders.
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        // The marker keeps a missing file distinct from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    // Set while the fixture is constructed, so it is ready when SetUp writes the Exec line.
    QString program = path(QStringLiteral("prefix/bin/larkspin"));
    QString installed;
};

TEST_F(UserApplicationEntry, ABuildTreesCopyGivesWayToTheInstalledEntry)
{
    EXPECT_EQ(XdgApplicationEntry::defaultDataHome(), path(QStringLiteral("data")));
    const XdgApplicationEntry entry(QStringLiteral("larkspin.desktop"));
    EXPECT_EQ(entry.userEntryPath(), path(QStringLiteral("data/applications/larkspin.desktop")));
    struct Case {
        const char* name;
        std::optional<QByteArray> user; // none: no copy of the user's own
        QByteArray after;
    };
    const QByteArray ours = "[Desktop Entry]\nExec=\"" + program.toUtf8() + "\" %u\nX-From=user\n";
    const Case cases[] = {
        {"a build tree's copy", "[Desktop Entry]\nExec=\"/src/build/default/bin/larkspin\" %u\n", read(installed)},
        {"a copy without Exec", "[Desktop Entry]\nName=Larkspin\n", read(installed)},
        {"a copy that starts this program", ours, ours},
        {"no copy", std::nullopt, "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "no copy" case would find the file left by the case before it.
        QFile::remove(entry.userEntryPath());
        if (c.user) {
            ASSERT_TRUE(write(entry.userEntryPath(), *c.user));
        }
        // A value means the call succeeded, not that it changed something: the last two cases
        // expect one too.
        EXPECT_TRUE(entry.yieldToInstalled(installed, program).has_value());
        EXPECT_EQ(read(entry.userEntryPath()), c.after);
    }

    // The installed entry unreadable: the user's copy stays as it was.
    ASSERT_TRUE(write(entry.userEntryPath(), "[Desktop Entry]\nExec=/gone/larkspin\n"));
    // This Exec names another program, so only the failed read keeps the copy from being replaced.
    EXPECT_FALSE(entry.yieldToInstalled(path(QStringLiteral("nowhere.desktop")), program).has_value());
    EXPECT_EQ(read(entry.userEntryPath()), QByteArray("[Desktop Entry]\nExec=/gone/larkspin\n"));
}

} // namespace
} // namespace larkspin::test
