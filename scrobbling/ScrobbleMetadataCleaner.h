#pragma once

#include <QString>

// Strips what video sites and players add to titles and artist names before a
// play is announced or submitted: bracketed and trailing notes, featured
// artists and, for YouTube, channel suffixes and the "Artist - Title" form.
namespace larkspin::ScrobbleMetadataCleaner {

struct Cleaned {
    QString title;
    QString artist;

    bool operator==(const Cleaned&) const = default;
};

Cleaned clean(const QString& title, const QString& artist, bool fromYouTube);

} // namespace larkspin::ScrobbleMetadataCleaner
