#pragma once

#include "sources/music/MusicKitController.h"
#include "sources/music/MusicKitPlaybackEngine.h"
#include "tests/support/FakeMusicApp.h"
#include "tests/support/FakeMusicCatalog.h"
#include "tests/support/FakeMusicPermissions.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

namespace larkspin::test {

// The Apple Music controller over the fake framework, in-app player and
// Music app, with access granted and both logs recorded. The cache file
// lives in `supportFolder`, which the caller owns; the web interface is the
// controller's own unless `apiOrigin` names another (a loopback server).
struct MusicKitRig {
    MusicKitRig(Clock& clock, const QString& supportFolder, std::optional<QUrl> apiOrigin = std::nullopt)
        : engine(player, musicApp, clock, [this](const QString& line) { engineLines.append(line); })
    {
        permissions.access = MusicAccessStatus::authorized;
        MusicKitController::Services services{
            .permissions = permissions,
            .catalog = catalog,
            .engine = engine,
            .clock = clock,
            .supportFolder = supportFolder,
            .log =
                [this](const QString& message, const QString& category) {
                    lines.append(message);
                    categories.append(category);
                },
            .componentLog = [this](const QString& message) { componentLines.append(message); },
        };
        if (apiOrigin) {
            services.apiOrigin = *apiOrigin;
        }
        controller = std::make_unique<MusicKitController>(std::move(services));
    }

    FakeMusicPermissions permissions;
    FakeMusicCatalog catalog;
    FakeApplicationMusicPlayer player;
    FakeMusicApp musicApp;
    MusicKitPlaybackEngine engine;
    // The app log's lines and their categories, one for one.
    QStringList lines;
    QStringList categories;
    QStringList componentLines;
    // The engine's lines (all "music").
    QStringList engineLines;
    std::unique_ptr<MusicKitController> controller;
};

} // namespace larkspin::test
