/*
 * Checks which paths are accepted as a private folder, using real files under a temporary root.
 * Each row arranges something at the same nested path, then ensure() either returns that path with
 * mode 0700 or refuses with a reason and leaves the mode alone. The process umask is part of the
 * input, so the loop saves it and puts it back around every call.
 */
#include "platform/linux/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace larkspin;

namespace {

// lstat looks at a link itself, not its target. Nothing at the path gives 0.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void setMode(const QString& path, mode_t mode)
{
    ::chmod(QFile::encodeName(path).constData(), mode);
}

} // namespace

TEST(PrivateFolder, UsesOnlyAFolderOfThisUserThatNoOneElseCanEnter)
{
    struct Case {
        const char* name;
        // Puts something at the path (or nothing).
        std::function<void(const QString& path, const QString& root)> arrange;
        // Empty when the folder is usable, else a word of the reason.
        QString refusal;
        // A row that sets this must stand last, since the skip ends the whole test.
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"missing, with missing parents", [](const QString&, const QString&) {}, {}},
        {"missing, under a umask that drops the owner's write bit",
         [](const QString& path, const QString&) {
             // The parents are made before the umask changes, so only the folder itself meets it.
             // A folder asked for with 0700 comes out as 0700 & ~0277 = 0500, so the mode has to
             // be set after creation.
             QDir().mkpath(QFileInfo(path).absolutePath());
             ::umask(0277);
         }, {}},
        {"a private folder already", [](const QString& path, const QString&) {
             QDir().mkpath(path);
             setMode(path, 0700);
         }, {}},
        {"a private folder with the set-group-id bit its parent passed on",
         [](const QString& path, const QString&) {
             QDir().mkpath(path);
             // 02700 & 0777 is 0700, which is why the check below leaves out the set-group-id bit.
             setMode(path, 02700);
         }, {}},
        {"a folder others can enter", [](const QString& path, const QString&) {
             QDir().mkpath(path);
             setMode(path, 0755);
         }, QStringLiteral("its mode is 0755")},
        {"a link to a private folder", [](const QString& path, const QString& root) {
             QDir().mkpath(root + QStringLiteral("/elsewhere"));
             // The target would pass on its own, so the link is the only ground for refusal.
             setMode(root + QStringLiteral("/elsewhere"), 0700);
             QDir().mkpath(QFileInfo(path).absolutePath());
             QFile::link(root + QStringLiteral("/elsewhere"), path);
         }, QStringLiteral("link")},
        {"a file", [](const QString& path, const QString&) {
             QDir().mkpath(QFileInfo(path).absolutePath());
             QFile file(path);
             file.open(QIODevice::WriteOnly);
         }, QStringLiteral("not a folder")},
        {"a folder of another user", [](const QString& path, const QString&) {
             QDir().mkpath(path);
             // The mode is already right, which leaves the owner as the only ground.
             setMode(path, 0700);
             [[maybe_unused]] const int changed = ::chown(QFile::encodeName(path).constData(), 65534, 65534);
         }, QStringLiteral("belongs to user id 65534"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            // The last case: the others have run.
            GTEST_SKIP() << "only root can hand a folder to another user (CI runs as root); " << c.name
                         << " was not tried";
        }
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString path = root.filePath(QStringLiteral("cache/app/runtime"));
        // umask() can be read only by setting it, so a dummy value goes in and the old one
        // straight back.
        const mode_t umask = ::umask(077);
        ::umask(umask);
        c.arrange(path, root.path());
        const mode_t before = modeOf(path);
        // The umask is restored before any assertion, because a failing ASSERT returns at once and
        // would leave 0277 for later tests.
        const Result<QString> folder = PrivateFolder::ensure(path);
        ::umask(umask);
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(folder.has_value()) << folder.error().message.toStdString();
            EXPECT_EQ(*folder, path);
            EXPECT_EQ(modeOf(path) & 0777, mode_t(0700));
        } else {
            ASSERT_FALSE(folder.has_value());
            EXPECT_EQ(folder.error().code, QStringLiteral("private_folder"));
            EXPECT_TRUE(folder.error().message.contains(c.refusal)) << folder.error().message.toStdString();
            EXPECT_TRUE(folder.error().message.contains(path)) << folder.error().message.toStdString();
            // Refusing must not repair: 0755 stays 0755.
            EXPECT_EQ(modeOf(path), before) << "a refused folder was changed";
        }
    }
}
