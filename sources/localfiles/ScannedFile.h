#pragma once

#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <limits>

namespace larkspin {

// One audio file as the folder scan read it.
struct ScannedFile {
    static constexpr std::int64_t noTrackNumber = std::numeric_limits<std::int64_t>::max();

    // Size and modification time when the file was read: a file with the
    // same stamp on the next scan keeps this record.
    struct Stamp {
        std::int64_t size = -1;
        std::int64_t modifiedNs = -1;
        friend bool operator==(const Stamp&, const Stamp&) = default;
        static Stamp of(const struct stat& st)
        {
            return {std::int64_t(st.st_size), std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
        }
    };

    QString path; // absolute file path
    QString title;
    QString artist;
    QString album;
    double duration = 0; // seconds; 0 when unknown
    std::int64_t disc = 1;
    std::int64_t trackNumber = noTrackNumber;
    Stamp stamp;
    // False when the file was read and holds no sound of its kind (a text
    // file named .mp3, noise named .flac): it is not a song. A file that
    // could not be opened at all counts as audio; playing it tells.
    bool isAudio = true;
};

} // namespace larkspin
