#include "platform/linux/MprisNowPlaying.h"

#include "core/AppConfig.h"
#include "core/async/Clock.h"
#include "platform/linux/MprisMetadata.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDebug>

#include <algorithm>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace larkspin {

namespace {

constexpr char playerInterface[] = "org.mpris.MediaPlayer2.Player";

// A reported position further than this from where the last one would have
// moved to by now is a jump (a seek), which readers learn through Seeked.
constexpr qint64 jumpThresholdMicroseconds = 1'000'000;

} // namespace

// org.mpris.MediaPlayer2: who we are. Nothing here changes while we run.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisNowPlaying* owner) : QDBusAbstractAdaptor(owner) {}

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return AppConfig::displayName(); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // Both are refused through CanRaise and CanQuit; a caller that asks anyway gets no effect.
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the entry and the transport buttons.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ minimumRate)
    Q_PROPERTY(double MaximumRate READ maximumRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canControl)
    Q_PROPERTY(bool CanGoPrevious READ canControl)
    Q_PROPERTY(bool CanPlay READ canControl)
    Q_PROPERTY(bool CanPause READ canControl)
    Q_PROPERTY(bool CanSeek READ canControl)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    explicit MprisPlayerAdaptor(MprisNowPlaying* owner) : QDBusAbstractAdaptor(owner), owner_(owner) {}

    QString playbackStatus() const { return MprisMetadata::playbackStatus(owner_->info_); }
    double rate() const { return MprisMetadata::rate(owner_->info_); }
    // The rate is the player's own and only read here; the range holds it.
    double minimumRate() const { return std::min(1.0, rate()); }
    double maximumRate() const { return std::max(1.0, rate()); }
    QVariantMap metadata() const { return MprisMetadata::metadata(owner_->info_); }
    // A source without a volume reads as full; one without shuffle or
    // repeat as neither. Writing them then changes nothing.
    double volume() const { return owner_->modes_.volume.value_or(1.0); }
    void setVolume(double level) { owner_->handleVolume(level); }
    bool shuffle() const { return owner_->modes_.shuffle.value_or(false); }
    void setShuffle(bool on) { owner_->handleShuffle(on); }
    QString loopStatus() const
    {
        return MprisMetadata::loopStatus(owner_->modes_.loop.value_or(SystemNowPlaying::Loop::none));
    }
    void setLoopStatus(const QString& status) { owner_->handleLoopStatus(status); }
    qlonglong position() const { return owner_->positionNow(); }
    bool canControl() const { return true; }

public slots:
    void Play() { owner_->handleCommand(SystemNowPlaying::Command::play); }
    void Pause() { owner_->handleCommand(SystemNowPlaying::Command::pause); }
    void PlayPause() { owner_->handleCommand(SystemNowPlaying::Command::togglePlayPause); }
    void Next() { owner_->handleCommand(SystemNowPlaying::Command::next); }
    void Previous() { owner_->handleCommand(SystemNowPlaying::Command::previous); }
    // Our sources pause rather than stop; the entry stays where it is.
    void Stop() { owner_->handleCommand(SystemNowPlaying::Command::pause); }
    void Seek(qlonglong Offset) { owner_->handleSeek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        owner_->handleSetPosition(TrackId.path(), Position);
    }
    // No address schemes are offered (SupportedUriSchemes is empty).
    void OpenUri(const QString&) {}

signals:
    void Seeked(qlonglong Position);

private:
    MprisNowPlaying* owner_;
};

MprisNowPlaying::MprisNowPlaying(Clock& clock, const QDBusConnection& connection, LogSink log, QObject* parent)
    : SystemNowPlaying(parent)
    , clock_(clock)
    , connection_(connection)
    , infoSetAtMs_(clock.nowMs())
{
    publish(std::move(log));
}

MprisNowPlaying::MprisNowPlaying(Clock& clock, LogSink log, QObject* parent)
    : MprisNowPlaying(clock, QDBusConnection::sessionBus(), std::move(log), parent)
{
}

MprisNowPlaying::~MprisNowPlaying()
{
    if (isPublished()) {
        connection_.unregisterObject(QString::fromLatin1(objectPath));
        connection_.unregisterService(busName_);
    }
}

void MprisNowPlaying::publish(LogSink log)
{
    const auto report = [&](const QString& message) {
        // Once per process: a missing bus does not come back by itself, and
        // every later instance would say the same.
        static std::atomic_bool reported{false};
        if (reported.exchange(true)) {
            return;
        }
        if (log) {
            log(message);
        } else {
            qWarning().noquote() << message;
        }
    };

    if (!connection_.isConnected()) {
        report(QStringLiteral("mpris unavailable: no session bus error=%1")
                   .arg(connection_.lastError().message().isEmpty() ? QStringLiteral("not connected")
                                                                    : connection_.lastError().message()));
        return;
    }

    new MprisRootAdaptor(this);
    player_ = new MprisPlayerAdaptor(this);
    if (!connection_.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors)) {
        report(QStringLiteral("mpris unavailable: object path taken path=%1").arg(QString::fromLatin1(objectPath)));
        return;
    }

    const QString stem = QString::fromLatin1(busNameStem);
    const QString candidates[] = {
        stem,
        stem + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()),
    };
    for (const QString& name : candidates) {
        if (connection_.registerService(name)) {
            busName_ = name;
            return;
        }
    }
    connection_.unregisterObject(QString::fromLatin1(objectPath));
    report(QStringLiteral("mpris unavailable: bus name refused name=%1 error=%2")
               .arg(stem, connection_.lastError().message()));
}

