#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin {

// An album's looping video in a music catalogue.
struct AlbumMotionVideo {
    QUrl videoURL;
    QString appleURL; // the album's page in the catalogue; may be empty
    QString albumTitle;
    QString albumArtist;
};

// Where album videos come from. Never fails: every trouble (no access, no
// such album, another album of the same name, no video) is no video.
class MotionArtworkCatalogue {
public:
    virtual ~MotionArtworkCatalogue() = default;

    // With `requireExactIdentity` an album whose title or artist differs
    // from the ones asked for is not taken.
    virtual QCoro::Task<std::optional<AlbumMotionVideo>> fetchMotionArtwork(QString albumTitle,
                                                                               std::optional<QString> artist,
                                                                               bool requireExactIdentity) = 0;
};

} // namespace larkspin
