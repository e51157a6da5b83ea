#pragma once

#include "library/FavoriteTrack.h"
#include "library/FavoritesPolicy.h"
#include "library/FavoritesStore.h"
#include "library/RecentHistoryPolicy.h"
#include "library/RecentHistoryStore.h"
#include "sources/localfiles/LocalFilesStore.h"
#include "sources/subsonic/SubsonicStore.h"
#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/playback/FakeAudioPlayer.h"
#include "tests/ui/librarypage/LibraryPageStandIns.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace larkspin::test {

// The library page's model over the real favourites, recent history and
// local-files stores in a temporary folder, the fixture's coordinator and
// settings, and fakes for the YouTube lists, the Up Next queue and Spotify.
class LibraryPageFixture : public CoordinatorFixture, protected LibraryPageStandIns {
protected:
    std::unique_ptr<FavoritesStore> favorites;
    std::unique_ptr<RecentHistoryStore> recents;
    std::unique_ptr<LocalFilesStore> localStore;
    std::unique_ptr<LibraryPageModel> page;
    QStringList pageLog;
    // The Subsonic store the page is given; none in most tests.
    SubsonicStore* subsonicForPage = nullptr;
    // The rows' catalogue look-ups; none in most tests.
    RowArtworkLookup* artworkLookup = nullptr;
    // What the local-files store's scan answers; the real scan when empty.
    LocalFilesStore::Scan localScan;

    void TearDown() override
    {
        page.reset();
        localStore.reset();
        recents.reset();
        favorites.reset();
        CoordinatorFixture::TearDown();
    }

    static FavoriteTrack favourite(const QString& id, const QString& title, const QString& source = QStringLiteral("youtube"))
    {
        FavoriteTrack f;
        f.id = id;
        f.title = title;
        f.artist = QStringLiteral("Band");
        f.videoID = id;
        f.url = QStringLiteral("https://www.youtube.com/watch?v=") + id;
        f.artworkURL = QStringLiteral("file:///nonexistent/") + id + QStringLiteral(".jpg");
        f.source = source;
        f.addedAt = 1;
        return f;
    }

    void writeFavourites(const QList<FavoriteTrack>& items)
    {
        QDir().mkpath(supportDir());
        QFile file(supportFile(QString::fromLatin1(FavoritesStore::fileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(FavoritesPolicy::encode(items));
    }

    void writeRecents(const QList<RecentTrack>& items)
    {
        QDir().mkpath(supportDir());
        QFile file(supportFile(QString::fromLatin1(RecentHistoryStore::fileName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecentHistoryPolicy::encode(items));
    }

    // Reads the recent history again, from its file.
    void reloadRecents()
    {
        RecentHistoryStore::Dependencies rdeps;
        rdeps.supportDir = supportDir();
        rdeps.log = [](const QString&, const QString&) {};
        recents = std::make_unique<RecentHistoryStore>(manual, std::move(rdeps));
    }

    // Builds the stores and the page with `source` selected; a real audio
    // player for the local files when `realPlayer`.
    void build(PlaybackSource source, bool realPlayer = false)
    {
        makeSettings(source);
        start(source);
        favorites = std::make_unique<FavoritesStore>(supportDir(), manual);
        reloadRecents();
        LocalFilesStore::Dependencies ldeps;
        if (!realPlayer) {
            ldeps.player = std::make_unique<FakeAudioPlayer>();
        }
        ldeps.log = [](const QString&, const QString&) {};
        ldeps.scan = localScan;
        localStore = std::make_unique<LocalFilesStore>(*settings, manual, std::move(ldeps));
        makePage();
    }

    // The page over the stores as they are now.
    void makePage()
    {
        page.reset();
        page = pageOver({
            .settings = *settings,
            .nowPlaying = *service,
            .favorites = *favorites,
            .recents = *recents,
            .localFiles = *localStore,
            .clock = manual,
            .subsonic = subsonicForPage,
            .artworkLookup = artworkLookup,
            .log = [this](const QString& message, const QString&) { pageLog << message; },
        });
        settle();
    }

    void showPage()
    {
        panelState.setMode(PanelState::Mode::playlist);
        settle();
    }

    QStringList column(KeyedListModel* list, const char* role) const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            out << list->value(i, QString::fromLatin1(role)).toString();
        }
        return out;
    }
};

} // namespace larkspin::test
