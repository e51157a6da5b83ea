#pragma once

#include "platform/SystemNowPlaying.h"

#include <QDBusConnection>
#include <QString>

#include <functional>

namespace larkspin {

class Clock;
class MprisRootAdaptor;
class MprisPlayerAdaptor;

// Our own media player on the desktop's session bus, so that the desktop's
// media controls (and any player-control tool) show what the app shows and
// send their buttons back as commands.
//
// The bus name is "org.mpris.MediaPlayer2.larkspin". When another process
// already holds it (a "dev" or "staging" build runs beside the production
// build by design), this one takes "org.mpris.MediaPlayer2.larkspin.instance"
// followed by its process id, the bus's own convention for a second instance,
// so both stay visible.
//
// Without a usable bus it logs once and stays inert: nothing is published and
// no command ever arrives. Main thread only.
class MprisNowPlaying final : public SystemNowPlaying {
    Q_OBJECT
public:
    static constexpr char busNameStem[] = "org.mpris.MediaPlayer2.larkspin";
    static constexpr char objectPath[] = "/org/mpris/MediaPlayer2";

    using LogSink = std::function<void(const QString& message)>;

    // The clock extrapolates the position between two publications. The log
    // sink gets the one line written when the bus cannot be used (qWarning
    // when none is given).
    MprisNowPlaying(Clock& clock, const QDBusConnection& connection, LogSink log = {}, QObject* parent = nullptr);
    // On the session bus.
    explicit MprisNowPlaying(Clock& clock, LogSink log = {}, QObject* parent = nullptr);
    ~MprisNowPlaying() override;

    void setNowPlayingInfo(const Info& info) override;
    void setModes(const Modes& modes) override;

    // The bus name taken, or the empty text while inert.
    QString busName() const { return busName_; }
    bool isPublished() const { return !busName_.isEmpty(); }

private:
    friend class MprisRootAdaptor;
    friend class MprisPlayerAdaptor;

    void publish(LogSink log);
    QVariantMap playerProperties() const;
    void emitPlayerChanges(const QVariantMap& before);
    void announceUnchanged(const QString& property);
    void announce(const QVariantMap& changed);
    qint64 positionNow() const;

    // What the bus asks for.
    void handleCommand(Command command);
    void handleSeek(qint64 offsetMicroseconds);
    void handleSetPosition(const QString& trackId, qint64 positionMicroseconds);
    void handleShuffle(bool on);
    void handleLoopStatus(const QString& status);
    void handleVolume(double level);

    Clock& clock_;
    QDBusConnection connection_;
    QString busName_;
    MprisPlayerAdaptor* player_ = nullptr;
    Info info_;
    Modes modes_;
    qint64 infoSetAtMs_ = 0;
};

} // namespace larkspin
