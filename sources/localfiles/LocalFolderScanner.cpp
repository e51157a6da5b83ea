#include "sources/localfiles/LocalFolderScanner.h"

#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalTagReader.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace larkspin::LocalFolderScanner {

namespace {

ScannedFile::Stamp stampOf(const struct stat& st)
{
    return {std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<Enumeration> enumerate(const QString& root, int limit, const std::stop_token& stop,
                                     const Log& log, const std::function<void(const FoundFile&)>& onFile)
{
    Enumeration result;
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        // readdir and one lstat per audio file: the stamps come with the walk.
        const std::unique_ptr<DIR, DirCloser> dir(::opendir(QFile::encodeName(folder).constData()));
        if (!dir) {
            if (errno != ENOENT && errno != ENOTDIR && log) {
                log(QStringLiteral("localfiles: folder could not be read, skipping"));
            }
            continue; // gone meanwhile, or unreadable
        }
        result.folders.append(folder);
        const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        const int fd = ::dirfd(dir.get());
        QStringList subfolders;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (stop.stop_requested()) {
                return std::nullopt;
            }
            // Names starting with "." are hidden (and "." and ".."); symbolic
            // links are never followed, so a link loop is never walked.
            if (entry->d_name[0] == '.' || entry->d_type == DT_LNK) {
                continue;
            }
            const QString name = QFile::decodeName(entry->d_name);
            unsigned char type = entry->d_type;
            struct stat st {};
            bool statted = false;
            if (type == DT_UNKNOWN) {
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                statted = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                subfolders.append(prefix + name);
                continue;
            }
            if (type != DT_REG || !LocalFilesPolicy::isAudioFileName(name)) {
                continue;
            }
            if (!statted && ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            result.files.append({prefix + name, stampOf(st)});
            if (onFile) {
                onFile(result.files.constLast());
            }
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

std::optional<Outcome> scan(const Request& request, const std::stop_token& stop, const Log& log)
{
    QHash<QString, const ScannedFile*> known;
    known.reserve(request.previous.size());
    for (const ScannedFile& file : request.previous) {
        known.insert(file.path, &file);
    }
    const ReadTag readOne = request.readTag ? request.readTag : ReadTag(&LocalTagReader::readTag);

    // The walk hands files over as it finds them; each reader takes the next
    // one as soon as it is free, so at most maxConcurrentTagReads files are
    // open at once and reading starts with the first file found.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<FoundFile> found;
    std::size_t next = 0;
    bool walked = false;
    // In blocks, so a reader's records are never moved as its list grows.
    using Records = std::deque<std::pair<std::size_t, ScannedFile>>;
    std::vector<Records> read(LocalFilesPolicy::maxConcurrentTagReads);
    const auto reader = [&](Records& out) {
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return next < found.size() || walked || stop.stop_requested(); });
            if (stop.stop_requested() || next >= found.size()) {
                return;
            }
            const std::size_t index = next++;
            const FoundFile file = found[index];
            lock.unlock();
            if (const ScannedFile* last = known.value(file.path); last != nullptr && last->stamp == file.stamp) {
                out.emplace_back(index, *last);
            } else {
                out.emplace_back(index, readOne(file.path));
                out.back().second.stamp = file.stamp;
            }
        }
    };
    // One queue per reader, made for this scan: each runs its reader once.
    std::vector<std::unique_ptr<SerialQueue>> readers;
    for (auto& out : read) {
        readers.push_back(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.TagRead")));
        readers.back()->async([&reader, &out] { reader(out); });
    }
    auto enumeration = enumerate(request.root, LocalFilesPolicy::scanLimit, stop, log, [&](const FoundFile& file) {
        {
            const std::lock_guard lock(mutex);
            found.push_back(file);
        }
        wake.notify_one();
    });
    {
        const std::lock_guard lock(mutex);
        walked = true;
    }
    wake.notify_all();
    // Each queue's destructor waits for its reader to run out of files.
    readers.clear();
    if (!enumeration || stop.stop_requested()) {
        return std::nullopt;
    }

    std::vector<std::optional<ScannedFile>> records(found.size());
    for (auto& out : read) {
        for (auto& [index, file] : out) {
            records[index] = std::move(file);
        }
    }
    QList<ScannedFile> files;
    files.reserve(qsizetype(records.size()));
    for (auto& record : records) {
        files.append(std::move(*record));
    }
    Outcome outcome;
    outcome.files = LocalFilesPolicy::inAlbumOrder(std::move(files));
    outcome.library = LocalFilesPolicy::buildLibrary(request.root, outcome.files, request.fetchedAt);
    outcome.folders = std::move(enumeration->folders);
    outcome.truncated = enumeration->truncated;
    return outcome;
}

} // namespace larkspin::LocalFolderScanner
