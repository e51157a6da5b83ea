/*
 * Assembles scrobbling: preferences and two services over shared defaults, a dispatcher that feeds
 * both, and a play store that reports to the dispatcher. The parts are built in order of
 * dependence, and flush() later pushes waiting work out to the services' queues.
 */
#include "app/shell/ScrobbleWiring.h"

#include "core/AppConfig.h"
#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "platform/linux/DesktopOpener.h"
#include "scrobbling/LastFMService.h"
#include "scrobbling/ListenBrainzService.h"
#include "scrobbling/ScrobbleDispatcher.h"
#include "scrobbling/ScrobblePreferences.h"
#include "scrobbling/ScrobbleStore.h"

#include <QNetworkAccessManager>

namespace larkspin {

ScrobbleWiring::ScrobbleWiring(QNetworkAccessManager& network, Clock& clock, QObject& logContext, LogFunction log)
{
    // Created first because the preferences and both services take a reference to it, as Last.fm
    // does to the opener.
    defaults_ = std::make_unique<UserDefaults>();
    preferences_ = std::make_unique<ScrobblePreferences>(*defaults_);
    opener_ = std::make_unique<DesktopOpener>();
    lastfm_ = std::make_unique<LastFMService>(LastFMService::Config::fromBuild(AppConfig::supportDir()), network, clock,
                                              *defaults_, *opener_, log);
    listenbrainz_ = std::make_unique<ListenBrainzService>(ListenBrainzService::Config::fromBuild(AppConfig::supportDir()),
                                                          network, clock, *defaults_, log);
    // Both services are started before the dispatcher is given them, so it does not meet one that
    // has not been started.
    lastfm_->start();
    listenbrainz_->start();
    dispatcher_ = std::make_unique<ScrobbleDispatcher>(
        *preferences_, std::vector<ScrobbleService*>{lastfm_.get(), listenbrainz_.get()});
    // The play log logs from its own thread: the lines hop to this one.
    store_ = std::make_unique<ScrobbleStore>(AppConfig::supportDir(), clock,
                                             [context = &logContext, log](const QString& message,
                                                                          const QString& category) {
                                                 // Message and category are copied into the closure,
                                                 // since the references passed in may end before the
                                                 // next turn runs.
                                                 onNextTurn(context, [log, message, category] {
                                                     log(message, category);
                                                 });
                                             });
    // Connected last, when everything behind the dispatcher is ready to receive plays.
    store_->setSink(dispatcher_.get());
}

ScrobbleWiring::~ScrobbleWiring() = default;

void ScrobbleWiring::flush(int timeoutMs)
{
    // Pending jobs run first, so that queue writes they cause are covered by the waits below. Each
    // wait gets the full timeout: flush(500) may take about 1000 ms in waiting.
    dispatcher_->runPendingJobs();
    lastfm_->waitForQueueWrites(timeoutMs);
    listenbrainz_->waitForQueueWrites(timeoutMs);
}

} // namespace larkspin
