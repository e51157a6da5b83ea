/*
 * Holds the raw content of two configuration files, refreshed when the watcher reports their
 * folder changed. Each picture request is worked out from the held content, so it depends on no
 * fresh read of them.
 */
#include "platform/linux/KdeDesktopPicture.h"

#include "platform/linux/DesktopPicturePolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspin {

namespace {

QByteArray contentOf(const QString& path)
{
    // Only a plain file: a FIFO would hold the main thread in open().
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > KdeDesktopPicture::maxFileBytes) {
        return {};
    }
    // Asks for one byte over the limit, so a file that grew after the size check is noticed and
    // counts as empty instead of being cut short.
    const QByteArray content = file.read(KdeDesktopPicture::maxFileBytes + 1);
    return content.size() > KdeDesktopPicture::maxFileBytes ? QByteArray() : content;
}

} // namespace

KdeDesktopPicture::KdeDesktopPicture(QProcessEnvironment environment, QObject* parent)
    : DesktopPicture(parent)
{
    folder_ = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // Unset, empty and relative values all fail this test.
    if (!QDir::isAbsolutePath(folder_)) {
        folder_ = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    }
    QObject::connect(&watcher_, &FolderWatcher::changed, this, [this] { read(); });
    // Watched before the first read, so a change made during it leads to another.
    watcher_.watch({folder_});
    read();
}

std::optional<QString> KdeDesktopPicture::pictureFile(const QString& screenName) const
{
    return DesktopPicturePolicy::kdePicture(appletsrc_, plasmashellrc_, screenName);
}

void KdeDesktopPicture::read()
{
    QByteArray appletsrc = contentOf(folder_ + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    QByteArray plasmashellrc = contentOf(folder_ + QStringLiteral("/plasmashellrc"));
    // Any entry changing in the folder leads here, so unrelated changes stop at this comparison.
    if (appletsrc == appletsrc_ && plasmashellrc == plasmashellrc_) {
        return;
    }
    appletsrc_ = std::move(appletsrc);
    plasmashellrc_ = std::move(plasmashellrc);
    emit changed();
}

} // namespace larkspin
