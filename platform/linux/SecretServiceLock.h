#pragma once

#include "platform/SecretStoreLock.h"

#include <QDBusConnection>
#include <QString>

#include <optional>

namespace larkspin {

// The Secret Service's lock over D-Bus (org.freedesktop.secrets): the
// collection new items go to (the "default" alias) and its Locked property,
// the service's CollectionChanged signal, which comes with every lock and
// unlock, and Service.Unlock with the prompt object it answers, shown with
// Prompt.Prompt.
class SecretServiceLock final : public SecretStoreLock {
    Q_OBJECT
public:
    explicit SecretServiceLock(const QDBusConnection& bus, QObject* parent = nullptr);

    // Blocking, on any thread: whether the default collection is locked;
    // none when no Secret Service answers or it has no default collection.
    static std::optional<bool> defaultCollectionLocked(const QDBusConnection& bus);

    void requestUnlock() override;
    void watch() override;

private Q_SLOTS:
    void collectionChanged();

private:
    void checkLocked();
    void showPrompt(const QString& promptPath);

    QDBusConnection bus_;
    bool watching_ = false;
    bool subscribed_ = false;
    bool promptAsked_ = false;
    // Checks still on their way; an older answer never overrides a newer one.
    quint64 checks_ = 0;
};

} // namespace larkspin
