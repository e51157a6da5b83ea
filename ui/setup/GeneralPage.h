#pragma once

#include <QObject>

#include "core/async/TaskSlot.h"

#include <QString>

namespace larkspin {

class Confirmer;
class SettingsStore;
class SetupModel;
class SetupView;
struct SettingsPageServices;

// The General page: the update rows, the switches (bound in the QML to the
// settings object), the player button, clearing the caches and favourites
// after a confirmation, and quitting after one. Its result line is the
// settings view's cacheStatusMessage, so a page change clears it.
class GeneralPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
    Q_PROPERTY(bool showsContent READ showsContent NOTIFY changed)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed)
    Q_PROPERTY(QString updateTitle READ updateTitle NOTIFY changed)
    Q_PROPERTY(QString automaticUpdatesSubtitle READ automaticUpdatesSubtitle NOTIFY changed)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY changed)
    Q_PROPERTY(bool offersAutomaticUpdates READ offersAutomaticUpdates CONSTANT)
    Q_PROPERTY(bool offersCrashReports READ offersCrashReports CONSTANT)
    Q_PROPERTY(bool offersUsageCounts READ offersUsageCounts CONSTANT)
    Q_PROPERTY(bool clearing READ isClearingCache NOTIFY changed)
    Q_PROPERTY(QString cacheSubtitle READ cacheSubtitle NOTIFY changed)
    Q_PROPERTY(QString clearButtonTitle READ clearButtonTitle NOTIFY changed)
public:
    GeneralPage(SettingsStore& settings, SetupModel& model, SetupView& view, const SettingsPageServices& services,
                Confirmer& confirmer, QObject* parent = nullptr);
    ~GeneralPage() override;

    QObject* settingsObject() const;
    bool showsContent() const;
    bool updateAvailable() const;
    QString updateTitle() const;
    QString automaticUpdatesSubtitle() const;
    bool canCheckForUpdates() const;
    // Each switch shows only where its service can act on it.
    bool offersAutomaticUpdates() const;
    bool offersCrashReports() const;
    bool offersUsageCounts() const;
    bool isClearingCache() const { return clearing_; }
    QString cacheSubtitle() const;
    QString clearButtonTitle() const;

    // "Install Update" and "Check for Updates…".
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void showMiniPlayer();
    Q_INVOKABLE void clearCacheFolderTapped();
    Q_INVOKABLE void confirmQuit();

signals:
    void changed();

private:
    void startClearing();
    QCoro::Task<> runClearing(std::stop_token stop);

    SettingsStore& settings_;
    SetupModel& model_;
    SetupView& view_;
    const SettingsPageServices& services_;
    Confirmer& confirmer_;
    bool clearing_ = false;
    TaskSlot clearTask_;
};

} // namespace larkspin
