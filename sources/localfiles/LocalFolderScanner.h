#pragma once

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/ScannedFile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>

// The background half of a scan: plain values in and out, run off the main
// thread. Every step looks at the stop token and gives up early once a stop
// is requested.
namespace larkspin::LocalFolderScanner {

using Log = std::function<void(const QString& message)>;
using ReadTag = std::function<ScannedFile(const QString& path)>;

struct Enumeration {
    QStringList files;   // audio files, in enumeration order
    QStringList folders; // every folder walked, the root first
    bool truncated = false;
};

// One directory read per folder and no look at each file beyond its entry
// (where the entry does not tell a file from a folder, one lstat does).
// Hidden entries and symbolic links are not followed or listed (no loops);
// unreadable folders are logged and skipped. `onFile` sees each file as soon
// as it is found.
std::optional<Enumeration> enumerate(const QString& root, int limit, const std::stop_token& stop,
                                     const Log& log, const std::function<void(const QString& path)>& onFile = {});

struct Request {
    QString root;
    double fetchedAt = 0;
    QList<ScannedFile> previous; // the last scan's files, for unchanged files
    ReadTag readTag;             // LocalTagReader::readTag when empty
};

struct Outcome {
    QList<ScannedFile> files; // in album order; the next rescan's `previous`
    LocalFilesPolicy::Library library;
    QStringList folders;
    bool truncated = false;
};

// Walks the folder on the calling thread while maxConcurrentTagReads readers
// read each file as soon as it is found (a file whose stamp matches its
// record in `previous` keeps that record unread; a file gone before it was
// read is left out), then the album order and the library. Nothing once a
// stop is requested.
std::optional<Outcome> scan(const Request& request, const std::stop_token& stop, const Log& log);

} // namespace larkspin::LocalFolderScanner
