#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

namespace larkspin {
class DocumentFiles;
}

// The one reader and writer of the app's own stored documents (settings,
// history, favourites, queues, state caches, cache records): bytes only;
// each document's own reader decodes them.
namespace larkspin::StoredDocument {

// The whole document when `path` names a regular file (a symbolic link is
// followed) of at most maxBytes. Fails with "not_found" when nothing is
// there, "read_failed" for anything else: a link to a device, a FIFO (never
// opened in a way that waits for a writer), a folder, a dangling link, a file
// over the cap, one that cannot be read.
Result<QByteArray> read(const QString& path, qint64 maxBytes);

// "state.json.bad-20261216T041500Z" beside the file, for the UTC time given;
// a counter is added when that name is already taken.
QString asideName(const QString& path, const QDateTime& at);

// Moves whatever is at `path` (file, link, FIFO or folder) to
// asideName(path, at) and answers the new path.
Result<QString> keepAside(const QString& path, const QDateTime& at);

// Reads the document and hands its bytes to `decode`. One that cannot be read
// or that `decode` refuses is moved aside at once, so the next start goes on
// with the defaults and the next write is not refused by it. Fails with
// "not_found" when nothing is there; otherwise the error says why and where
// the document went.
template <typename T>
Result<T> load(const QString& path, qint64 maxBytes, const QDateTime& at,
               const std::function<std::optional<T>(const QByteArray&)>& decode);

struct WriteOptions {
    // The mode of a document written for the first time: the user's data is
    // theirs alone. A document that is rewritten keeps the mode it has.
    mode_t newFileMode = 0600;
    // The file system's steps; the real one when none.
    DocumentFiles* files = nullptr;
};

// Replaces the document at `path` whole with `bytes`: a new copy beside it is
// written, stored on the disk and closed, each step checked, and only then
// renamed over the old one, so a full or read-only disk leaves the old
// document as it was (and no copy behind). Missing folders are made with
// mode 0700. A link to a regular file is written through (the file it leads
// to is replaced); anything else standing at `path` (a folder, a FIFO, a
// device, a link to one or to nothing) is refused ("write_refused") and left
// alone. Fails with "write_failed" and the step's reason otherwise.
Result<void> write(const QString& path, const QByteArray& bytes, const WriteOptions& options = {});

// Makes a folder of the app's own data with its missing parents, each new
// one with mode 0700; true when the folder is there afterwards.
bool makeFolder(const QString& path);

namespace detail {
Error setAside(const QString& path, const QDateTime& at, const QString& reason);
}

template <typename T>
Result<T> load(const QString& path, qint64 maxBytes, const QDateTime& at,
               const std::function<std::optional<T>(const QByteArray&)>& decode)
{
    const Result<QByteArray> bytes = read(path, maxBytes);
    if (!bytes) {
        if (bytes.error().code == QLatin1String("not_found")) {
            return tl::unexpected(bytes.error());
        }
        return tl::unexpected(detail::setAside(path, at, bytes.error().message));
    }
    std::optional<T> decoded = decode(*bytes);
    if (!decoded) {
        return tl::unexpected(detail::setAside(path, at, QStringLiteral("%1 could not be decoded.").arg(path.section(QLatin1Char('/'), -1))));
    }
    return std::move(*decoded);
}

} // namespace larkspin::StoredDocument
