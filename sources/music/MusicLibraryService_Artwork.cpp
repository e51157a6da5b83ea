/*
 * Turns a track's ID or key into the URL of a checked artwork file, and has the Music app write
 * that file when there is none. A path is derived from the ID or key, then judged by
 * ArtworkFiles::check, whose remembered verdicts are shared between threads under one lock. When
 * nothing valid is found, the resolving coroutines run an extraction script, and its result passes
 * the same check before a URL is given out. The folder is made before a script is told to write
 * into it.
 */
#include "sources/music/MusicLibraryService.h"
#include "sources/music/MusicLibraryService_Shared.h"

#include "core/AppConfig.h"
#include "core/Normalizer.h"
#include "core/StoredDocument.h"
#include "sources/music/MusicArtworkFile.h"
#include "sources/music/MusicLibraryScripts.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <chrono>

namespace larkspin {

namespace {

// The Music app's extraction is given this long.
constexpr Clock::Duration kExtractionLimit = std::chrono::seconds(4);
// The ID becomes a file name as it stands, so separators and dots must not pass: "AB12" is plain,
// "../x" and an empty ID are not. The ranges are spelled out because QChar's own letter test also
// accepts non-ASCII letters.
bool isPlainID(const QString& id)
{
    if (id.isEmpty()) {
        return false;
    }
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))) {
            return false;
        }
    }
    return true;
}

// Full encoding keeps a space or "#" in the folder's path from breaking the URL: "a b.jpg" ends as
// "a%20b.jpg".
QString fileURL(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

} // namespace

MusicLibraryService::ArtworkFiles::ArtworkFiles(QString folder)
    : folder_(folder.isEmpty() ? QDir(AppConfig::cacheDir()).filePath(QStringLiteral("music-art")) : std::move(folder))
{
}

void MusicLibraryService::ArtworkFiles::ensureFolder() const
{
    (void)StoredDocument::makeFolder(folder_);
}

// Hashing lets an ID with any characters name a file. The prefix keeps IDs apart from track keys:
// the same text "x" is hashed as "music-x" here and as "now-playing-x" for a key.
QString MusicLibraryService::ArtworkFiles::hashedPath(const QString& trimmedID) const
{
    return QDir(folder_).filePath(Normalizer::stableHash(QStringLiteral("music-") + trimmedID) + QStringLiteral(".jpg"));
}

std::optional<QString> MusicLibraryService::ArtworkFiles::plainPath(const QString& trimmedID) const
{
    if (!isPlainID(trimmedID)) {
        return std::nullopt;
    }
    return QDir(folder_).filePath(trimmedID + QStringLiteral(".jpg"));
}

QString MusicLibraryService::ArtworkFiles::nowPlayingPath(const QString& trackKey) const
{
    return QDir(folder_).filePath(Normalizer::stableHash(QStringLiteral("now-playing-") + trackKey)
                                  + QStringLiteral(".jpg"));
}

// Looks at the file's stamp first and decodes only when size or modification time differ from the
// remembered ones, so a rewritten file is judged afresh. A missing file also loses its remembered
// verdict.
MusicLibraryService::ArtworkFiles::State MusicLibraryService::ArtworkFiles::check(const QString& path)
{
    MusicArtworkFile::Stamp stamp;
    switch (MusicArtworkFile::look(path, &stamp)) {
    case MusicArtworkFile::Kind::missing: {
        std::lock_guard guard(lock_);
        seen_.remove(path);
        return State::missing;
    }
    case MusicArtworkFile::Kind::foreign:
        return State::foreign;
    case MusicArtworkFile::Kind::regular:
        break;
    }
    const qint64 size = stamp.size;
    const qint64 modifiedNs = stamp.modifiedNs;
    {
        std::lock_guard guard(lock_);
        const auto it = seen_.constFind(path);
        if (it != seen_.constEnd() && it->size == size && it->modifiedNs == modifiedNs) {
            return it->valid ? State::valid : State::invalid;
        }
    }
    // Decoded without the lock, so a slow file does not hold up lookups of others. Two threads may
    // decode the same new file; each then stores what it found.
    const bool valid = MusicArtworkFile::holdsArtwork(path, size);
    std::lock_guard guard(lock_);
    seen_.insert(path, Seen{size, modifiedNs, valid});
    return valid ? State::valid : State::invalid;
}

