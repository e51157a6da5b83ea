/*
 * Coordinates the playback sources: each driver reports through its own host, and the service
 * holds the one display state that the interface, the play log and the system's media controls
 * follow. Settings changes, media keys and timers enter through connections and hops made at
 * construction. Drivers are attached before their state files load, and they are told of the
 * launch one turn later. Shutdown goes the other way: tasks, connections and timers stop before
 * the state store, the drivers and finally the hosts go.
 */
#include "nowplaying/NowPlayingService.h"

#include "logging/LogService.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QPointer>

namespace larkspin {

// One driver's way back into the coordinator; it knows the driver's source.
class NowPlayingService::Host final : public DriverHost {
public:
    Host(NowPlayingService& owner, PlaybackSource source) : owner_(owner), source_(source) {}

    // Compared on each call, so a driver sees a switch of source at once; nothing is cached in the
    // host.
    bool isSelected() const override { return owner_.playbackSource_ == source_; }
    const PlayerState& displayState() const override { return owner_.displayState_; }
    // A published state carries its source and goes through the update scheduler, whereas show()
    // replaces the display immediately and without naming a source.
    void publish(const PlayerState& state) override { owner_.scheduleDisplayUpdate(state, source_); }
    void show(const PlayerState& state) override { owner_.setDisplayState(state); }
    void showPosition(double seconds) override { owner_.showSeekPosition(seconds); }
    void showOptimisticTransportState(PlayerAction action) override { owner_.applyOptimisticTransportState(action); }
    void showRepeatMode(RepeatModeState mode) override { owner_.setRepeatMode(mode); }
    void showTransientStatus(const StatusDisplay& status) override { owner_.showTransientStatus(status); }
    void statusInputsChanged() override { emit owner_.statusInputsChanged(); }
    void loadStateFile(const QString& fileName, StateFileDecoder decode) override
    {
        owner_.stateFiles_->load(fileName, std::move(decode));
    }
    std::optional<PlayerState> readStateFileNow(const QString& fileName) override
    {
        return owner_.stateFiles_->readNow(fileName);
    }
    void writeStateFile(const QString& fileName, const QByteArray& bytes, const QByteArray& key) override
    {
        // An empty key means the bytes serve as their own key.
        owner_.stateFiles_->write(fileName, bytes, key.isEmpty() ? bytes : key);
    }
    Clock& clock() override { return owner_.clock_; }
    void after(Clock::Duration delay, std::function<void()> fn) override { owner_.hopAfter(delay, std::move(fn)); }
    void run(std::function<QCoro::Task<void>(std::stop_token)> start) override { owner_.detach(std::move(start)); }
    void log(const QString& message, const QString& category) override { owner_.log(message, category); }
    void logPoll(const QString& message) override { owner_.logPoll(message); }

private:
    NowPlayingService& owner_;
    PlaybackSource source_;
};

NowPlayingService::NowPlayingService(Collaborators c, QObject* parent)
    : QObject(parent)
    , settings_(c.settings)
    , clock_(c.clock)
    , log_(std::move(c.log))
    , stateFiles_(std::make_unique<StateFileStore>(
          std::move(c.supportDir), c.clock,
          [this](const QString& message, const QString& category) { log(message, category); }))
    , drivers_(std::move(c.drivers))
    , displayState_(PlayerState::placeholder())
    , playLog_(c.scrobbleSessions, c.clock, [this](bool active) { emit ownScrobbleSessionActiveChanged(active); })
    , systemNowPlaying_(std::make_unique<SystemNowPlayingPublisher>(
          c.systemNowPlaying, c.imageLoader ? std::move(c.imageLoader) : localImageLoader(), displayState_))
{
    // The driver keeps a way back to its host, so hosts are allocated one by one: growing the list
    // moves the pointers, not the hosts.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        hosts_.push_back(std::make_unique<Host>(*this, driver->source()));
        driver->attach(*hosts_.back());
    }
    // Set before the wiring and the poll loop, since hosts answer isSelected() from it.
    playbackSource_ = settings_.playbackSource();
    installWiring(c.systemNowPlaying);
    pollTask_.replace([this](std::stop_token token) { return monitoringLoop(token); });
}

