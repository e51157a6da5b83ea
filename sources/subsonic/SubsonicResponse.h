#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The records a Subsonic server's JSON answer is read into. Decoding is strict
// and all or nothing: a value of the wrong kind anywhere (also in a member no
// caller reads) rejects the whole answer. Missing and null optional fields are
// absent; an absent list and an empty list stay different values. Keys are
// matched exactly; unknown keys are ignored.
namespace larkspin {

struct SubsonicError {
    std::optional<qint64> code;
    std::optional<QString> message;
};

struct SubsonicMusicFolder {
    QString id;
    std::optional<QString> name;
};

struct SubsonicMusicFoldersContainer {
    std::optional<QList<SubsonicMusicFolder>> musicFolder;
};

struct SubsonicArtistSummary {
    QString id;
    std::optional<QString> name;
};

struct SubsonicIndex {
    std::optional<QString> name;
    std::optional<QList<SubsonicArtistSummary>> artist;
};

// Also the shape of the "artists" container.
struct SubsonicIndexesContainer {
    std::optional<QList<SubsonicIndex>> index;
};

struct SubsonicAlbumSummary {
    QString id;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> coverArt;
};

struct SubsonicArtistDetail {
    QString id;
    std::optional<QString> name;
    std::optional<QList<SubsonicAlbumSummary>> album;
};

struct SubsonicSong {
    QString id;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<qint64> duration; // whole seconds
    std::optional<QString> coverArt;
    std::optional<QString> contentType;
    std::optional<QString> suffix;
};

struct SubsonicAlbumDetail {
    QString id;
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QList<SubsonicSong>> song;
};

struct SubsonicPlaylistSummary {
    QString id;
    QString name;
    std::optional<qint64> songCount;
    std::optional<qint64> duration;
    std::optional<QString> coverArt;
};

struct SubsonicPlaylistsContainer {
    std::optional<QList<SubsonicPlaylistSummary>> playlist;
};

struct SubsonicPlaylistDetail {
    QString id;
    QString name;
    std::optional<qint64> songCount;
    std::optional<qint64> duration;
    std::optional<QString> coverArt;
    std::optional<QList<SubsonicSong>> entry;
};

// The shape of "starred2", "starred" and "searchResult3".
struct SubsonicSongsContainer {
    std::optional<QList<SubsonicSong>> song;
};

struct SubsonicLyrics {
    std::optional<QString> artist;
    std::optional<QString> title;
    std::optional<QString> value;
};

struct SubsonicLyricLine {
    std::optional<qint64> start; // milliseconds
    std::optional<QString> value;
};

struct SubsonicStructuredLyrics {
    std::optional<QString> displayArtist;
    std::optional<QString> displayTitle;
    std::optional<QString> lang;
    std::optional<bool> synced;
    std::optional<qint64> offset; // milliseconds
    std::optional<QList<SubsonicLyricLine>> line;
};

struct SubsonicLyricsList {
    std::optional<QList<SubsonicStructuredLyrics>> structuredLyrics;
};

struct SubsonicResponseBody {
    QString status;
    std::optional<QString> version;
    std::optional<QString> type;
    std::optional<QString> serverVersion;
    std::optional<bool> openSubsonic;
    std::optional<SubsonicError> error;
    std::optional<SubsonicMusicFoldersContainer> musicFolders;
    std::optional<SubsonicIndexesContainer> indexes;
    std::optional<SubsonicIndexesContainer> artists;
    std::optional<SubsonicArtistDetail> artist;
    std::optional<SubsonicAlbumDetail> album;
    std::optional<SubsonicPlaylistsContainer> playlists;
    std::optional<SubsonicPlaylistDetail> playlist;
    std::optional<SubsonicSongsContainer> starred2;
    std::optional<SubsonicSongsContainer> starred;
    std::optional<SubsonicSongsContainer> searchResult3;
    std::optional<SubsonicLyrics> lyrics;
    std::optional<SubsonicLyricsList> lyricsList;
};

namespace SubsonicResponse {

// Decodes the complete body of one answer: a JSON object whose
// "subsonic-response" member is the response body. The error names the first
// field that broke a rule (for logs and tests; users see the client's text).
Result<SubsonicResponseBody> decode(const QByteArray& body);

} // namespace SubsonicResponse

} // namespace larkspin
