/*
 * Carries a usage milestone from the moment it is noticed to a single request. start() takes the
 * settings, seeds the milestone list when there is none and listens for setup completing;
 * observe() looks for the first play among the player states. Both lead to record(), which writes
 * the list before send() posts anything, so the stored list is what keeps a milestone from going
 * out twice. Before start() both watches are off and record() does nothing.
 */
#include "lifecycle/FunnelReporter.h"

#include "core/PlayerState.h"
#include "net/HttpTransfer.h"
#include "platform/SystemMajorVersion.h"
#include "signin/OAuthConfig.h"
#include "settings/SettingsStore.h"

#include <QDateTime>

namespace larkspin {

// The later members are computed from services_, since the parameter has been moved from by then;
// services_ must therefore stay declared ahead of them.
FunnelReporter::FunnelReporter(Services services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , developerFlagSet_(FunnelEventPolicy::developerFlagSet(services_.developerFlag))
    , cleanedVersion_(FunnelEventPolicy::cleanVersion(services_.version))
    , endpoint_(endpoint(services_.backendBaseURL))
{
}

FunnelReporter::~FunnelReporter() = default;

std::optional<QUrl> FunnelReporter::endpoint(const QString& baseURL)
{
    QString base = baseURL.trimmed();
    // Dropping the slash keeps the joined path from starting with "//api". A base of just "/"
    // becomes empty here and yields none below.
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    if (base.isEmpty() || !OAuthConfig::isAcceptableBackendBaseURL(base)) {
        return std::nullopt;
    }
    const QUrl url(base + QStringLiteral("/api/event"), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// Combines the conditions of allowsSending() and send() without the user's switch; a condition
// changed in either of them has to change here too.
bool FunnelReporter::canSend() const
{
    return !services_.uiTestMode && (!services_.developmentBuild || developerFlagSet_) && cleanedVersion_
        && FunnelEventPolicy::isSupportedSystemMajor(services_.system.majorVersion()) && endpoint_;
}

void FunnelReporter::start(SettingsStore& settings)
{
    if (settings_) {
        return;
    }
    settings_ = &settings;
    // Only a missing list is seeded. An empty one is left alone, as it says that no milestone has
    // been reached yet.
    if (!settings.funnelMilestones()) {
        settings.setFunnelMilestones(
            FunnelEventPolicy::seed(settings.startedWithoutFile(), settings.setupCompleted()));
    }
    // Only a change to true counts: setup completed before this run was
    // either seeded or recorded already.
    connect(&settings, &SettingsStore::setupCompletedChanged, this, [this](bool completed) {
        if (completed) {
            record(FunnelEvent::setupCompleted);
        }
    });
    const QString firstPlay = FunnelEventPolicy::rawValue(FunnelEvent::firstPlay);
    // Read after the seeding, so an installation seeded with first_play does not watch for it.
    watchingFirstPlay_ = !settings.funnelMilestones().value_or(QStringList()).contains(firstPlay);
}

void FunnelReporter::observe(const PlayerState& state)
{
    if (!watchingFirstPlay_ || !FunnelEventPolicy::isFirstPlay(state.state, state.track)) {
        return;
    }
    // Later player states now return at the first test, without a look at the settings.
    watchingFirstPlay_ = false;
    record(FunnelEvent::firstPlay);
}

void FunnelReporter::record(FunnelEvent event)
{
    if (!settings_) {
        return;
    }
    const QString raw = FunnelEventPolicy::rawValue(event);
    const QStringList list = settings_->funnelMilestones().value_or(QStringList());
    if (list.contains(raw)) {
        return;
    }
    // Written before the gates are asked: a milestone passed while the switch is off, or whose
    // request fails, is not made up for later.
    settings_->setFunnelMilestones(FunnelEventPolicy::stored(list + QStringList{raw}));
    const FunnelEventPolicy::Gates gates{
        .usageCountsEnabled = settings_->usageCountsEnabled(),
        .uiTestMode = services_.uiTestMode,
        .developmentBuild = services_.developmentBuild,
        .developerFlagSet = developerFlagSet_,
    };
    if (FunnelEventPolicy::allowsSending(gates)) {
        send(event);
    } else {
        log(QStringLiteral("usage milestone %1 passed, not sent").arg(raw));
    }
}

void FunnelReporter::send(FunnelEvent event)
{
    const std::optional<int> major = services_.system.majorVersion();
    // Can still fail after allowsSending() has agreed; the milestone then stays recorded and no
    // log line is written. The check also rejects a missing major version, which *major below
    // relies on.
    if (!cleanedVersion_ || !FunnelEventPolicy::isSupportedSystemMajor(major) || !endpoint_) {
        return;
    }
    const FunnelEventPolicy::Payload payload{
        .event = event,
        .version = *cleanedVersion_,
        .osMajor = *major,
        .day = FunnelEventPolicy::coarseDay(QDateTime::fromMSecsSinceEpoch(services_.clock.nowMs(), Qt::UTC)),
    };
    QNetworkRequest request = Http::makeGetRequest(*endpoint_);
    // Keeps credentials cached by the shared network manager out of this request.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("User-Agent", "Larkspin");
    // Replaces the one the network layer would make from the user's languages.
    request.setRawHeader("Accept-Language", "en");
    HttpOptions options;
    options.limits.idleTimeout = kTimeout;
    options.limits.totalTimeout = kTimeout;
    options.headOnly = true;
    options.postBody = FunnelEventPolicy::body(payload);
    auto* transfer = new HttpTransfer(services_.network, request, services_.clock, std::move(options));
    // A transfer still running when the reporter is destroyed is deleted with it.
    transfer->setParent(this);
    const QString raw = FunnelEventPolicy::rawValue(event);
    connect(transfer, &HttpTransfer::done, this, [this, transfer, raw] {
        const HttpResult result = transfer->take();
        QString outcome = QStringLiteral("no answer");
        // Any HTTP status is only logged, an error status like a success; neither changes what is
        // recorded.
        if (result) {
            outcome = QStringLiteral("HTTP %1").arg(result->status);
        } else if (result.error().kind == HttpFailure::Kind::notHttp) {
            outcome = QStringLiteral("HTTP 0");
        }
        log(QStringLiteral("usage milestone %1 sent: %2").arg(raw, outcome));
        // Deleted later because this handler runs inside a signal of the transfer itself.
        transfer->deleteLater();
    });
}

void FunnelReporter::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("funnel"));
    }
}

} // namespace larkspin