// Everything that could call back into the service is stopped first. Detached tasks may be running
// driver code, so they are dropped while the drivers still exist.
NowPlayingService::~NowPlayingService()
{
    pollTask_.cancel();
    positionTickerTask_.cancel();
    for (const QMetaObject::Connection& connection : connections_) {
        disconnect(connection);
    }
    connections_.clear();
    updateWorkItem_.cancel();
    hops_.clear();
    detached_.clear();
    transientStatusTask_.cancel();
    // Writes already handed to the state queue finish before it goes.
    stateFiles_.reset();
    // The drivers go before their hosts.
    drivers_.clear();
}

NowPlayingService::ArtworkImageLoader NowPlayingService::localImageLoader()
{
    // Without an injected loader only local images can be read.
    return [this](const QString& artPath, const QString& remote, std::function<void(std::optional<QImage>)> done) {
        // Even a local read waits for a zero-delay timer, so the callback does not run inside the
        // call that asked for the image.
        hopAfter(Clock::Duration(0), [artPath, remote, done = std::move(done)] {
            done(SystemNowPlayingPublisher::loadLocalImage(artPath, remote));
        });
    };
}

void NowPlayingService::installWiring(SystemNowPlaying* systemNowPlaying)
{
    // Loading starts here, ahead of the deferred launched() calls below.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        driver->loadStateFiles();
    }
    // Queued delivery lets the code that changed the setting finish before the coordinator reacts;
    // the artwork connection below does the same.
    connections_.push_back(connect(
        &settings_, &SettingsStore::playbackSourceChanged, this,
        [this](PlaybackSource source) { onPlaybackSourceDelivered(source); }, Qt::QueuedConnection));
    connections_.push_back(connect(
        &settings_, &SettingsStore::artworkSourceChanged, this, [this] { onArtworkSourceDelivered(); },
        Qt::QueuedConnection));
    // Without an application object there is no quit signal, and prepareForTermination() is then
    // not called from here.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connections_.push_back(connect(app, &QCoreApplication::aboutToQuit, this, [this] { prepareForTermination(); }));
    }
    if (systemNowPlaying != nullptr) {
        // The desktop's media keys and controls end in send() like every
        // other control, and its seeks in seek(), which knows the sources
        // that can seek.
        connections_.push_back(connect(systemNowPlaying, &SystemNowPlaying::commandReceived, this,
                                       [this](SystemNowPlaying::Command command) {
                                           // The action is chosen from the display at the moment
                                           // the command arrives; a command that would change
                                           // nothing yields no action and is dropped.
                                           if (auto action = actionForSystemCommand(command, displayState_)) {
                                               send(*action);
                                           }
                                       }));
        connections_.push_back(connect(systemNowPlaying, &SystemNowPlaying::seekRequested, this,
                                       [this](double seconds) { seek(seconds); }));
    }
    // Both changes are passed on as one signal, so a status view needs a single connection.
    connections_.push_back(connect(this, &NowPlayingService::transientStatusChanged, this,
                                   [this] { emit statusInputsChanged(); }));
    connections_.push_back(connect(this, &NowPlayingService::displayStateChanged, this,
                                   [this] { emit statusInputsChanged(); }));

    // Subscribers of a published value get the current one first, one turn
    // after subscribing: the artwork-source reset with its poll, and each
    // driver's first report.
    hopAfter(Clock::Duration(0), [this] {
        onArtworkSourceDelivered();
        for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
            driver->launched();
        }
    });
}

SourceDriver* NowPlayingService::driverFor(PlaybackSource source) const
{
    // The first driver with the source wins; a source without a driver gives null, which callers
    // have to handle.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        if (driver->source() == source) {
            return driver.get();
        }
    }
    return nullptr;
}

std::optional<PlayerAction> NowPlayingService::actionForSystemCommand(SystemNowPlaying::Command command,
                                                                     const PlayerState& display)
{
    const bool playing = display.state == QLatin1String("playing");
    switch (command) {
    case SystemNowPlaying::Command::play:
        // A play command during playback does nothing, because sending a toggle there would pause
        // the track.
        return playing ? std::nullopt : std::optional(PlayerAction::resume);
    case SystemNowPlaying::Command::pause:
        // Pausing is a toggle, so it is sent only while playing; on a paused track it would start
        // playback.
        return playing ? std::optional(PlayerAction::toggle) : std::nullopt;
    case SystemNowPlaying::Command::togglePlayPause:
        // The rule of every play/pause control: toggle what plays, resume otherwise.
        return playing ? PlayerAction::toggle : PlayerAction::resume;
    case SystemNowPlaying::Command::next:
        return PlayerAction::next;
    case SystemNowPlaying::Command::previous:
        return PlayerAction::prev;
    }
    return std::nullopt;
}

