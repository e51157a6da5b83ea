#pragma once

#include "artwork/ArtworkEndpoints.h"
#include "core/async/Clock.h"

#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace larkspin {

template <typename T>
class SharedOutcome;

// The last fall-back of the artwork chain: a release found through the
// MusicBrainz web service and its front cover in the Cover Art Archive.
// MusicBrainz requests are spaced at least one second apart, each reserving
// its slot before it waits. Answers are remembered for the process; a miss
// only when the services said so (not after a time-out or a server error).
class MusicBrainzService : public QObject {
    Q_OBJECT

public:
    // Anything that is not a definite answer is not remembered.
    struct Outcome {
        std::optional<QString> link;
        bool definite = true;
    };

    // The product, its version and the contact address of `endpoints`.
    static QString defaultUserAgent(const ArtworkEndpoints& endpoints);

    // With no userAgent, defaultUserAgent(endpoints).
    MusicBrainzService(QNetworkAccessManager& network, Clock& clock, ArtworkEndpoints endpoints,
                       std::optional<QString> userAgent = std::nullopt, QObject* parent = nullptr);
    ~MusicBrainzService() override;

    // Ends every request still waiting for its turn or its reply, at once
    // and with no answer; whatever awaits one resumes inside this call.
    void cancel();

    QCoro::Task<std::optional<QString>> resolveArtwork(QString title, QString artist,
                                                       std::optional<QString> album);
    // The same, telling whether an empty answer is definite.
    QCoro::Task<Outcome> resolveArtworkOutcome(QString title, QString artist,
                                               std::optional<QString> album);
    QCoro::Task<Outcome> searchRelease(QString title, QString artist);
    QCoro::Task<Outcome> searchReleaseForAlbum(QString album, QString artist);
    QCoro::Task<Outcome> getCoverArtURL(QString releaseId);

private:
    QCoro::Task<Outcome> lookup(QString title, QString artist, std::optional<QString> album);
    QCoro::Task<Outcome> search(QString path, QString field, QString term, QString artist, bool releaseReply);
    // Reserves the next free one-second slot and waits for it.
    QCoro::Task<bool> throttle();

    Clock& clock_;
    ArtworkEndpoints endpoints_;
    QString userAgent_;
    QNetworkAccessManager& network_;
    std::optional<Clock::TimePoint> nextSlot_;
    QCache<QString, std::optional<QString>> cache_;
    QHash<QString, std::shared_ptr<SharedOutcome<Outcome>>> inFlight_;
    std::stop_source stop_;
};

} // namespace larkspin
