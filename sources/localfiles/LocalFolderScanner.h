#pragma once

#include "sources/localfiles/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The background half of a scan: plain values in and out, run off the main
// thread. Every step looks at `cancelled` and gives up early when it is set.
namespace larkspin::LocalFolderScanner {

using Log = std::function<void(const QString& message)>;

struct Enumeration {
    QStringList files;   // audio files, in enumeration order
    QStringList folders; // every folder walked, the root first
    bool truncated = false;
};

// Hidden entries and symbolic links are not followed or listed (no loops);
// unreadable folders are logged and skipped.
std::optional<Enumeration> enumerate(const QString& root, int limit, const std::atomic_bool& cancelled,
                                     const Log& log);

// One record per path, in path order, read `concurrency` files at a time.
// Paths not reached because of cancellation are left out.
QList<ScannedFile> readTags(const QStringList& paths, int concurrency, const std::atomic_bool& cancelled,
                            const std::function<ScannedFile(const QString&)>& readOne);

struct Outcome {
    QList<ScannedFile> files; // in album order
    QStringList folders;
    bool truncated = false;
};

// Enumerate, sort by path, read tags, album order. Nothing when cancelled.
std::optional<Outcome> scan(const QString& root, const std::atomic_bool& cancelled, const Log& log);

} // namespace larkspin::LocalFolderScanner
