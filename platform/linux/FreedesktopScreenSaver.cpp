/*
 * Keeps one flag in step with the screen saver service from two sources, the answers to GetActive
 * and the ActiveChanged signal. Both end in apply(), which emits only when the flag changes.
 * read() tries the paths one after another, calling itself from its reply handler, and a shared
 * generation counter discards overtaken answers.
 */
#include "platform/linux/FreedesktopScreenSaver.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace larkspin {

namespace {

constexpr int kScreenSaverCallTimeoutMs = 5000;

} // namespace

FreedesktopScreenSaver::FreedesktopScreenSaver(const QDBusConnection& bus, QObject* parent)
    : ScreenSaverState(parent), bus_(bus)
{
    if (!bus_.isConnected()) {
        return;
    }
    // Subscribed before the first read, so that a change made while it is under way is still
    // heard.
    for (const char* path : paths) {
        bus_.connect(QString::fromLatin1(service), QString::fromLatin1(path), QString::fromLatin1(interface),
                     QStringLiteral("ActiveChanged"), this, SLOT(apply(bool)));
    }
    auto* owner = new QDBusServiceWatcher(QString::fromLatin1(service), bus_,
                                          QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(owner, &QDBusServiceWatcher::serviceRegistered, this, [this] { read(); });
    connect(owner, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // Makes the answers still under way stale; a late one could otherwise set the flag after
        // the service has gone.
        ++generation_;
        apply(false);
    });
    read();
}

void FreedesktopScreenSaver::read(std::size_t pathIndex)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service),
                                                       QString::fromLatin1(paths[pathIndex]),
                                                       QString::fromLatin1(interface), QStringLiteral("GetActive"));
    // Only a read from the first path opens a new generation. If it makes the counter 4, the try
    // at the second path stays 4, and a newer read makes it 5 and so drops both.
    const quint64 generation = pathIndex == 0 ? ++generation_ : generation_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kScreenSaverCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, pathIndex](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                if (generation != generation_) {
                    return;
                }
                const QDBusMessage reply = done->reply();
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    // The signature is tested first, so an answer without arguments never reaches
                    // constFirst().
                    apply(reply.signature() == QLatin1String("b") && reply.arguments().constFirst().toBool());
                } else if (pathIndex + 1 < paths.size()) {
                    read(pathIndex + 1);
                } else {
                    apply(false);
                }
            });
}

void FreedesktopScreenSaver::apply(bool active)
{
    if (active == active_) {
        return;
    }
    active_ = active;
    emit activeChanged(active);
}

} // namespace larkspin
