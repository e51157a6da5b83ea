#pragma once

// QObject first: moc cannot read <concepts> (pulled in by TaskSlot.h) before Qt's own headers.
#include <QObject>

#include "artwork/ItunesSearchPolicy.h"
#include "core/async/TaskSlot.h"
#include "ui/panel/MotionArtwork.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

class LowPowerMode;
class MotionArtworkCatalogue;
class UserDefaults;

// Decides whether the artwork layout shows the album's looping video and
// finds it: the Music app's album is asked for directly, a YouTube song is
// first matched with the iTunes Search API to learn its album. One
// resolution per song (its key); a late answer for a song no longer shown is
// dropped. The switch is read from and written to the user defaults. Main
// thread.
class MotionArtworkController final : public MotionArtwork {
    Q_OBJECT

public:
    // The best iTunes match for a title and an optional artist; none when
    // nothing was found or accepted.
    using Matcher = std::function<QCoro::Task<std::optional<ScoredItunesMatch>>(
        QString title, std::optional<QString> artist, std::stop_token stop)>;
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct Services {
        Matcher itunes;
        MotionArtworkCatalogue& catalogue;
        LowPowerMode& lowPower;
        std::function<bool()> reduceMotion;
        UserDefaults& defaults;
        Log log;
    };

    static constexpr char enabledKey[] = "larkspin_motion_artwork_enabled";

    explicit MotionArtworkController(Services services, QObject* parent = nullptr);
    ~MotionArtworkController() override;

    bool isEnabled() const override { return enabled_; }
    // Stored only when it changes; switching off drops the video at once.
    void setEnabled(bool enabled);
    QString activeURL() const override { return activeURL_; }
    QString attributionURL() const override { return attributionURL_; }

    void update(PlaybackSource source, PlayerLayout layout, const QString& track, const QString& artist,
                const QString& album, const QString& trackKey) override;
    // The song's key stays, so the same song is not looked up again.
    void clear() override;

private:
    struct Request {
        PlaybackSource source;
        QString track;
        QString artist;
        QString album;
    };
    struct Found {
        QString videoURL;
        QString link;
    };

    QCoro::Task<> resolveAndShow(Request request, QString key, std::stop_token stop);
    QCoro::Task<std::optional<Found>> resolve(Request request, std::stop_token stop);
    QCoro::Task<std::optional<Found>> resolveYouTube(Request request, std::stop_token stop);
    // Drops the video; true when something was shown.
    bool dropVideo();
    void logSkip(const QString& reason);
    void log(const QString& message) const;

    Services s_;
    bool enabled_ = false;
    QString activeURL_;
    QString attributionURL_;
    QString currentKey_;
    QString lastLoggedSkip_;
    TaskSlot resolveTask_;
};

} // namespace larkspin
