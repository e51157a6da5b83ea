#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

class SerialQueue;

// The covers of song rows (every list, not just the playing song): a row's
// artwork is a reference to its song (LocalFilesPolicy::coverReference), and
// the cover is made from the file
// the first time a row asks, into the same cache file the player uses, so a
// song's cover is read from its file once. Made one at a time on a worker of
// its own, so rows never hold up the playing song's cover. Songs without a
// cover are remembered for the session and not read again.
class LocalRowCovers {
public:
    // The file of a song of the library by its id; none when it is not one.
    using PathOf = std::function<std::optional<QString>(const QString& trackId)>;

    explicit LocalRowCovers(PathOf pathOf);
    ~LocalRowCovers();
    LocalRowCovers(const LocalRowCovers&) = delete;
    LocalRowCovers& operator=(const LocalRowCovers&) = delete;

    // The "file://" address of the song's cover; none for a song without
    // one or not in the library. Safe to await past this object's end.
    QCoro::Task<std::optional<QString>> coverURL(QString trackId);

    // Blocks until the covers asked for so far are made (for tests and the
    // store's own wait).
    void waitForIdle();

private:
    struct Shared;
    PathOf pathOf_;
    std::shared_ptr<Shared> shared_;
};

} // namespace larkspin
