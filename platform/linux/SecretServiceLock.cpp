#include "platform/linux/SecretServiceLock.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace larkspin {

namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
// The collection that new items go to, whatever its real name.
const QString kDefaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");
// A service that does not answer in this time is taken as not answering.
constexpr int kCallTimeoutMs = 5000;

QDBusMessage lockedQuery()
{
    QDBusMessage query = QDBusMessage::createMethodCall(kService, kDefaultCollection,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    query << kCollectionInterface << QStringLiteral("Locked");
    return query;
}

std::optional<bool> lockedFrom(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool) {
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace

SecretServiceLock::SecretServiceLock(const QDBusConnection& bus, QObject* parent)
    : SecretStoreLock(parent)
    , bus_(bus)
{
}

std::optional<bool> SecretServiceLock::defaultCollectionLocked(const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return lockedFrom(bus.call(lockedQuery(), QDBus::Block, kCallTimeoutMs));
}

void SecretServiceLock::watch()
{
    if (!bus_.isConnected()) {
        return;
    }
    watching_ = true;
    if (!subscribed_) {
        // Every lock and unlock of a collection comes with this signal.
        subscribed_ = bus_.connect(kService, kServicePath, kServiceInterface, QStringLiteral("CollectionChanged"),
                                   this, SLOT(collectionChanged()));
    }
    // It may have been unlocked between the caller's read and now.
    checkLocked();
}

void SecretServiceLock::collectionChanged()
{
    if (watching_) {
        checkLocked();
    }
}

void SecretServiceLock::checkLocked()
{
    const quint64 check = ++checks_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(lockedQuery(), kCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, check] {
        pending->deleteLater();
        if (check != checks_ || !watching_ || lockedFrom(pending->reply()) != false) {
            return;
        }
        watching_ = false;
        promptAsked_ = false;
        emit unlocked();
    });
}

void SecretServiceLock::requestUnlock()
{
    if (promptAsked_ || !bus_.isConnected()) {
        return;
    }
    promptAsked_ = true;
    QDBusMessage unlock = QDBusMessage::createMethodCall(kService, kServicePath, kServiceInterface,
                                                         QStringLiteral("Unlock"));
    unlock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kDefaultCollection)});
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(unlock, kCallTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QList<QDBusObjectPath>, QDBusObjectPath> reply = *pending;
        if (reply.isError()) {
            return;
        }
        // "/" means no prompt is needed: the service unlocked without one.
        const QString prompt = reply.argumentAt<1>().path();
        if (prompt.isEmpty() || prompt == u"/") {
            collectionChanged();
            return;
        }
        showPrompt(prompt);
    });
}

void SecretServiceLock::showPrompt(const QString& promptPath)
{
    // The prompt ends with Completed whatever the user does; a dismissed one
    // leaves the collection locked and the watch waiting.
    bus_.connect(kService, promptPath, kPromptInterface, QStringLiteral("Completed"), this,
                 SLOT(collectionChanged()));
    QDBusMessage show = QDBusMessage::createMethodCall(kService, promptPath, kPromptInterface, QStringLiteral("Prompt"));
    // No window of ours to attach the prompt to.
    show << QString();
    bus_.asyncCall(show, kCallTimeoutMs);
}

} // namespace larkspin
