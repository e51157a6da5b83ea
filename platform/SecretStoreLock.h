#pragma once

#include <QObject>

namespace larkspin {

// The user's secret store can be locked (as it is in an auto-login session
// until the user unlocks it): nothing in it can be read then, and that says
// nothing about what it holds. This tells when it unlocks, and asks the
// desktop to show its unlock prompt. Main thread.
class SecretStoreLock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SecretStoreLock() override = default;

    // Asks the store to show the desktop's unlock prompt, once for each time
    // it is found locked; nothing happens where it offers none.
    virtual void requestUnlock() = 0;
    // A caller found the store locked: from now on unlocked() follows the
    // first answer or change that shows it unlocked, once for each lock.
    virtual void watch() = 0;

signals:
    void unlocked();
};

} // namespace larkspin