void MprisNowPlaying::setNowPlayingInfo(const Info& info)
{
    // The playing position moves on four times a second, and nothing a
    // reader is told of changes with it but a jump: such an update skips
    // building the properties and the track's id twice over.
    Info samePosition = info;
    samePosition.elapsed = info_.elapsed;
    const bool positionOnly = samePosition == info_;
    const QVariantMap before = positionOnly ? QVariantMap() : playerProperties();
    const QString trackBefore = positionOnly ? QString() : MprisMetadata::trackId(info_);
    const qint64 expected = positionNow();

    info_ = info;
    infoSetAtMs_ = clock_.nowMs();
    if (!isPublished()) {
        return;
    }
    if (!positionOnly) {
        emitPlayerChanges(before);
    }

    const qint64 now = positionNow();
    const bool sameTrack = positionOnly || MprisMetadata::trackId(info_) == trackBefore;
    if (sameTrack && std::llabs(now - expected) > jumpThresholdMicroseconds) {
        emit player_->Seeked(now);
    }
}

void MprisNowPlaying::setModes(const Modes& modes)
{
    const QVariantMap before = playerProperties();
    modes_ = modes;
    if (isPublished()) {
        emitPlayerChanges(before);
    }
}

QVariantMap MprisNowPlaying::playerProperties() const
{
    return {
        {QStringLiteral("PlaybackStatus"), MprisMetadata::playbackStatus(info_)},
        {QStringLiteral("Rate"), MprisMetadata::rate(info_)},
        {QStringLiteral("Metadata"), MprisMetadata::metadata(info_)},
        {QStringLiteral("Volume"), player_ ? player_->volume() : 1.0},
        {QStringLiteral("Shuffle"), player_ && player_->shuffle()},
        {QStringLiteral("LoopStatus"), player_ ? player_->loopStatus() : QStringLiteral("None")},
    };
}

void MprisNowPlaying::emitPlayerChanges(const QVariantMap& before)
{
    // Position is left out on purpose: readers move it on from Rate and
    // PlaybackStatus themselves and learn of jumps through Seeked.
    const QVariantMap after = playerProperties();
    QVariantMap changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) != it.value()) {
            changed.insert(it.key(), it.value());
        }
    }
    announce(changed);
}

void MprisNowPlaying::announceUnchanged(const QString& property)
{
    // A reader that wrote a value it could not have keeps showing it unless
    // told the value that holds.
    announce({{property, playerProperties().value(property)}});
}

void MprisNowPlaying::announce(const QVariantMap& changed)
{
    if (changed.isEmpty()) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(playerInterface) << changed << QStringList();
    connection_.send(signal);
}

qint64 MprisNowPlaying::positionNow() const
{
    return MprisMetadata::positionMicroseconds(info_, clock_.nowMs() - infoSetAtMs_);
}

void MprisNowPlaying::handleCommand(Command command)
{
    emit commandReceived(command);
}

void MprisNowPlaying::handleSeek(qint64 offsetMicroseconds)
{
    if (info_.title.trimmed().isEmpty()) {
        return;
    }
    // The interface's rule: past the end means the next track, before the start means the start.
    const std::optional<qint64> target = MprisMetadata::relativeSeekTarget(
        positionNow(), offsetMicroseconds, MprisMetadata::microseconds(info_.duration));
    if (!target) {
        emit commandReceived(Command::next);
        return;
    }
    emit seekRequested(static_cast<double>(*target) / 1'000'000.0);
}

void MprisNowPlaying::handleShuffle(bool on)
{
    if (!modes_.shuffle) {
        announceUnchanged(QStringLiteral("Shuffle"));
        return;
    }
    emit shuffleRequested(on);
}

void MprisNowPlaying::handleLoopStatus(const QString& status)
{
    const std::optional<Loop> loop = MprisMetadata::loopFromStatus(status);
    if (!modes_.loop || !loop) {
        announceUnchanged(QStringLiteral("LoopStatus"));
        return;
    }
    emit loopRequested(*loop);
}

void MprisNowPlaying::handleVolume(double level)
{
    const std::optional<double> usable = MprisMetadata::usableVolume(level);
    if (!modes_.volume || !usable) {
        announceUnchanged(QStringLiteral("Volume"));
        return;
    }
    emit volumeRequested(*usable);
}

void MprisNowPlaying::handleSetPosition(const QString& trackId, qint64 positionMicroseconds)
{
    if (info_.title.trimmed().isEmpty() || trackId != MprisMetadata::trackId(info_)) {
        return; // meant for a track that is no longer shown
    }
    const qint64 length = MprisMetadata::microseconds(info_.duration);
    if (positionMicroseconds < 0 || (length > 0 && positionMicroseconds > length)) {
        return;
    }
    emit seekRequested(static_cast<double>(positionMicroseconds) / 1'000'000.0);
}

} // namespace larkspin

#include "MprisNowPlaying.moc"
