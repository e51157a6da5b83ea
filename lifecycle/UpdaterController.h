#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace larkspin {

class Opener;
class UpdateFramework;
class UpdateFrameworkObserver;

// Software updates: whether the update framework runs at all (decided once,
// from the build's feed address and signing key and whether the system has
// a framework), whether an update waits and which one, the user's check and
// the automatic-check setting. An update found by a scheduled check is
// announced by the application's own cues, never pushed into a window.
// Main thread; the framework's callbacks may come on any thread and reach
// the fields on a later turn of the main thread.
class UpdaterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
public:
    struct BuildSettings {
        QString feedURL;
        QString publicKey;
        // LARKSPIN_UPDATE_FEED_URL and LARKSPIN_UPDATE_PUBLIC_KEY.
        static BuildSettings ofThisBuild();
    };

    UpdaterController(std::unique_ptr<UpdateFramework> framework, Opener& opener, const BuildSettings& build,
                      QObject* parent = nullptr);
    ~UpdaterController() override;

    bool updateAvailable() const { return updateAvailable_; }
    std::optional<QString> availableVersionString() const { return availableVersion_; }
    bool updatesEnabled() const { return updatesEnabled_; }
    const std::optional<QUrl>& feedURL() const { return feedURL_; }
    // Whether it looks for new versions by itself; when it does not, nothing
    // may claim that the running version is the newest.
    bool checksByItself() const { return updatesEnabled_; }
    // Whether "Check for Updates…" can do anything at all.
    bool canCheck() const { return updatesEnabled_ || feedURL_.has_value(); }

    // A check the user asked for: the waiting update's cue goes at once;
    // without the framework the feed's page opens.
    Q_INVOKABLE void checkForUpdates();
    // The silent check at launch.
    void probeForUpdates();
    // Automatic checks and downloads, together.
    void setAutomaticChecksEnabled(bool enabled);

signals:
    void changed();

private:
    class Observer;

    void handleResult(bool found, const std::optional<QString>& label);
    void handleSkip(const std::optional<QString>& label);
    void setState(bool available, std::optional<QString> version);

    bool updateAvailable_ = false;
    std::optional<QString> availableVersion_;
    std::optional<QString> skippedVersion_;
    std::optional<QUrl> feedURL_;
    bool updatesEnabled_ = false;
    Opener& opener_;
    std::unique_ptr<Observer> observer_;
    // After the observer it calls: it goes first.
    std::unique_ptr<UpdateFramework> framework_;
};

} // namespace larkspin
