#include "sources/localfiles/LocalFolderScanner.h"

#include "sources/localfiles/LocalFilesPolicy.h"
#include "sources/localfiles/LocalTagReader.h"

#include <QDirIterator>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace larkspin::LocalFolderScanner {

std::optional<Enumeration> enumerate(const QString& root, int limit, const std::atomic_bool& cancelled,
                                     const Log& log)
{
    Enumeration result;
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        const QFileInfo info(folder);
        if (!info.isDir()) {
            continue; // gone meanwhile
        }
        if (!info.isReadable() || !info.isExecutable()) {
            if (log) {
                log(QStringLiteral("localfiles: folder could not be read, skipping"));
            }
            continue;
        }
        result.folders.append(folder);
        QStringList subfolders;
        // No QDir::Hidden: names starting with "." are skipped; NoSymLinks keeps
        // a link loop from ever being walked.
        QDirIterator it(folder, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
        while (it.hasNext()) {
            if (cancelled.load(std::memory_order_relaxed)) {
                return std::nullopt;
            }
            it.next();
            const QFileInfo entry = it.fileInfo();
            if (entry.isDir()) {
                subfolders.append(entry.filePath());
                continue;
            }
            if (!LocalFilesPolicy::isAudioFileName(entry.fileName()) || !entry.isFile()) {
                continue;
            }
            result.files.append(entry.filePath());
            if (result.files.size() >= limit) {
                result.truncated = true;
                return result;
            }
        }
        // Depth first, in the order the folder listed them.
        for (auto sub = subfolders.crbegin(); sub != subfolders.crend(); ++sub) {
            pending.append(*sub);
        }
    }
    return result;
}

QList<ScannedFile> readTags(const QStringList& paths, int concurrency, const std::atomic_bool& cancelled,
                            const std::function<ScannedFile(const QString&)>& readOne)
{
    const qsizetype count = paths.size();
    std::vector<std::optional<ScannedFile>> records(static_cast<std::size_t>(count));
    std::atomic<qsizetype> next{0};
    // Each worker takes the next path as soon as it is free, so at most
    // `concurrency` files are open at once and a freed place is refilled at once.
    const auto work = [&] {
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed)) {
                return;
            }
            const qsizetype index = next.fetch_add(1);
            if (index >= count) {
                return;
            }
            records[std::size_t(index)] = readOne(paths[index]);
        }
    };
    const int workers = int(std::min<qsizetype>(std::max(1, concurrency), count));
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(workers));
    for (int i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    if (workers > 0) {
        work();
    }
    for (std::thread& t : threads) {
        t.join();
    }
    QList<ScannedFile> files;
    files.reserve(count);
    for (auto& slot : records) {
        if (slot) {
            files.append(std::move(*slot));
        }
    }
    return files;
}

std::optional<Outcome> scan(const QString& root, const std::atomic_bool& cancelled, const Log& log)
{
    auto enumeration = enumerate(root, LocalFilesPolicy::scanLimit, cancelled, log);
    if (!enumeration || cancelled.load()) {
        return std::nullopt;
    }
    LocalFilesPolicy::sortByPath(enumeration->files);
    QList<ScannedFile> files = readTags(enumeration->files, LocalFilesPolicy::maxConcurrentTagReads,
                                        cancelled, &LocalTagReader::readTag);
    if (cancelled.load()) {
        return std::nullopt;
    }
    return Outcome{LocalFilesPolicy::inAlbumOrder(std::move(files)), std::move(enumeration->folders),
                   enumeration->truncated};
}

} // namespace larkspin::LocalFolderScanner
