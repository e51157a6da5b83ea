#pragma once

#include "core/Playlist.h"
#include "core/Track.h"
#include "core/async/Clock.h"
#include "sources/localfiles/LocalSearchKeys.h"
#include "sources/localfiles/ScannedFile.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The pure rules of the local music folder: which files count, how tags and
// file names become numbers and titles, the album order, the library the scan
// publishes, search, and the player's index and clamp rules.
namespace larkspin::LocalFilesPolicy {

inline constexpr int scanLimit = 20000;
inline constexpr int maxConcurrentTagReads = 6;
inline constexpr int failureLimit = 10;
inline constexpr int coverMaxSide = 600;
inline constexpr int coverJpegQuality = 88;

inline constexpr char libraryPlaylistId[] = "localfiles-library";
inline constexpr char libraryPlaylistTitle[] = "All Songs";
inline constexpr char folderPlaylistPrefix[] = "localfolder:";
inline constexpr char localFilePrefix[] = "localfile:";

// The artwork a song's rows carry: a reference to the song whose cover the
// store makes from its file when a row first shows it.
QString coverReference(const QString& trackId);
// The song a cover reference names; none when it is not one.
std::optional<QString> trackIdOfCoverReference(const QString& reference);

// "flac", "mp3", "m4a", "aac", "wav", "aiff", "aif", "aifc", "caf", "alac", "m4b".
const QStringList& audioExtensions();
// The file name's extension, lower-cased, is one of audioExtensions().
bool isAudioFileName(QStringView fileName);

// The number a tag text starts with, after spaces and tabs: "7/12" -> 7.
// Only ASCII digits parse; a value beyond 64 bits gives nothing.
std::optional<std::int64_t> leadingNumber(const std::optional<QString>& text);
// One to three leading digits of the file's base name: "07 Song.mp3" -> 7.
std::optional<std::int64_t> numberFromFileName(const QString& path);
// Title (and artist, when no artist tag) from "Artist - Title.ext" when the
// title tag is empty; track number from the file name when the tags had none.
void applyFileNameFallbacks(ScannedFile& file);

// Case-insensitive order with digit runs compared by value ("CD 2" < "CD 10").
// Not thread-safe: one instance per thread.
class NaturalOrder {
public:
    NaturalOrder();
    ~NaturalOrder();
    NaturalOrder(const NaturalOrder&) = delete;
    NaturalOrder& operator=(const NaturalOrder&) = delete;
    bool less(const QString& a, const QString& b) const;
    // Keys compare as less() does, without collating again.
    QCollatorSortKey key(const QString& text) const;

private:
    struct Impl;
    Impl* impl_;
};

// Same folder: disc, track number, file name; otherwise folder paths. Files
// whose names differ only where the order does not look (case) go by path.
QList<ScannedFile> inAlbumOrder(QList<ScannedFile> files);

QString folderOf(const QString& filePath);
QString fileUrlString(const QString& filePath);
Track trackFor(const ScannedFile& file);

struct Library {
    QList<Track> tracks;
    QList<Playlist> playlists;
    QHash<QString, QString> pathByID;
    QHash<QString, QString> albumByID;
    QHash<QString, double> durationByID;
    // One case-folded "title artist album folder" key per track, in order.
    LocalSearchKeys searchTexts;
    int folderCount = 0;
};
// Folder lists (each named after its folder) only when the songs lie in two
// folders or more.
Library buildLibrary(const QList<ScannedFile>& scanned, double fetchedAt);

// The user-visible outcome of a scan, or nothing. `folderFound` is false
// when the chosen folder itself could not be opened (renamed, moved, its
// drive gone).
std::optional<QString> scanMessage(bool truncated, qsizetype trackCount, bool folderFound = true);

// What the settings and the panel say while the chosen folder is not there.
inline constexpr char folderMissingMessage[] =
    "The music folder can't be found. Reconnect its drive, or choose the folder again in Settings.";

// The query's case-folded words; matching is by substring of the folded key.
QStringList searchWords(const QString& query);

// One query's matches as indices into the keys, never copies of the tracks.
struct SearchResult {
    QStringList words;
    QList<qsizetype> matches;
};
// Every key holding the next words only if it held the previous ones: each
// previous word lies inside some next word ("ab c" narrows "a b" and "b").
bool narrows(const QStringList& previous, const QStringList& next);
// The keys holding every word of query, in key order. When the query narrows
// the previous result, only the previous matches are looked at.
SearchResult search(const LocalSearchKeys& keys, const QString& query, const SearchResult& previous);

// play(track:in:playlistIndex:): nothing means "play the track alone".
std::optional<qsizetype> playlistStartIndex(const QList<Track>& items, const QString& trackId,
                                            std::optional<qsizetype> playlistIndex);
// Where a song restored after a relaunch plays on: the folder playlist that
// holds it, else the whole library (the folder when it has no sub-folders),
// from the song's place in it. Nothing when no playlist holds the song.
struct RestoredQueue {
    Playlist playlist;
    qsizetype index = 0;
};
std::optional<RestoredQueue> restoredQueue(const QList<Playlist>& playlists, const QString& trackId);
// The longer side at most coverMaxSide; never enlarged.
QSize scaledCoverSize(QSize size);

// How long a track waits before asking the catalogue again after its
// `misses`-th look-up in a row that found no cover: a minute, doubling with
// each miss, at most a day.
Clock::Duration catalogueRetryPause(int misses);

} // namespace larkspin::LocalFilesPolicy
