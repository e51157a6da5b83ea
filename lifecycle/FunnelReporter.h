#pragma once

// QObject first: moc cannot read the standard <concepts> header when it comes
// before Qt's own headers.
#include <QObject>

#include "core/async/Clock.h"
#include "lifecycle/FunnelEventPolicy.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace larkspin {

class SettingsStore;
class SystemMajorVersion;
struct PlayerState;

// Tells the maker, anonymously and only while the user's usage-counts switch
// is on, that this installation completed setup and played a first song.
// Each milestone is recorded once in the settings whether or not it is sent,
// and sent at most once, with no retry. Nothing identifies the user: its
// requests, on the run's network manager, neither offer nor keep cookies, skip
// the cache and offer no credentials. Main thread.
class FunnelReporter : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    // What the build and this run say; read once.
    struct Services {
        Clock& clock;
        // The run's network manager; it outlives the reporter.
        QNetworkAccessManager& network;
        const SystemMajorVersion& system;
        // The program's short version (AppConfig::version()).
        std::optional<QString> version;
        bool developmentBuild = false;
        bool uiTestMode = false;
        // The process environment's LARKSPIN_FUNNEL_DEV.
        std::optional<QString> developerFlag;
        // The fallback token backend's base address, which the bundle's
        // override never changes.
        QString backendBaseURL;
        Log log;
    };

    static constexpr Clock::Duration kTimeout{10'000};

    explicit FunnelReporter(Services services, QObject* parent = nullptr);
    ~FunnelReporter() override;

    // Begins watching the settings; only the first call counts.
    void start(SettingsStore& settings);
    // Each displayed player state, the current one first.
    void observe(const PlayerState& state);

    // Whether this build and run could send a milestone at all, apart from
    // the user's switch: the usage-counts switch acts only when this holds.
    bool canSend() const;

    // "/api/event" on a base address the backend may be reached at; none
    // for a blank, unparsable or unsafe one.
    static std::optional<QUrl> endpoint(const QString& baseURL);

private:
    void record(FunnelEvent event);
    void send(FunnelEvent event);
    void log(const QString& message) const;

    Services services_;
    const bool developerFlagSet_;
    const std::optional<QString> cleanedVersion_;
    const std::optional<QUrl> endpoint_;
    SettingsStore* settings_ = nullptr;
    bool watchingFirstPlay_ = false;
};

} // namespace larkspin
