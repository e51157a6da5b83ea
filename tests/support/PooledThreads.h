#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace larkspin::test {

// How often the threads that Qt's thread pools started in this process have
// been switched to so far: it grows whenever one of them takes work, as Qt's
// raster engine hands them a large blend or a glyph outline's fill.
inline qint64 pooledThreadsWork()
{
    qint64 switches = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)")) {
            continue;
        }
        QFile status(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!status.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches:")) {
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
    }
    return switches;
}

} // namespace larkspin::test
