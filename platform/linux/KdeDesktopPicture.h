#pragma once

#include "platform/DesktopPicture.h"
#include "platform/linux/InotifyFolderWatcher.h"

#include <QByteArray>
#include <QProcessEnvironment>

namespace larkspin {

// Plasma's picture per screen, from its desktop file
// ("plasma-org.kde.plasma.desktop-appletsrc") and the shell file that numbers
// the screens ("plasmashellrc") in the configuration folder. Both are small
// local files, read at the start and again when the folder changes; changed()
// is emitted when either file's content differs from the last read.
class KdeDesktopPicture final : public DesktopPicture {
public:
    // A file above this size is no configuration file of ours to read.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    explicit KdeDesktopPicture(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment(),
                               QObject* parent = nullptr);

    std::optional<QString> pictureFile(const QString& screenName) const override;

private:
    void read();

    QString folder_;
    InotifyFolderWatcher watcher_;
    QByteArray appletsrc_;
    QByteArray plasmashellrc_;
};

} // namespace larkspin
