#pragma once

#include "ui/menubar/StatusBarController.h"

#include <QObject>

#include <functional>
#include <vector>

namespace larkspin {

class NowPlayingService;
class SettingsStore;

// What the status item shows and what its transport button does: the title
// follows the coordinator's displayed state and the menu-bar settings, and
// the menu's entries leave through the callbacks the application installs.
// Main thread.
class StatusItemPresenter : public QObject {
    Q_OBJECT
public:
    // The coordinator when it exists: launching builds it after the item shows.
    using NowPlaying = std::function<NowPlayingService*()>;

    StatusItemPresenter(StatusBarController& bar, SettingsStore& settings, NowPlaying nowPlaying,
                        QObject* parent = nullptr);
    ~StatusItemPresenter() override;

    // Once: the item with its menu, at rest with the application's name (or
    // its icon alone where the notch shows the song). The transport button
    // is the presenter's; `afterTransportToggle` runs after it sent its
    // command.
    void install(StatusBarController::Callbacks menu, std::function<void()> afterTransportToggle);
    // The first title, and every change of the coordinator and of the
    // menu-bar settings redraws the item from here on.
    void installSubscriptions();

    void refresh();
    // Whether the song shows in the notch (the item then shows its icon
    // alone); the setting's choice until the notch is made.
    void setSongInNotch(std::function<bool()> songInNotch) { songInNotch_ = std::move(songInNotch); }
    // The item's play/pause button: pauses what plays, else resumes.
    void transportToggle();

private:
    bool songInNotch() const;

    StatusBarController& bar_;
    SettingsStore& settings_;
    NowPlaying nowPlaying_;
    std::function<void()> afterTransportToggle_;
    std::function<bool()> songInNotch_;
    std::vector<QMetaObject::Connection> connections_;
};

} // namespace larkspin
