#pragma once

#include "core/async/Clock.h"
#include "platform/MusicCatalog.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// An album's looping video from the catalogue: the album found and checked
// to be the one asked for, its editorial video asked of the service once
// per album for the life of the run ("no video" remembered too). A failure
// that says nothing of the album (a rate limit, a time-out, a server error)
// is remembered only for a pause on the clock, then asked again. Logs under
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
        Clock& clock;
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
    // What the service said of an album: its video, none, or a failure that
    // said nothing of it (temporary).
    struct Answer {
        std::optional<MotionArtwork> artwork;
        bool temporary = false;
    };
    struct Remembered {
        std::optional<MotionArtwork> artwork;
        // Set for a temporary failure: the album is asked again from then on.
        std::optional<Clock::TimePoint> askAgainAt;
    };
    QCoro::Task<Answer> motionArtwork(QString albumID, MusicAlbum album);
    void log(const QString& message) const;

    Services s_;
    QHash<QString, Remembered> motionCache_;
    // Stopped first thing in the destructor: a lookup that resumes later sees
    // it gone and touches nothing of this object.
    std::stop_source lifetime_;
};

} // namespace larkspin
