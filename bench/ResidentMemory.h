#pragma once

#include <QFile>
#include <QList>

#include <unistd.h>

// The process's resident size now, in MiB (0 when /proc cannot be read).
inline double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    const double pages = fields.size() > 1 ? fields[1].toDouble() : 0;
    return pages * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
