#pragma once

#include "ui/setup/SetupGate.h"

#include <QObject>
#include <QString>

namespace larkspin {

class SettingsStore;
class SetupModel;

// The Apple Music page: the two permission rows over the setup model, each
// with the button that asks for its permission or, once granted, opens its
// settings pane, and the help popovers for when asking cannot finish by
// itself. The popover flags and their one message outlive page switches
// within the window (one page model per window). Without the Music app the
// page only says so; without settings panes nothing offers to open one.
class AppleMusicPage : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showsContent READ showsContent NOTIFY changed)
    Q_PROPERTY(bool musicAvailable READ musicAvailable CONSTANT)
    Q_PROPERTY(QString unavailableLine READ unavailableLine CONSTANT)
    Q_PROPERTY(bool offersSystemSettings READ offersSystemSettings CONSTANT)
    Q_PROPERTY(QString accessStatus READ accessStatus NOTIFY changed)
    Q_PROPERTY(QString accessButton READ accessButton NOTIFY changed)
    Q_PROPERTY(QString automationStatus READ automationStatus NOTIFY changed)
    Q_PROPERTY(QString automationButton READ automationButton NOTIFY changed)
    Q_PROPERTY(bool showsAccessHelp READ showsAccessHelp NOTIFY changed)
    Q_PROPERTY(bool showsAutomationHelp READ showsAutomationHelp NOTIFY changed)
    Q_PROPERTY(QString helpMessage READ helpMessage NOTIFY changed)
public:
    AppleMusicPage(SettingsStore& settings, SetupModel& model, QObject* parent = nullptr,
                 SetupGate gate = SetupGate::untilSetupDone);

    bool showsContent() const;
    bool musicAvailable() const;
    QString unavailableLine() const;
    bool offersSystemSettings() const;
    QString accessStatus() const;
    // Empty: the row has no button (granted, with no pane to manage it in).
    QString accessButton() const;
    QString automationStatus() const;
    QString automationButton() const;
    bool showsAccessHelp() const { return showsAccessHelp_; }
    bool showsAutomationHelp() const { return showsAutomationHelp_; }
    QString helpMessage() const { return helpMessage_; }

    Q_INVOKABLE void handleMusicAccessAction();
    Q_INVOKABLE void handleMusicAutomationAction();
    // The popovers' buttons and their dismissal.
    Q_INVOKABLE void openMusicPrivacySettings();
    Q_INVOKABLE void openAutomationPermissions();
    Q_INVOKABLE void dismissHelp();

signals:
    void changed();

private:
    void setHelp(bool access, bool automation, const QString& message);

    SettingsStore& settings_;
    SetupModel& model_;
    SetupGate gate_;
    bool showsAccessHelp_ = false;
    bool showsAutomationHelp_ = false;
    QString helpMessage_;
};

} // namespace larkspin
