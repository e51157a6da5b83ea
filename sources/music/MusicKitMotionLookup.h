#pragma once

#include "platform/MusicCatalog.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

// An album's looping video from the catalogue: the album found and checked
// to be the one asked for, its editorial video asked of the service once
// per album for the life of the run ("no video" remembered too). Logs under
// "artwork". Main thread.
class MusicKitMotionLookup {
public:
    struct MotionArtwork {
        QUrl videoURL;
        QString appleURL;
        QString albumTitle;
        QString albumArtist;
        bool operator==(const MotionArtwork&) const = default;
    };

    struct Services {
        MusicCatalog& catalog;
        // https, or plain http to a loopback host; anything else asks nothing.
        QUrl apiOrigin;
        // Access, asked for when undetermined; and the status's text for the log.
        std::function<QCoro::Task<bool>()> ensureAuthorized;
        std::function<QString()> statusText;
        // (message, category) for the app log; the component log's lines.
        std::function<void(const QString& message, const QString& category)> log;
        std::function<void(const QString& message)> componentLog;
    };

    explicit MusicKitMotionLookup(Services services);
    ~MusicKitMotionLookup();

    QCoro::Task<std::optional<MotionArtwork>> fetchMotionArtwork(QString albumTitle, std::optional<QString> artist,
                                                                 bool requireExactIdentity);

private:
    QCoro::Task<std::optional<MotionArtwork>> motionArtwork(QString albumID, MusicAlbum album);
    void log(const QString& message) const;

    Services s_;
    QHash<QString, std::optional<MotionArtwork>> motionCache_;
    // Reset first thing in the destructor: a lookup that resumes later sees
    // it gone and touches nothing of this object.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace larkspin
