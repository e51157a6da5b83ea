#include "sources/localfiles/LocalFolderScanner.h"

#include "core/async/SerialQueue.h"
#include "sources/localfiles/LocalTagReader.h"

#include <QFile>
#include <QHash>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace larkspin::LocalFolderScanner {

namespace {

// The stamp of a file not (yet) opened; nothing when it is gone.
std::optional<ScannedFile::Stamp> stampOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return ScannedFile::Stamp::of(st);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

std::optional<Enumeration> enumerate(const QString& root, int limit, const std::stop_token& stop,
                                     const Log& log, const std::function<void(const QString& path)>& onFile)
{
    Enumeration result;
    QStringList pending{root};
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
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
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st {};
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                    continue;
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type != DT_DIR && type != DT_REG) {
                continue;
            }
            const QString name = QFile::decodeName(entry->d_name);
            if (type == DT_DIR) {
                subfolders.append(prefix + name);
                continue;
            }
            if (!LocalFilesPolicy::isAudioFileName(name)) {
                continue;
            }
            result.files.append(prefix + name);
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
    // open at once and reading starts with the first file found. The walk
    // looks at no file: a reader takes a new file's stamp from the file it
    // opened, and stats only files the last scan knew.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<QString> found;
    std::size_t next = 0;
    bool walked = false;
    // In blocks, so a reader's records are never moved as its list grows;
    // nothing for a file gone before it was read.
    using Records = std::deque<std::pair<std::size_t, std::optional<ScannedFile>>>;
    std::vector<Records> read(LocalFilesPolicy::maxConcurrentTagReads);
    const auto readFile = [&](const QString& path) -> std::optional<ScannedFile> {
        if (const ScannedFile* last = known.value(path); last != nullptr) {
            const auto stamp = stampOf(path);
            if (!stamp) {
                return std::nullopt;
            }
            if (*stamp == last->stamp) {
                return *last;
            }
        }
        ScannedFile file = readOne(path);
        if (file.stamp == ScannedFile::Stamp{}) {
            // Not opened: the record stays (it is listed by its name) while
            // the file is there.
            const auto stamp = stampOf(path);
            if (!stamp) {
                return std::nullopt;
            }
            file.stamp = *stamp;
        }
        return file;
    };
    const auto reader = [&](Records& out) {
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return next < found.size() || walked || stop.stop_requested(); });
            if (stop.stop_requested() || next >= found.size()) {
                return;
            }
            const std::size_t index = next++;
            const QString path = found[index];
            lock.unlock();
            out.emplace_back(index, readFile(path));
        }
    };
    // One queue per reader, made for this scan: each runs its reader once.
    std::vector<std::unique_ptr<SerialQueue>> readers;
    for (auto& out : read) {
        readers.push_back(std::make_unique<SerialQueue>(QStringLiteral("Larkspin.TagRead")));
        readers.back()->async([&reader, &out] { reader(out); });
    }
    auto enumeration = enumerate(request.root, LocalFilesPolicy::scanLimit, stop, log, [&](const QString& path) {
        {
            const std::lock_guard lock(mutex);
            found.push_back(path);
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
        if (record) {
            files.append(std::move(*record));
        }
    }
    Outcome outcome;
    outcome.files = LocalFilesPolicy::inAlbumOrder(std::move(files));
    // Every record is kept, so that a rescan reads no unchanged file again;
    // only the songs among them make the library.
    QList<ScannedFile> songs;
    songs.reserve(outcome.files.size());
    std::copy_if(outcome.files.cbegin(), outcome.files.cend(), std::back_inserter(songs),
                 [](const ScannedFile& file) { return file.isAudio; });
    outcome.library = LocalFilesPolicy::buildLibrary(songs, request.fetchedAt);
    outcome.folders = std::move(enumeration->folders);
    outcome.truncated = enumeration->truncated;
    return outcome;
}

} // namespace larkspin::LocalFolderScanner
