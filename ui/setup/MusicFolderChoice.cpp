/*
 * Runs the folder chooser as a coroutine kept in a task slot, while an open flag refuses a second
 * run. The coroutine waits for the answer, lowers the flag, passes on a pick and then calls back.
 */
#include "ui/setup/MusicFolderChoice.h"

#include "platform/FolderChooser.h"
#include "sources/localfiles/LocalFilesStore.h"

namespace larkspin {

MusicFolderChoice::MusicFolderChoice(FolderChooser& chooser, LocalFilesStore& store, QObject* parent)
    : QObject(parent), chooser_(chooser), store_(store)
{
}

void MusicFolderChoice::run(std::function<void()> closed)
{
    if (open_) {
        return;
    }
    setOpen(true);
    // The lambda is mutable so that the callback can be moved into the coroutine's own parameter,
    // which lives through the wait.
    task_.replace([this, closed = std::move(closed)](std::stop_token stop) mutable {
        return choose(std::move(closed), stop);
    });
}

QCoro::Task<> MusicFolderChoice::choose(std::function<void()> closed, std::stop_token stop)
{
    FolderChooser::Request request{QStringLiteral("Choose a folder of music. Sub-folders are included."),
                                   QStringLiteral("Use This Folder"), store_.folderPath()};
    const std::optional<QString> picked = co_await chooser_.chooseFolder(std::move(request));
    // The wait can outlast this object, so the stop is checked before any member is touched.
    if (stop.stop_requested()) {
        co_return;
    }
    setOpen(false);
    if (picked) {
        store_.chooseFolder(*picked);
    }
    if (closed) {
        closed();
    }
}

void MusicFolderChoice::setOpen(bool open)
{
    if (open_ != open) {
        open_ = open;
        emit isOpenChanged();
    }
}

} // namespace larkspin