void MusicLibraryService::ArtworkFiles::removeIfInvalid(const QString& path)
{
    // Judged again here, because the file may have been replaced since the caller's look; an
    // unchanged one costs only a stamp comparison.
    if (check(path) != State::invalid) {
        return;
    }
    // A failure to delete is met again, and tried again, at the next look.
    QFile::remove(path);
    std::lock_guard guard(lock_);
    seen_.remove(path);
}

std::optional<QString> MusicLibraryService::validCachedArtworkURL(const QString& path)
{
    switch (artwork_->check(path)) {
    case ArtworkFiles::State::valid:
        return fileURL(path);
    case ArtworkFiles::State::invalid:
        artwork_->removeIfInvalid(path);
        return std::nullopt;
    case ArtworkFiles::State::missing:
    case ArtworkFiles::State::foreign:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> MusicLibraryService::cachedArtworkURL(const QString& persistentID)
{
    const QString id = persistentID.trimmed();
    if (id.isEmpty()) {
        return std::nullopt;
    }
    if (std::optional<QString> url = validCachedArtworkURL(artwork_->hashedPath(id))) {
        return url;
    }
    const std::optional<QString> plain = artwork_->plainPath(id);
    return plain ? validCachedArtworkURL(*plain) : std::nullopt;
}

QCoro::Task<std::optional<QString>> MusicLibraryService::resolveArtworkURL(QString persistentID)
{
    const QString id = persistentID.trimmed();
    if (id.isEmpty()) {
        co_return std::nullopt;
    }
    artwork_->ensureFolder();
    const QString target = artwork_->hashedPath(id);
    // Only the hashed name is tried here, unlike cachedArtworkURL, which goes on to the plain one.
    if (std::optional<QString> url = validCachedArtworkURL(target)) {
        co_return url;
    }
    co_return co_await extractArtwork(MusicLibraryScripts::libraryTrackClause(id), target);
}

QCoro::Task<std::optional<QString>> MusicLibraryService::resolveNowPlayingArtworkURL(QString persistentID,
                                                                                      QString trackKey)
{
    const QString id = persistentID.trimmed();
    const QString key = trackKey.trimmed();
    if (id.isEmpty() && key.isEmpty()) {
        // Nothing names the track: its file could be any track's.
        co_return std::nullopt;
    }
    artwork_->ensureFolder();
    if (!id.isEmpty()) {
        if (std::optional<QString> url = cachedArtworkURL(id)) {
            co_return url;
        }
    }
    // The ID wins when both are given, so the file written here is the one cachedArtworkURL finds
    // for that ID next time.
    const QString target = id.isEmpty() ? artwork_->nowPlayingPath(key) : artwork_->hashedPath(id);
    co_return co_await extractArtwork(QStringLiteral("current track"), target);
}

QCoro::Task<std::optional<QString>> MusicLibraryService::extractArtwork(QString trackClause, QString targetPath)
{
    const std::optional<QString> reply =
        co_await runAppleScriptAsync(MusicLibraryScripts::artworkExtraction(trackClause, targetPath), kExtractionLimit);
    // Only the path we asked for counts: a reply naming any other file is
    // never read, let alone deleted.
    if (reply && reply->trimmed() == targetPath) {
        if (std::optional<QString> url = validCachedArtworkURL(targetPath)) {
            co_return url;
        }
        co_return std::nullopt;
    }
    // Reached on a failure, a timeout or an unexpected reply. The script may have left a broken
    // file at the target, which is deleted; a valid one stays and is found by the next lookup,
    // though this call still answers none.
    artwork_->removeIfInvalid(targetPath);
    co_return std::nullopt;
}

} // namespace larkspin
