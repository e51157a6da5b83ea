#pragma once

// The library page's model over its real stores (settings, favourites,
// recent history and local files in a temporary folder, the coordinator on a
// manual clock) and the tests' fakes for YouTube, Spotify and Up Next, with
// the panel showing the page.
#include "core/async/ManualClock.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryStore.h"
#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/ui/librarypage/LibraryPageStandIns.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace larkspin::bench {

class LibraryPageWorld : public test::LibraryPageStandIns {
public:
    // `configure` runs before the page is made (a folder chosen, lists given).
    LibraryPageWorld(PlaybackSource source, LocalFilesStore::Dependencies localDeps,
                     const std::function<void(LibraryPageWorld&)>& configure = {})
    {
        const QString support = dir.filePath(QStringLiteral("support"));
        const auto quiet = [](const QString&, const QString&) {};
        settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json")), clock, loginItem);
        settings->setPlaybackSource(source);
        service = std::make_unique<NowPlayingService>(NowPlayingService::Collaborators{
            .settings = *settings,
            .clock = clock,
            .drivers = {},
            .supportDir = support,
            .log = quiet,
        });
        favorites = std::make_unique<FavoritesStore>(support, clock);
        RecentHistoryStore::Dependencies rdeps;
        rdeps.supportDir = support;
        rdeps.log = quiet;
        recents = std::make_unique<RecentHistoryStore>(clock, std::move(rdeps));
        localDeps.log = quiet;
        localFiles = std::make_unique<LocalFilesStore>(*settings, clock, std::move(localDeps));
        if (configure) {
            configure(*this);
        }
        page = pageOver({
            .settings = *settings,
            .nowPlaying = *service,
            .favorites = *favorites,
            .recents = *recents,
            .localFiles = *localFiles,
            .clock = clock,
            .log = quiet,
        });
        panelState.setMode(PanelState::Mode::playlist);
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.advance(std::chrono::milliseconds(0));
        }
    }

    QTemporaryDir dir;
    ManualClock clock;
    test::FakeLoginItem loginItem;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<NowPlayingService> service;
    std::unique_ptr<FavoritesStore> favorites;
    std::unique_ptr<RecentHistoryStore> recents;
    std::unique_ptr<LocalFilesStore> localFiles;
    std::unique_ptr<LibraryPageModel> page;
};

} // namespace larkspin::bench
