#pragma once

// A program of another user that listens on a local socket where this
// user's launches might look for their running instance, as an account
// that got there first would, and prints whatever each connection sends.

#include "tests/support/AnotherUser.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RealTimeWait.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace larkspin::test {

class SquattingSocket {
public:
    // Listens at `socketPath` after making each of `folders` first (as its
    // own, mode 0700). Empty once it listens, else why not.
    QString start(const QString& socketPath, const QStringList& folders = {})
    {
        static const QString script = QStringLiteral(
            "import os, socket, sys\n"
            "for folder in sys.argv[2:]:\n"
            "    os.mkdir(folder, 0o700)\n"
            "server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)\n"
            "server.bind(sys.argv[1])\n"
            "server.listen(8)\n"
            "print('listening', flush=True)\n"
            "while True:\n"
            "    connection, _ = server.accept()\n"
            "    data = b''\n"
            "    while chunk := connection.recv(65536):\n"
            "        data += chunk\n"
            "    print('received', data, flush=True)\n"
            "    connection.close()\n");
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
        if (python.isEmpty()) {
            return QStringLiteral("no python3 in /usr/bin");
        }
        const auto [program, arguments] =
            AnotherUser::command(python, QStringList{QStringLiteral("-c"), script, socketPath} + folders);
        QProcess& process = process_.prepare();
        process.setProcessChannelMode(QProcess::MergedChannels);
        if (QString why = process_.start(program, arguments); !why.isEmpty()) {
            return why;
        }
        if (!waitUntil([&] { return output().contains("listening") || !process_.isRunning(); })
            || !process_.isRunning()) {
            return QStringLiteral("the squatter did not listen: ") + QString::fromUtf8(output());
        }
        return {};
    }

    // Everything it printed so far.
    QByteArray output()
    {
        output_ += process_->readAll();
        return output_;
    }

private:
    ChildProcess process_;
    QByteArray output_;
};

} // namespace larkspin::test
