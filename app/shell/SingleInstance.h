#pragma once

#include "core/async/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

class QLocalServer;

namespace larkspin {

// One running Larkspin per user and build: the first process listens on a
// local socket in a folder only this user can enter; a later one hands its
// arguments over and exits, so two processes never write the same files.
// Both ends talk only to a process of their own user.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Largest hand-over accepted, in bytes.
    static constexpr qint64 maximumMessageBytes = 64 * 1024;
    // How long a launch waits for a running instance that is too busy to
    // take its hand-over; that instance is alive, so a launch that waits
    // longer fails rather than start a second one beside it.
    static constexpr std::chrono::milliseconds defaultHandOverBudget{10'000};

    // socketPath: the socket, in a folder private to this user
    // (defaultSocketPath).
    explicit SingleInstance(QString socketPath, std::chrono::milliseconds handOverBudget = defaultHandOverBudget,
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome { primary, handedOver, failed };

    // Becomes the primary instance, or hands `arguments` to the running one.
    Outcome claim(const QStringList& arguments);
    // Why the last claim failed, in a sentence for the user.
    QString failure() const { return failure_; }

    QString socketPath() const { return socketPath_; }

    // The socket for `name` (the build's application identifier) in the
    // user's runtime folder or, when there is none, in a folder of the app's
    // own in the user's cache; an error when that folder is not private to
    // this user.
    static Result<QString> defaultSocketPath(const QString& name);

signals:
    // In the primary instance: what a later launch handed over.
    void received(const QStringList& arguments);

private:
    enum class Delivery { delivered, nobodyListens, failed };
    Delivery handOver(const QStringList& arguments);
    void acceptConnections();

    QString socketPath_;
    std::chrono::milliseconds handOverBudget_;
    QString failure_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace larkspin
