#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace larkspin {

class Opener;

// Software updates as the settings window sees them: whether a newer version
// waits, which one, and the user's own check.
class UpdaterController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
public:
    using QObject::QObject;

    virtual bool updateAvailable() const = 0;
    virtual std::optional<QString> availableVersionString() const = 0;
    // Whether it looks for new versions by itself; when it does not, nothing
    // may claim that the running version is the newest.
    virtual bool checksByItself() const = 0;
    // Whether "Check for Updates…" can do anything at all.
    virtual bool canCheck() const = 0;
    // Clears the waiting update, then checks as the user asked.
    Q_INVOKABLE virtual void checkForUpdates() = 0;

signals:
    void changed();
};

// There is no software-update framework on this system: nothing is ever
// found, and a check opens the update feed's page, when the build names one,
// so the user can fetch a newer build there.
class FeedUpdaterController final : public UpdaterController {
    Q_OBJECT
public:
    FeedUpdaterController(Opener& opener, QUrl feedAddress, QObject* parent = nullptr);

    // The build's feed address; empty when it has none.
    static QUrl buildFeedAddress();

    bool updateAvailable() const override { return false; }
    std::optional<QString> availableVersionString() const override { return std::nullopt; }
    bool checksByItself() const override { return false; }
    bool canCheck() const override { return !feed_.isEmpty(); }
    void checkForUpdates() override;

private:
    Opener& opener_;
    QUrl feed_;
};

} // namespace larkspin