std::optional<LyricsTrackContext> NowPlayingService::currentLyricsTrackContext() const
{
    const SourceDriver* driver = selectedDriver();
    return driver ? driver->lyricsContext(displayState_, clock_.nowMs()) : std::nullopt;
}

// ---- helpers ----

void NowPlayingService::log(const QString& message, const QString& category) const
{
    if (log_) {
        log_(message, category);
    } else {
        LogService::shared().log(message, category);
    }
}

double NowPlayingService::nowSeconds() const
{
    return static_cast<double>(clock_.nowMs()) / 1000.0;
}

void NowPlayingService::hopAfter(Clock::Duration delay, std::function<void()> fn)
{
    // Handles of timers that have fired are swept out whenever a new hop is added, which keeps the
    // list from growing over a long session.
    std::erase_if(hops_, [](const Clock::TimerHandle& handle) { return !handle.isActive(); });
    // The pointer turns null when the service is destroyed, so a hop that outlives it does
    // nothing.
    QPointer<NowPlayingService> self(this);
    hops_.push_back(clock_.after(delay, [self, fn = std::move(fn)] {
        if (self) {
            fn();
        }
    }));
}

void NowPlayingService::detach(std::function<QCoro::Task<void>(std::stop_token)> start)
{
    // Finished tasks stay in the list until the next call here. Dropping a slot that is still
    // running would end its task early, hence the test.
    detached_.remove_if([](const std::unique_ptr<TaskSlot>& slot) { return !slot->isRunning(); });
    auto slot = std::make_unique<TaskSlot>();
    slot->replace(std::move(start));
    detached_.push_back(std::move(slot));
}

void NowPlayingService::setDisplayState(const PlayerState& state)
{
    // The state is stored before the signal, so listeners that ask for it see the new one. The
    // steps after the signal read the member, not the argument: if a listener sets another state
    // meanwhile, the ticker and play log follow the newest.
    displayState_ = state;
    emit displayStateChanged(displayState_);
    handlePositionTicker(displayState_);
    playLog_.follow(displayState_, selectedDriver());
}

void NowPlayingService::setRepeatMode(RepeatModeState mode)
{
    // Compared before the field is overwritten. The selected driver hears of every call, even with
    // an unchanged mode, while the signal goes out only on a change.
    const bool changed = repeatMode_ != mode;
    repeatMode_ = mode;
    if (SourceDriver* driver = selectedDriver()) {
        driver->repeatModeShown(mode);
    }
    if (changed) {
        emit repeatModeChanged(mode);
    }
}

void NowPlayingService::showTransientStatus(const StatusDisplay& status)
{
    transientStatus_ = status;
    emit transientStatusChanged();
    // One slot serves all transient statuses, so a new one restarts the delay and gets its full
    // time instead of being cleared by the wait of the one before.
    transientStatusTask_.replace([this](std::stop_token token) { return clearTransientStatusAfterDelay(token); });
}

QCoro::Task<void> NowPlayingService::clearTransientStatusAfterDelay(std::stop_token token)
{
    const bool completed = co_await clock_.sleep(std::chrono::milliseconds(transientStatusMs), token);
    // An interrupted wait leaves the status alone, since by then it may belong to a newer message
    // or the service may be going away.
    if (!completed || token.stop_requested()) {
        co_return;
    }
    transientStatus_.reset();
    emit transientStatusChanged();
}

// ---- termination ----

void NowPlayingService::prepareForTermination()
{
    // The position stops advancing before the drivers save.
    stopPositionTicker();
    // The state queue finishes these writes before the coordinator goes.
    for (const std::unique_ptr<SourceDriver>& driver : drivers_) {
        driver->saveStateFiles();
    }
    // Whatever session is open (another player's too) ends here; the play
    // log must have written it before the process ends, so this waits,
    // bounded, instead of racing the exit.
    playLog_.endAnySessionAndWait(terminationSessionTimeoutMs);
}

} // namespace larkspin
