#pragma once

#include "platform/KeychainBackend.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace larkspin::test {

// An in-memory secret store that records every call and can be told to fail.
class FakeKeychainBackend final : public KeychainBackend {
public:
    Result<void> write(const QString& service, const QString& account, const QByteArray& data) override;
    Result<std::optional<QByteArray>> read(const QString& service, const QString& account) override;
    Result<void> remove(const QString& service, const QString& account) override;

    // Direct access to the items, not recorded as calls.
    void put(const QString& service, const QString& account, const QByteArray& data);
    std::optional<QByteArray> item(const QString& service, const QString& account) const;
    int itemCount() const;

    // Every call so far as "write:<account>", "read:<account>", "remove:<account>".
    QStringList calls() const;
    int callCount(const QString& prefix) const;
    void forgetCalls();

    // While set, calls of that kind fail with this error and change nothing.
    void failWrites(std::optional<Error> error);
    void failReads(std::optional<Error> error);
    void failRemoves(std::optional<Error> error);
    // While held, reads wait (on the caller's thread, the keychain's queue)
    // until released: a Keychain that answers late.
    void holdReads(bool held);

private:
    using Key = std::pair<QString, QString>;

    mutable std::mutex lock_;
    std::condition_variable released_;
    bool readsHeld_ = false;
    QMap<Key, QByteArray> items_;
    QStringList calls_;
    std::optional<Error> writeError_;
    std::optional<Error> readError_;
    std::optional<Error> removeError_;
};

} // namespace larkspin::test
