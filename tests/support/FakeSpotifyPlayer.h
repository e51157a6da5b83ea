#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealTimeWait.h"

#include <QRegularExpression>
#include <QStringList>

namespace larkspin::test {

// The fake Spotify client (tests/support/fakespotify) as a peer on a private
// session bus: started with that bus as its session bus, scripted through
// its input, and read through the lines it prints (see its main.cpp).
class FakeSpotifyPlayer {
public:
    // Empty on success, else why not. The program owns the client's bus name
    // once this returns.
    QString start(const QString& program, const PrivateSessionBus& bus)
    {
        QProcess& process = child_.prepare(SIGTERM);
        process.setProcessEnvironment(bus.environment());
        process.setProcessChannelMode(QProcess::SeparateChannels);
        if (const QString failed = child_.start(program, {}); !failed.isEmpty()) {
            return failed;
        }
        return child_.waitUntilUp(QStringLiteral("\"ready\" line (its bus name owned)"), [this] {
            collect();
            return lines_.contains(QStringLiteral("ready"));
        });
    }

    // One script line; fields joined by tabs.
    void send(const QStringList& fields)
    {
        child_->write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
        child_->waitForBytesWritten(1000);
    }

    // Waits (real time: the player is another process) until it has printed
    // the line; every line it printed so far stays in lines().
    bool waitForLine(const QString& line, int timeoutMs = 5000)
    {
        return waitUntil(
            [&] {
                collect();
                return lines_.contains(line);
            },
            timeoutMs);
    }

    // The player's "call ..." lines so far.
    QStringList calls()
    {
        collect();
        return lines_.filter(QRegularExpression(QStringLiteral("^call ")));
    }

    void stop() { child_.stop(); }

private:
    void collect()
    {
        while (child_.isRunning() && child_->canReadLine()) {
            lines_ << QString::fromUtf8(child_->readLine()).trimmed();
        }
        if (child_.isRunning() && child_->bytesAvailable() == 0) {
            child_->waitForReadyRead(0);
        }
    }

    ChildProcess child_;
    QStringList lines_;
};

} // namespace larkspin::test
