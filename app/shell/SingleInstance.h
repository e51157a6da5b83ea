#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

namespace larkspin {

// One running Larkspin per user and build: the first process listens on a
// local socket in the user's runtime folder; a later one hands its
// arguments over and exits, so two processes never write the same files.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Largest hand-over accepted, in bytes.
    static constexpr qint64 maximumMessageBytes = 64 * 1024;

    // name: the socket's file name (the build's application identifier).
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome { primary, handedOver, failed };

    // Becomes the primary instance, or hands `arguments` to the running one.
    Outcome claim(const QStringList& arguments);

    QString socketPath() const { return socketPath_; }

    static QString defaultSocketPath(const QString& name);

signals:
    // In the primary instance: what a later launch handed over.
    void received(const QStringList& arguments);

private:
    bool handOver(const QStringList& arguments);
    void acceptConnections();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace larkspin
