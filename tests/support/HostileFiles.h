#pragma once

// What a clumsy user or a hostile local process leaves where the app keeps a
// stored document: the same table for every document and every reader.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace larkspin::test {

struct HostileFile {
    const char* name;
    // Puts the thing at `path`; `valid` is a document the reader would take,
    // `cap` the reader's size limit. False when it could not be made.
    std::function<bool(const QString& path, const QByteArray& valid, qint64 cap)> make;
};

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The permission bits of what `path` leads to; 0 when nothing is there.
inline mode_t modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

inline std::vector<HostileFile> hostileFiles()
{
    const auto link = [](const char* target) {
        return [target](const QString& path, const QByteArray&, qint64) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            return QFile::link(QString::fromLatin1(target), path);
        };
    };
    return {
        {"link to /dev/zero", link("/dev/zero")},
        {"link to /dev/urandom", link("/dev/urandom")},
        {"dangling link", link("/nonexistent/larkspin-test-target")},
        {"FIFO",
         [](const QString& path, const QByteArray&, qint64) {
             QDir().mkpath(QFileInfo(path).absolutePath());
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         }},
        {"folder", [](const QString& path, const QByteArray&, qint64) { return QDir().mkpath(path); }},
        {"valid but over the cap",
         [](const QString& path, const QByteArray& valid, qint64 cap) {
             return writeBytes(path, valid + QByteArray(cap + 1 - valid.size(), ' '));
         }},
        {"garbage",
         [](const QString& path, const QByteArray&, qint64) {
             return writeBytes(path, QByteArray("\x00\xff{\"\x01garbage", 12));
         }},
    };
}

// The names beside `path` that a reader moved it to.
inline QStringList keptAside(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".bad-*")},
                                QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace larkspin::test
