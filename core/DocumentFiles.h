#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace larkspin {

// The file-system steps a document write takes, one call each, so that a
// test can make any one of them fail the way a full or read-only disk does.
// Every step reports its own failure; none is left for a later step to find.
class DocumentFiles {
public:
    virtual ~DocumentFiles() = default;

    // What stands at `path` without following a final link: none when
    // nothing does.
    struct Standing {
        bool regular = false;
        bool link = false;
        mode_t mode = 0; // permission bits
    };
    virtual std::optional<Standing> examine(const QString& path) = 0;
    // The path a link at `path` leads to, resolved to its end; none when it
    // leads nowhere.
    virtual std::optional<QString> resolve(const QString& path) = 0;

    // Makes the folder and its missing parents, each new one with `mode`.
    virtual Result<void> makeFolders(const QString& path, mode_t mode) = 0;
    // Creates a new, empty file that did not exist, with exactly `mode`.
    virtual Result<int> create(const QString& path, mode_t mode) = 0;
    // Hands every byte to the system; a short write is a failure.
    virtual Result<void> write(int handle, const QByteArray& bytes) = 0;
    // Waits until the system has the bytes on the disk.
    virtual Result<void> sync(int handle) = 0;
    virtual Result<void> close(int handle) = 0;
    virtual Result<void> rename(const QString& from, const QString& to) = 0;
    virtual void remove(const QString& path) = 0;
};

// The real file system, through the system calls themselves: nothing is
// buffered in between, so what the disk refuses is seen at the step that
// asked for it.
DocumentFiles& systemDocumentFiles();

} // namespace larkspin
