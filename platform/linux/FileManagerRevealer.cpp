/*
 * Reveals a file through an asynchronous D-Bus call and falls back to opening its folder, at once
 * when the bus is not connected or later when the call ends in an error.
 */
#include "platform/linux/FileManagerRevealer.h"

#include "platform/BrowserLauncher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QUrl>

namespace larkspin {

FileManagerRevealer::FileManagerRevealer(const QDBusConnection& bus, BrowserLauncher& programs, QObject* parent)
    : QObject(parent), bus_(bus), programs_(programs)
{
}

void FileManagerRevealer::reveal(const QString& filePath)
{
    if (filePath.isEmpty()) {
        return;
    }
    if (!bus_.isConnected()) {
        openFolder(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(path),
                                                       QString::fromLatin1(interface), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, not paths, and a startup ID, which is left empty.
    call << QStringList{QUrl::fromLocalFile(filePath).toString()} << QString();
    // No answer within 3000 ms counts as an error and so leads to the fallback. As a child of this
    // object, the watcher goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, filePath](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError()) {
            openFolder(filePath);
        }
    });
}

void FileManagerRevealer::openFolder(const QString& filePath)
{
    const QString opener = programs_.findProgram(QStringLiteral("xdg-open"));
    if (!opener.isEmpty()) {
        programs_.start(opener, {QFileInfo(filePath).absolutePath()});
    }
}

} // namespace larkspin
