#pragma once

#include "core/Track.h"
#include "core/async/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The Web API's answers as strict records: a required key that is missing,
// null or of another kind fails the whole answer, and a list fails with any
// one of its elements. Keys not named here are ignored.
namespace larkspin {

struct SpotifyImage {
    QString url;
};

struct SpotifyArtist {
    QString name;
};

struct SpotifyAlbum {
    std::optional<QString> name;
    std::optional<QList<SpotifyImage>> images;
};

struct SpotifyTrackObject {
    QString uri;
    QString name;
    std::optional<QList<SpotifyArtist>> artists;
    std::optional<SpotifyAlbum> album;
    std::optional<bool> is_local;

    // Every artist's name in order, joined by ", ".
    QString artistLine() const;
};

// A liked-songs entry.
struct SpotifySavedTrackItem {
    std::optional<SpotifyTrackObject> track;
};

// A playlist entry: the older endpoint names the object "track", the newer
// one "item"; "track" wins when it is there and not null.
struct SpotifyPlaylistTrackItem {
    std::optional<SpotifyTrackObject> track;
};

struct SpotifyPlaylistOwner {
    std::optional<QString> id;
};

struct SpotifyPlaylistObject {
    struct TracksRef {
        std::optional<qint64> total;
    };
    QString id;
    QString name;
    std::optional<QList<SpotifyImage>> images;
    std::optional<SpotifyPlaylistOwner> owner;
    std::optional<bool> collaborative;
    std::optional<TracksRef> tracks;
};

template <typename T>
struct SpotifyPage {
    std::optional<QList<T>> items;
    std::optional<qint64> total;
    // Only looked at for its presence: paging goes by offset, so an address
    // here (on whatever host) is never requested.
    std::optional<QString> next;

    qsizetype entryCount() const { return items ? items->size() : 0; }
};

struct SpotifyUserProfile {
    QString id;
    std::optional<QString> display_name;
};

// The models' decoders: the body's bytes in, the record or a decoding error
// out (the client reports it as "decode_failed").
namespace SpotifyWebAPIModels {

Result<SpotifyUserProfile> decodeUserProfile(const QByteArray& body);
Result<SpotifyPage<SpotifySavedTrackItem>> decodeSavedTrackPage(const QByteArray& body);
Result<SpotifyPage<SpotifyPlaylistTrackItem>> decodePlaylistTrackPage(const QByteArray& body);
Result<SpotifyPage<SpotifyPlaylistObject>> decodePlaylistPage(const QByteArray& body);
// The search answer's tracks.items; empty when either level is missing.
Result<QList<SpotifyTrackObject>> decodeSearchTracks(const QByteArray& body);
// The liked-state check's bare array of flags.
Result<QList<bool>> decodeSavedFlags(const QByteArray& body);
// A refusal body's {"error": {"message": text}}; none for any other shape.
std::optional<QString> errorBodyMessage(const QByteArray& body);

// The shared track of a track object: none for a local file or a URI that is
// not a track or episode address. The artwork is the album's second image
// (its only one when it has one), when it is on Spotify's image hosts.
std::optional<Track> toTrack(const SpotifyTrackObject& object);
// The tracks of a page's entries in order, entries without a track skipped.
QList<Track> toTracks(const QList<SpotifyTrackObject>& objects);
QList<Track> toTracks(const std::optional<QList<SpotifySavedTrackItem>>& items);
QList<Track> toTracks(const std::optional<QList<SpotifyPlaylistTrackItem>>& items);

} // namespace SpotifyWebAPIModels

} // namespace larkspin
