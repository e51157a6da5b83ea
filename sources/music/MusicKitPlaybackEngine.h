#pragma once

#include "sources/music/InAppMusicEngine.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

namespace larkspin {

class ApplicationMusicPlayer;
class Clock;
class MusicAppControl;

// The one in-app Apple Music player: whether it is the current Apple source,
// which row each entry of its queue came from, what it plays, when its queue
// has run out, and its transport and repeat. The Music app is paused before
// it starts (`prepareToStart`); the driver makes it step down when the Music
// app plays again. Main thread only.
class MusicKitPlaybackEngine final : public QObject, public InAppMusicEngine {
    Q_OBJECT
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
public:
    using Log = std::function<void(const QString& message)>;

    // All three must outlive the engine; `log` takes the "music" lines (the
    // process-wide log when empty).
    MusicKitPlaybackEngine(ApplicationMusicPlayer& player, MusicAppControl& musicApp, Clock& clock, Log log = {});

    bool isActive() const override { return isActive_; }
    double activatedAt() const override { return activatedAt_; }
    QString currentTitle() const override;
    bool queueHasEnded(double now) override;
    std::optional<MusicKitNowPlaying> snapshot() const override;
    void deactivate(const QString& reason) override;
    void yield(const QString& reason) override;
    QCoro::Task<> previous() override;
    QCoro::Task<> toggle() override;
    QCoro::Task<> next() override;
    QCoro::Task<> play() override;
    void setRepeatMode(MusicRepeatMode mode) override;
    void setPlaybackTime(double seconds) override;

    // Pauses the Music app before a start; the engine is not active yet.
    QCoro::Task<> prepareToStart(QString reason);
    // A queue started: remembers its rows and becomes active.
    void didStart(const QString& route, QHash<QString, QString> rowIDBySongID);
    ApplicationMusicPlayer& player() { return player_; }

    // A catalogue web link as a link that opens the Music app ("music:"
    // scheme, an "app=music" query item); empty for none.
    static QString appleDeepLink(const std::optional<QUrl>& url);

signals:
    void isActiveChanged();

private:
    ApplicationMusicPlayer& player_;
    MusicAppControl& musicApp_;
    Clock& clock_;
    Log log_;
    bool isActive_ = false;
    QHash<QString, QString> rowIDBySongID_;
    double activatedAt_ = 0;
    std::optional<double> stoppedSince_;
};

} // namespace larkspin
