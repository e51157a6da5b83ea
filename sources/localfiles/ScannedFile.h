#pragma once

#include <QString>

#include <cstdint>
#include <limits>

namespace larkspin {

// One audio file as the folder scan read it.
struct ScannedFile {
    static constexpr std::int64_t noTrackNumber = std::numeric_limits<std::int64_t>::max();

    QString path; // absolute file path
    QString title;
    QString artist;
    QString album;
    double duration = 0; // seconds; 0 when unknown
    std::int64_t disc = 1;
    std::int64_t trackNumber = noTrackNumber;
};

} // namespace larkspin
