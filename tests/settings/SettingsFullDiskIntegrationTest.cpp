// The settings file on a real, small file system that fills up: what a user
// whose home folder is full meets.

#include "tests/settings/SettingsStoreFixture.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace larkspin::test {
namespace {

// A 64 KiB tmpfs mounted over a folder of the test's own, unmounted when it goes.
class SmallDisk {
public:
    // The folder has to exist before something can be mounted on it. Mounting needs privileges a
    // test run may lack, so a refusal is kept for the test to skip on.
    explicit SmallDisk(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder_);
        if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700")
            != 0) {
            refusal_ = QString::fromLocal8Bit(std::strerror(errno));
        }
    }
    // A lazy unmount succeeds even while a file on the disk is open. The disk is a local of the
    // test body, so it goes before the fixture's temporary folder does.
    ~SmallDisk()
    {
        if (mounted()) {
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
        }
    }
    // The error text doubles as the mark of a failed mount.
    bool mounted() const { return refusal_.isEmpty(); }
    QString refusal() const { return refusal_; }

    // Writes a filler file until the disk says it is full.
    bool fill() const
    {
        const int fd = ::open(QFile::encodeName(QDir(folder_).filePath(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const QByteArray block(512, 'f');
        int error = 0;
        // A short write goes on to the next round; a failing one ends the loop, and ENOSPC tells a
        // full disk from another error.
        while (error == 0) {
            if (::write(fd, block.constData(), block.size()) < 0) {
                error = errno;
            }
        }
        ::close(fd);
        return error == ENOSPC;
    }
    void makeRoom() const { QFile::remove(QDir(folder_).filePath(QStringLiteral("filler"))); }

private:
    QString folder_;
    QString refusal_;
};

using SettingsFullDisk = SettingsStoreFixture;

TEST_F(SettingsFullDisk, AFullDiskKeepsTheSavedSettingsAndSaysSoUntilThereIsRoom)
{
    // Mounted before open(), so that the store makes its files on the small disk.
    SmallDisk disk(QFileInfo(settingsPath()).absolutePath());
    if (!disk.mounted()) {
        GTEST_SKIP() << "a tmpfs could not be mounted here: " << disk.refusal().toStdString();
    }
    SettingsStore& store = open();
    store.setSetupCompleted(true);
    store.setLocalFilesEnabled(true);
    store.setPlaybackSource(PlaybackSource::localFiles);
    settle();
    ASSERT_TRUE(fileSettings().setupCompleted);

    ASSERT_TRUE(disk.fill());
    store.setHapticsEnabled(false);
    settle();
    store.setShowMiniSeekbar(true);
    settle();
    const SettingsPayload kept = fileSettings();
    EXPECT_TRUE(kept.setupCompleted) << "the file is whole, not emptied";
    EXPECT_EQ(kept.playbackSource, PlaybackSource::localFiles);
    EXPECT_TRUE(kept.hapticsEnabled);
    EXPECT_TRUE(store.savesFailing());
    // Two writes failed, and the log has one line for both.
    EXPECT_EQ(countLines(QStringLiteral("settings"), QStringLiteral("settings.json cannot be saved: ")), 1);
    // Hidden files are listed too, so a half-written copy would show.
    EXPECT_EQ(QDir(QFileInfo(settingsPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("filler"), QStringLiteral("settings.json")}));

    disk.makeRoom();
    // A new change starts the next write, which carries the two refused ones as well because the
    // whole payload is written.
    store.setShowVolumeControl(false);
    settle();
    EXPECT_FALSE(store.savesFailing());
    EXPECT_FALSE(fileSettings().hapticsEnabled);
    EXPECT_TRUE(fileSettings().showMiniSeekbar);
    close();
}

} // namespace
} // namespace larkspin::test
