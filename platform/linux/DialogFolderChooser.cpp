/*
 * Shows a folder dialog and suspends the coroutine until it finishes, so the event loop keeps
 * running while the user chooses.
 */
#include "platform/linux/DialogFolderChooser.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace larkspin {

QCoro::Task<std::optional<QString>> DialogFolderChooser::chooseFolder(Request request)
{
    QPointer<QFileDialog> dialog = new QFileDialog(nullptr, request.message,
                                                   request.startFolder.isEmpty() ? QDir::homePath()
                                                                                 : request.startFolder);
    // The selection is read after the dialog has closed, so closing must not delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.acceptLabel);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();

    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The guarded pointer is null if something deleted the dialog during the wait; there is then
    // no selection to read.
    if (!dialog) {
        co_return std::nullopt;
    }
    const QStringList picked = dialog->selectedFiles();
    // Deferred, as the coroutine may have been resumed from inside the dialog's own signal.
    dialog->deleteLater();
    if (result != QDialog::Accepted || picked.isEmpty()) {
        co_return std::nullopt;
    }
    co_return picked.first();
}

} // namespace larkspin
