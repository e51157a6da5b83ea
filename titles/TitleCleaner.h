#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Turns the titles and channel names that players report (above all YouTube
// uploads) into what the system shows, searches and compares. Pure functions
// over fixed patterns, compiled once; safe on any thread.
namespace larkspin::TitleCleaner {

struct ArtistTrack {
    QString artist;
    QString track;
    friend bool operator==(const ArtistTrack&, const ArtistTrack&) = default;
};

struct SongSides {
    std::optional<QString> primary;
    std::optional<QString> alternate;
    friend bool operator==(const SongSides&, const SongSides&) = default;
};

struct YouTubeTrackAndArtist {
    QString track;
    QString displayArtist; // possibly empty
    QString searchArtist; // possibly empty
    std::optional<QString> alternateTrack;
    friend bool operator==(const YouTubeTrackAndArtist&, const YouTubeTrackAndArtist&) = default;
};

struct YouTubeMetadata {
    QString track;
    QString artist; // possibly empty
    friend bool operator==(const YouTubeMetadata&, const YouTubeMetadata&) = default;
};

// The share of words two texts have in common (shared over either), words
// split at spaces; 0 when either has none.
double tokenOverlapRatio(QStringView lhs, QStringView rhs);

// Drops video, lyric, remaster and similar descriptors and leftover decoration.
QString clean(const QString& title);

// Removes featured-artist credits that repeat the head or an earlier credit.
QString collapseRepeatedFeatured(const QString& text);

// A YouTube video title without the site suffix, with uniform " - " separators.
QString cleanYouTubeTitle(const QString& raw);

// A channel name without " - Topic", VEVO and "official" decorations.
QString cleanYouTubeArtist(const std::optional<QString>& channel);

// Artist, separator, track; an empty artist and the input as track when no split fits.
ArtistTrack splitArtistTrack(const QString& text);

// Removes upload descriptors ("lyrical video", "4k", …) anywhere in the text.
QString stripDescriptors(const QString& text);

// Picks the song title out of a title made of parts joined by dashes or bars.
SongSides songSideOfHead(const QString& head);

// A song title, only for titles that look like piped or bulleted uploads.
std::optional<QString> youtubeSongTitle(const QString& raw);

// Artist credits from the bar-separated parts of a title, last part first.
QStringList youtubeCreditCandidates(const QString& title);

// Track and artist for display and lyric searches.
YouTubeTrackAndArtist youtubeTrackAndArtist(const QString& rawTitle, const std::optional<QString>& channel);

// Track and artist for a YouTube video queued from the player.
YouTubeMetadata extractYouTubeMetadata(const QString& rawTitle, const std::optional<QString>& channel);

} // namespace larkspin::TitleCleaner
