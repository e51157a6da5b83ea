#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// The Music app's last shown track, kept in "music_cache.json" so that a
// switch back to Music can show it before the app has been asked.
struct MusicCache {
    static constexpr char fileName[] = "music_cache.json";

    QString title;
    QString artist;
    QString album;
    QString artURL;
    qint64 updated = 0; // milliseconds since 1970
    std::optional<QString> persistentID;

    bool operator==(const MusicCache&) const = default;

    // The six keys; "persistentID" is left out when there is none.
    QJsonObject toJson() const;
    QByteArray encode() const;

    // Strict: the five keys other than "persistentID" must be present with
    // their kinds, and a present "persistentID" must be a text; otherwise the
    // whole record counts as absent.
    static std::optional<MusicCache> fromJson(const QJsonObject& object);
    static std::optional<MusicCache> decode(const QByteArray& bytes);

    // The file's bytes as stored: absent when undecodable; a "file://"
    // artwork address whose file is no longer usable artwork
    // (MusicArtworkFile::isUsable) is emptied.
    static std::optional<MusicCache> fromStoredBytes(const QByteArray& bytes);
};

} // namespace larkspin
