/*
 * Builds a YouTube page on a bridge and clock that the caller owns, which must both outlive the
 * rig. Facts read the bridge, the model reads the facts and the page shows the model, so a test
 * changes the bridge, refreshes `model` and then looks at `page.view()`.
 */
#pragma once

#include "settings/SettingsStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/FakeMusicPermissions.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFakes.h"
#include "ui/setup/BridgeSetupFacts.h"
#include "ui/setup/SetupModel.h"
#include "ui/setup/YouTubePage.h"

#include <QSettings>
#include <QTemporaryDir>

namespace larkspin::test {

// The settings window's YouTube page over a real bridge, with its setup
// model and stores in a temporary folder of its own.
struct YouTubePageRig {
    YouTubePageRig(YouTubeSafariExtensionBridge& bridge, Clock& clock, SafariRoads safari = {})
        : settings(dir.filePath(QStringLiteral("settings.json")), clock, login)
        , defaults(dir.filePath(QStringLiteral("defaults.ini")), QSettings::IniFormat)
        , facts(&bridge, defaults, clock)
        , model(SetupModel::Services{settings, clock, facts, music, panes, revealer, [] { return true; }, QString(),
                                     {}, {}, {}, {}})
        , page(YouTubePage::Services{settings, model, confirmer, nullptr, std::move(safari),
                                     QUrl(QStringLiteral("https://www.youtube.com/"))})
    {
    }

    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // stores take paths in it, and the page must go before what it refers to.
    QTemporaryDir dir;
    FakeLoginItem login;
    SettingsStore settings;
    QSettings defaults;
    BridgeSetupFacts facts;
    FakeMusicPermissions music;
    FakeOpener panes;
    FakeRevealer revealer;
    SetupModel model;
    FakeConfirmer confirmer;
    YouTubePage page;
};

} // namespace larkspin::test
