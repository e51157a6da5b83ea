/*
 * Checks and repairs how the Safari extension is registered on this Mac, and publishes the outcome
 * as status and last error in the shared bridge state. The work runs as coroutines over one tool
 * runner: each waits for a command-line tool and tests the stop token before it touches a member
 * again. A verification reads the registered hosts, a repair prunes, adds and enables, and a
 * refresh of the enabled state, an empty verification or a failed dispatch can ask for a repair.
 * Flags allow one verification and one repair at a time, and cooldowns space the repairs.
 */
#include "bridge/SafariExtensionRegistration.h"

#include "bridge/RelayConnection.h"
#include "bridge/SafariExtensionPolicy.h"
#include "bridge/SafariToolRunner.h"
#include "bridge/YouTubeBridgeState.h"
#include "platform/SafariExtensionMessenger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QXmlStreamReader>

namespace larkspin {

namespace {

using Status = YouTubeBridgeStatus;

bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

QStringList trimmedNonEmpty(const QStringList& texts)
{
    QStringList out;
    for (const auto& t : texts) {
        if (const QString trimmed = t.trimmed(); !trimmed.isEmpty()) {
            out.append(trimmed);
        }
    }
    return out;
}

// The two version texts of a bundle's information list, trimmed; a value
// that is not a text counts as empty.
std::pair<QString, QString> bundleVersions(const QString& infoListPath)
{
    QFile file(infoListPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QXmlStreamReader xml(&file);
    QString key;
    QString shortVersion;
    QString build;
    while (!xml.atEnd() && !xml.hasError()) {
        // False comes at a closing tag as well as at the end of the document, so it does not end
        // the walk; the loop's own test does.
        if (!xml.readNextStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText().trimmed();
            continue;
        }
        const bool text = xml.name() == QLatin1String("string");
        // A value other than a string is not read through, so the elements inside a dictionary or
        // array are the next ones the loop meets. The outer plist and dict tags pass here the same
        // way, with no key set.
        const QString value = text ? xml.readElementText().trimmed() : QString();
        if (key == QLatin1String("CFBundleShortVersionString")) {
            shortVersion = value;
        } else if (key == QLatin1String("CFBundleVersion")) {
            build = value;
        }
        // A key belongs to the one value after it. Were it kept, the strings inside an array would
        // be taken for the value of the key before that array.
        key.clear();
    }
    return {shortVersion, build};
}

} // namespace

SafariExtensionRegistration::SafariExtensionRegistration(YouTubeBridgeState& state, LoadSharedState loadSharedState,
                                                         Clock& clock, SafariExtensionMessenger& messenger,
                                                         QString identifier, Tools tools, Install install)
    : state_(state)
    , loadSharedState_(std::move(loadSharedState))
    , clock_(clock)
    , messenger_(messenger)
    , identifier_(std::move(identifier))
    , tools_(std::move(tools))
    , install_(std::move(install))
    , runner_(std::make_unique<SafariToolRunner>(clock))
{
}

SafariExtensionRegistration::~SafariExtensionRegistration()
{
    // Must come before the runner's reset, which answers the waiting coroutines: requested later,
    // the stop would not yet show in the token they test on resuming.
    stop_.request_stop();
    // Waiting coroutines are answered while their owner still stands, see
    // the stop and touch nothing.
    runner_.reset();
}

void SafariExtensionRegistration::log(const QString& line) const
{
    state_.log(line);
}

void SafariExtensionRegistration::start()
{
    if (!messenger_.onSystem() || didLogEnvironment_) {
        return;
    }
    didLogEnvironment_ = true;
    // These three calls do not wait for one another: each coroutine runs to its first wait and
    // returns here, so their tool runs and log lines can interleave.
    logEnvironmentDiagnostics(stop_.get_token());
    verifyRegisteredExtensionHostPath();
    repairExtensionRegistrationIfNeeded(QStringLiteral("start"), false);
}

std::optional<QString> SafariExtensionRegistration::embeddedExtensionPlace() const
{
    if (!install_.plugInsFolder) {
        return std::nullopt;
    }
    return QDir(*install_.plugInsFolder).filePath(QLatin1String(SafariExtensionPolicy::kEmbeddedExtensionName));
}

std::optional<QString> SafariExtensionRegistration::embeddedExtensionPath() const
{
    const auto place = embeddedExtensionPlace();
    return place && fileExists(*place) ? place : std::nullopt;
}

// --- enabled state

QCoro::Task<> SafariExtensionRegistration::refreshExtensionEnabledState()
{
    if (!messenger_.onSystem()) {
        co_return;
    }
    // Taken before the first wait and kept in the coroutine's own frame, so it can still be asked
    // when the object that owns the stop source is going away.
    const std::stop_token lifetime = stop_.get_token();
    // Loaded first, so that the freshness test sees the newest shared state. Fresh state is enough
    // to set all three flags and clear the error without starting the registry tool.
    loadSharedState_(QStringLiteral("refresh"));
    if (state_.hasFreshState(20'000)) {
        state_.setStatus(Status{true, true, true, std::nullopt});
        logExtensionEnabledIfNeeded(true, QStringLiteral("shared-state"));
        co_return;
    }
    const std::optional<bool> enabled = co_await pluginkitEnabledState();
    if (lifetime.stop_requested()) {
        co_return;
    }
    // No answer is not the same as switched off: the status stays as it was and only a repair is
    // asked for.
    if (!enabled) {
        repairExtensionRegistrationIfNeeded(QStringLiteral("state-unavailable"), true);
        co_return;
    }
    // Read after the wait, so changes made to the status meanwhile survive; a copy taken earlier
    // would undo them.
    Status next = state_.status();
    next.extensionEnabled = *enabled;
    // Switched on says nothing about a connection, so those flags keep their values and only the
    // error goes; switched off rules a connection out.
    if (*enabled) {
        next.lastError.reset();
    } else {
        next.connected = false;
        next.ready = false;
    }
    state_.setStatus(next);
    if (!*enabled) {
        repairExtensionRegistrationIfNeeded(QStringLiteral("state-disabled"), true);
    }
    logExtensionEnabledIfNeeded(*enabled, QStringLiteral("pluginkit"));
}

QCoro::Task<std::optional<bool>> SafariExtensionRegistration::pluginkitEnabledState()
{
    const std::stop_token lifetime = stop_.get_token();
    const qint64 now = clock_.nowMs();
    if (cachedPluginkitEnabled_ && now - lastPluginkitCheckAtMs_ < kEnabledCacheMs) {
        co_return cachedPluginkitEnabled_;
    }
    // Stamped before the wait: a caller that arrives while the tool runs gets the previous answer
    // if there is one, and otherwise starts a run of its own.
    lastPluginkitCheckAtMs_ = now;
    const QStringList arguments{QStringLiteral("-m"), QStringLiteral("-p"),
                                QLatin1String(SafariExtensionPolicy::kExtensionPoint)};
    const auto output = co_await runner_->run(tools_.pluginkit, arguments);
    if (lifetime.stop_requested()) {
        co_return std::nullopt;
    }
    const std::optional<bool> answer = output && !output->isEmpty()
                                           ? SafariExtensionPolicy::enabledFromRegistryList(output, identifier_)
                                           : std::nullopt;
    // None is kept too, so that a missing answer is asked again next time.
    cachedPluginkitEnabled_ = answer;
    co_return answer;
}

void SafariExtensionRegistration::logExtensionEnabledIfNeeded(bool enabled, const QString& source)
{
    const qint64 now = clock_.nowMs();
    if (lastExtensionEnabledLogValue_ == enabled && now - lastExtensionEnabledLogAtMs_ <= kEnabledLogQuietMs) {
        return;
    }
    lastExtensionEnabledLogValue_ = enabled;
    lastExtensionEnabledLogAtMs_ = now;
    log(QStringLiteral("extensionEnabled=%1 (%2)").arg(bridgedetail::flag(enabled), source));
}

// --- registered hosts

QCoro::Task<SafariExtensionRegistration::Listing> SafariExtensionRegistration::readRegisteredExtensionPathsAndHosts()
{
    // -A and -D ask for all versions and duplicate copies, -vv for the detail lines that carry the
    // paths. No member is touched after this wait, so the stop test is left to the callers.
    const auto output = co_await runner_->run(
        tools_.pluginkit, {QStringLiteral("-m"), QStringLiteral("-A"), QStringLiteral("-D"), QStringLiteral("-vv"),
                           QStringLiteral("-p"), QLatin1String(SafariExtensionPolicy::kExtensionPoint),
                           QStringLiteral("-i"), identifier_});
    const auto r
        = SafariExtensionPolicy::registrationsFromListing(output && !output->isEmpty() ? output : std::nullopt);
    co_return Listing{r.extensionPaths, r.hostPaths};
}

void SafariExtensionRegistration::verifyRegisteredExtensionHostPath()
{
    if (isVerifyingRegisteredHostPath_) {
        return;
    }
    // Set before the call, because the coroutine runs at once up to its first wait. It is cleared
    // as soon as the listing is in.
    isVerifyingRegisteredHostPath_ = true;
    verify(stop_.get_token());
}

QCoro::Task<> SafariExtensionRegistration::verify(std::stop_token lifetime)
{
    const QString running = install_.bundlePath.trimmed();
    const Listing listing = co_await readRegisteredExtensionPathsAndHosts();
    if (lifetime.stop_requested()) {
        co_return;
    }
    isVerifyingRegisteredHostPath_ = false;
    registeredExtensionBundlePaths_ = listing.hostPaths;
    // A failed listing and a registry without this extension both arrive here as an empty list.
    // Neither counts as a mismatch; a forced repair is asked for, subject to its cooldown.
    if (listing.hostPaths.isEmpty()) {
        registeredExtensionBundlePath_.reset();
        extensionHostPathMismatch_ = false;
        didLogHostPathMismatch_ = false;
        repairExtensionRegistrationIfNeeded(QStringLiteral("host-check-empty"), true);
        co_return;
    }
    registeredExtensionBundlePath_ = listing.hostPaths.first();
    const QStringList hosts = trimmedNonEmpty(listing.hostPaths);
    // The running copy may stand anywhere in the list: with hosts /A.app and /B.app, running
    // /B.app is no mismatch. An unknown running path is not judged.
    if (running.isEmpty() || hosts.contains(running)) {
        extensionHostPathMismatch_ = false;
        didLogHostPathMismatch_ = false;
    } else {
        extensionHostPathMismatch_ = true;
        // Gives one line per spell of mismatch. The flag drops when a check finds no hosts or
        // finds the running copy, so a later mismatch is logged again.
        if (!didLogHostPathMismatch_) {
            didLogHostPathMismatch_ = true;
            log(QStringLiteral("Extension host mismatch: running app=%1, Safari registered hosts=%2")
                    .arg(running, hosts.join(QStringLiteral(", "))));
        }
        if (!state_.status().ready) {
            state_.setLastError(QStringLiteral("Safari is using Larkspin extension from another app path. "
                                                "Launch Larkspin from /Applications and reopen Safari."));
        }
    }
    if (hosts.size() >= 2) {
        log(QStringLiteral("multiple registered extension hosts: ") + hosts.join(QStringLiteral(", ")));
    }
}

// --- repair

void SafariExtensionRegistration::repairExtensionRegistrationIfNeeded(const QString& reason, bool force)
{
    if (isRepairingRegistration_ || !embeddedExtensionPath()) {
        return;
    }
    const qint64 now = clock_.nowMs();
    // Forcing picks a different cooldown, it does not lift it, and a refused call leaves the time
    // unchanged. A stored time of zero stands for no repair yet and blocks nothing.
    if (now - lastRegistrationRepairAtMs_ < (force ? kForcedRepairCooldownMs : kRepairCooldownMs)
        && lastRegistrationRepairAtMs_ > 0) {
        return;
    }
    // Time and flag are set before the coroutine starts, so a request made while its tools run is
    // turned away above.
    lastRegistrationRepairAtMs_ = now;
    isRepairingRegistration_ = true;
    lastRegistrationRepairReason_ = reason;
    repair(reason, stop_.get_token());
}

QCoro::Task<> SafariExtensionRegistration::repair(QString reason, std::stop_token lifetime)
{
    const QString embedded = embeddedExtensionPath().value_or(QString());
    const QString running = install_.bundlePath.trimmed();
    const bool preferred = SafariExtensionPolicy::isPreferredInstallBundlePath(running, install_.homeFolder);
    int removed = 0;
    // Only an installed copy changes the registry. Any other goes straight to the second listing
    // and reports what it finds, so running a build from elsewhere does not displace the installed
    // extension.
    if (preferred) {
        const Listing before = co_await readRegisteredExtensionPathsAndHosts();
        if (lifetime.stop_requested()) {
            co_return;
        }
        for (const auto& path : before.extensionPaths) {
            // The embedded copy stays whatever the rules say of its place.
            if (path == embedded
                || !SafariExtensionPolicy::shouldPruneRegisteredExtensionPath(path, running, fileExists)) {
                continue;
            }
            // The tool's answer is ignored, so the count is of removals asked for, not confirmed.
            // The listing read at the end shows what is really registered.
            co_await runner_->run(tools_.pluginkit, {QStringLiteral("-r"), path});
            if (lifetime.stop_requested()) {
                co_return;
            }
            ++removed;
        }
        // Comes after the stale copies are removed and before the enabling step, which names the
        // extension by identifier, not by path, and so relies on a registered copy.
        co_await runner_->run(tools_.pluginkit, {QStringLiteral("-a"), embedded});
        if (lifetime.stop_requested()) {
            co_return;
        }
        co_await runner_->run(tools_.pluginkit, {QStringLiteral("-e"), QStringLiteral("use"), QStringLiteral("-p"),
                                                 QLatin1String(SafariExtensionPolicy::kExtensionPoint),
                                                 QStringLiteral("-i"), identifier_});
        if (lifetime.stop_requested()) {
            co_return;
        }
    }
    const Listing after = co_await readRegisteredExtensionPathsAndHosts();
    if (lifetime.stop_requested()) {
        co_return;
    }
    isRepairingRegistration_ = false;
    registeredExtensionBundlePaths_ = after.hostPaths;
    registeredExtensionBundlePath_ = after.hostPaths.isEmpty() ? std::nullopt : std::optional(after.hostPaths.first());
    extensionHostPathMismatch_ = !running.isEmpty() && !after.hostPaths.contains(running);
    // An answer cached before the repair may no longer hold; dropping it makes the next check ask
    // the tool again.
    cachedPluginkitEnabled_.reset();
    // After two removals, with the embedded copy listed and one host, a repair asked for by start
    // logs "removed=2, registered=true, hosts=1, reason=start" between the brackets.
    QStringList parts;
    if (removed > 0) {
        parts << QStringLiteral("removed=%1").arg(removed);
    }
    if (!preferred) {
        parts << QStringLiteral("skipped=non-installed-host");
    }
    parts << (after.extensionPaths.contains(embedded) ? QStringLiteral("registered=true")
                                                      : QStringLiteral("registered=false"));
    if (!after.hostPaths.isEmpty()) {
        parts << QStringLiteral("hosts=%1").arg(after.hostPaths.size());
    }
    parts << QStringLiteral("reason=") + reason;
    log(QStringLiteral("extension registration repair (%1)").arg(parts.join(QStringLiteral(", "))));
}

void SafariExtensionRegistration::handleSafariDispatchFailure(const SafariServicesError& error,
                                                              const QString& operation)
{
    if (!error.isExtensionUnreachable()) {
        return;
    }
    const qint64 now = clock_.nowMs();
    // This spacing also covers the verification, which has no cooldown of its own; the repair
    // still applies its own on top.
    if (lastSfErrorRepairAtMs_ > 0 && now - lastSfErrorRepairAtMs_ < kSafariFailureRepairSpacingMs) {
        return;
    }
    lastSfErrorRepairAtMs_ = now;
    verifyRegisteredExtensionHostPath();
    repairExtensionRegistrationIfNeeded(QStringLiteral("sferror1-") + operation, true);
}

// --- environment and version

QCoro::Task<> SafariExtensionRegistration::logEnvironmentDiagnostics(std::stop_token lifetime)
{
    const QString bundle = install_.bundlePath;
    log(QStringLiteral("bundle=") + bundle);
    std::optional<QString> extension;
    if (const auto place = embeddedExtensionPlace()) {
        const bool exists = fileExists(*place);
        log(QStringLiteral("embedded extension path=%1 exists=%2").arg(*place, bridgedetail::flag(exists)));
        if (exists) {
            extension = place;
        }
    } else {
        log(QStringLiteral("embedded extension path=unknown (no builtInPlugInsURL)"));
    }
    std::optional<QString> spctl;
    // The candidates are tried in order until one gives a result, even an empty text; the break
    // keeps a later run from overwriting it.
    for (const auto& tool : tools_.spctl) {
        spctl = co_await runner_->run(tool, {QStringLiteral("-a"), QStringLiteral("-vv"), bundle});
        if (lifetime.stop_requested()) {
            co_return;
        }
        if (spctl) {
            break;
        }
    }
    const QStringList verifyArgs{QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict")};
    const auto codesign = co_await runner_->run(tools_.codesign, verifyArgs + QStringList{bundle});
    if (lifetime.stop_requested()) {
        co_return;
    }
    std::optional<QString> extensionCodesign;
    if (extension) {
        extensionCodesign = co_await runner_->run(tools_.codesign, verifyArgs + QStringList{*extension});
        if (lifetime.stop_requested()) {
            co_return;
        }
    }
    log(spctl ? QStringLiteral("spctl: ") + spctl->trimmed() : QStringLiteral("spctl: unavailable"));
    // codesign --verify is silent about a valid signature, so a missing line means either that or
    // that the tool gave no output.
    if (const QString text = codesign.value_or(QString()).trimmed(); !text.isEmpty()) {
        log(QStringLiteral("codesign verify: ") + text);
    }
    if (const QString text = extensionCodesign.value_or(QString()).trimmed(); !text.isEmpty()) {
        log(QStringLiteral("extension codesign verify: ") + text);
    }
    // Kept beyond this pass: a failed settings request can add it to the sentence the user reads.
    hostBundleTrustIssue_ = SafariExtensionPolicy::bundleTrustIssue(bundle, spctl, codesign);
    if (hostBundleTrustIssue_ && !hostBundleTrustIssue_->isEmpty() && !state_.status().ready) {
        state_.setLastError(hostBundleTrustIssue_);
    }
}

const QString& SafariExtensionRegistration::extensionVersion() const
{
    // Read on first use and then kept, so the returned reference stays good as long as this
    // object, and a bundle replaced later is not noticed.
    if (!cachedExtensionVersion_) {
        cachedExtensionVersion_ = readEmbeddedExtensionVersion();
    }
    return *cachedExtensionVersion_;
}

QString SafariExtensionRegistration::readEmbeddedExtensionVersion() const
{
    const auto bundle = embeddedExtensionPlace();
    if (!bundle) {
        return QStringLiteral("Unknown");
    }
    const auto [shortVersion, build] = bundleVersions(QDir(*bundle).filePath(QStringLiteral("Contents/Info.plist")));
    return SafariExtensionPolicy::extensionVersionText(shortVersion, build);
}

// --- Safari's settings page

void SafariExtensionRegistration::openSafariExtensionPreferences()
{
    // Neither check is waited for; the settings request below goes out while their tools may still
    // be running.
    verifyRegisteredExtensionHostPath();
    repairExtensionRegistrationIfNeeded(QStringLiteral("open-preferences"), true);
    showPreferences(false);
}

void SafariExtensionRegistration::showPreferences(bool retry)
{
    QPointer self(this);
    messenger_.showExtensionPreferences(identifier_, [self, retry](const std::optional<SafariServicesError>& error) {
        if (!self) {
            return;
        }
        if (!error) {
            self->state_.setLastError(std::nullopt);
            return;
        }
        const QString text = SafariExtensionPolicy::friendlySafariServicesError(*error, self->hostBundleTrustIssue_);
        self->state_.setLastError(text);
        // A second failure ends the chain: Safari itself is opened and nothing more is scheduled,
        // so one request makes at most two attempts.
        if (retry) {
            self->log(QStringLiteral("open preferences retry failed (%1)").arg(text));
            self->messenger_.openSafariApp();
            return;
        }
        self->log(QStringLiteral("open preferences failed (%1)").arg(text));
        self->handleSafariDispatchFailure(*error, QStringLiteral("openPreferences"));
        // The callback tests the pointer again, since the object may be destroyed during the
        // delay.
        self->preferencesRetry_ = self->clock_.after(kPreferencesRetryDelay, [self] {
            if (self) {
                self->showPreferences(true);
            }
        });
    });
}

} // namespace larkspin
