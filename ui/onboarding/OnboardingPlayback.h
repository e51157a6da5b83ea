#pragma once

// Qt first: moc reads the standard headers only after a Qt header has set
// up their macros.
#include <QObject>

#include "core/PlaybackSource.h"
#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "nowplaying/NowPlayingService.h"
#include "ui/setup/OnboardingSeams.h"

#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class SettingsStore;
class UserDefaults;

// The first-run card's view of what plays: while the card is on screen it
// follows the coordinator's display state and condenses it into a small
// track record and its artwork, publishing only when the record changes (a
// position tick publishes nothing). Its one operation, play(on:), selects a
// source and presses play 0.7 s later, and once more 2 s after that when
// nothing started. It also carries the application's two hooks for the
// card and writes the entry the guide resumes at. Main thread.
class OnboardingPlayback final : public QObject, public OnboardingCardFollower {
    Q_OBJECT
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY trackChanged)
    Q_PROPERTY(QString title READ title NOTIFY trackChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY trackChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY trackChanged)
    Q_PROPERTY(int artworkRevision READ artworkRevision NOTIFY artworkChanged)

public:
    struct Track {
        QString title;
        QString artist;
        bool isPlaying = false;
        PlaybackSource source = PlaybackSource::youtube;
        bool operator==(const Track&) const = default;
    };

    static constexpr const char* resumeKey = "onboardingResumeSource";
    static constexpr Clock::Duration firstPressDelay{700};
    static constexpr Clock::Duration secondPressDelay{2000};

    struct Services {
        SettingsStore& settings;
        UserDefaults& defaults;
        Clock& clock;
        // The coordinator; the follower holds it weakly.
        QPointer<NowPlayingService> nowPlaying;
        // The artwork service's image load, as the coordinator takes it.
        NowPlayingService::ArtworkImageLoader loadImage;
        // Asks for the Music automation status at once, without its rate limit.
        std::function<void()> refreshMusicAutomation;
        std::function<void(const QString& message, const QString& category)> log;
    };

    explicit OnboardingPlayback(Services services, QObject* parent = nullptr);
    ~OnboardingPlayback() override;

    // The two hooks the application sets at launch.
    std::function<bool()> playerShowing = [] { return false; };
    std::function<void()> bringCard = [] {};

    Q_INVOKABLE void cardAppeared();
    Q_INVOKABLE void cardDisappeared() override;
    bool isFollowing() const { return bool(subscription_); }

    const std::optional<Track>& track() const { return track_; }
    // The track, only when it came from `source`.
    std::optional<Track> track(std::optional<PlaybackSource> on) const;
    const std::optional<QImage>& artwork() const { return artwork_; }
    int artworkRevision() const { return artworkRevision_; }

    void select(PlaybackSource source);
    void play(PlaybackSource source);

    // Stores the source page to resume at; none removes the entry.
    void setResumeSource(const std::optional<QString>& raw);

    bool hasTrack() const { return track_.has_value(); }
    QString title() const { return track_ ? track_->title : QString(); }
    QString artist() const { return track_ ? track_->artist : QString(); }
    bool isPlaying() const { return track_ && track_->isPlaying; }

signals:
    void trackChanged();
    void artworkChanged();

private:
    void apply(const PlayerState& state);
    void clear();
    void setArtwork(std::optional<QImage> image);
    QCoro::Task<> runPlaySequence(PlaybackSource source, std::stop_token stop);
    void log(const QString& message) const;

    Services services_;
    QMetaObject::Connection subscription_;
    std::optional<Track> track_;
    std::optional<QImage> artwork_;
    int artworkRevision_ = 0;
    QString artworkKey_;
    // Bumped for every load started or cancelled: a load that returns under
    // another generation is stale.
    quint64 artworkGeneration_ = 0;
    TaskSlot playTask_;
    std::optional<PlaybackSource> pressedSource_;
    bool startedSincePress_ = false;
};

} // namespace larkspin
