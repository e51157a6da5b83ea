/*
 * Plain value for a recognised song: title and artist may be empty, missing details stay unset,
 * and equality compares every field.
 */
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin {

// The song the recogniser matched.
struct RecognisedSong {
    QString title;
    QString artist;
    std::optional<QUrl> artworkURL;
    std::optional<QString> appleMusicID;
    std::optional<QString> isrc;
    std::optional<QUrl> webURL;

    bool operator==(const RecognisedSong&) const = default;
};

} // namespace larkspin
