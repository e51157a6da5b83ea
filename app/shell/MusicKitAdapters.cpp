#include "app/shell/MusicKitAdapters.h"

namespace larkspin {

namespace {

// The library search's limit, as the Music library's own search asks it.
constexpr int librarySearchLimit = 25;

} // namespace

MusicKitLibraryAccess::MusicKitLibraryAccess(MusicKitController& controller, QObject* parent)
    : MusicLibraryWithoutPlaylists(parent), controller_(controller)
{
    connect(&controller_, &MusicKitController::statusChanged, this, &MusicLibraryAccess::changed);
    connect(&controller_, &MusicKitController::canPlayCatalogContentChanged, this, &MusicLibraryAccess::changed);
}

MusicLibraryAccess::AppleMusicStatus MusicKitLibraryAccess::statusOf(MusicKitController::Status status)
{
    switch (status) {
    case MusicKitController::Status::notDetermined:
        return AppleMusicStatus::notDetermined;
    case MusicKitController::Status::denied:
        return AppleMusicStatus::denied;
    case MusicKitController::Status::restricted:
        return AppleMusicStatus::restricted;
    case MusicKitController::Status::authorized:
        return AppleMusicStatus::authorized;
    }
    return AppleMusicStatus::denied;
}

MusicLibraryAccess::AppleMusicStatus MusicKitLibraryAccess::status() const { return statusOf(controller_.status()); }

std::optional<bool> MusicKitLibraryAccess::canPlayCatalogContent() const { return controller_.canPlayCatalogContent(); }

QCoro::Task<bool> MusicKitLibraryAccess::requestAuthorization(QString reason)
{
    co_return co_await controller_.requestAuthorization(std::move(reason));
}

QCoro::Task<> MusicKitLibraryAccess::refreshSubscription() { co_await controller_.refreshSubscription(); }

QCoro::Task<MusicLibraryAccess::LibrarySearch> MusicKitLibraryAccess::searchLibrary(QString query)
{
    const AppleMusicSearchPolicy::LibrarySearchOutcome found =
        co_await controller_.searchLibrary(std::move(query), librarySearchLimit);
    LibrarySearch out;
    if (found.isRows()) {
        out.tracks = found.rows();
    }
    out.fallbackLine = AppleMusicSearchPolicy::fallbackLine(AppleMusicSearchPolicy::LibraryRoute::musicKit, true, false);
    co_return out;
}

QCoro::Task<MusicLibraryAccess::CatalogueSearch> MusicKitLibraryAccess::searchCatalog(QString query, int limit,
                                                                                      QList<Track> excluding)
{
    const AppleMusicSearchPolicy::CatalogueSearchOutcome found =
        co_await controller_.searchCatalog(std::move(query), limit);
    if (!found.isRows()) {
        co_return CatalogueSearch{{}, AppleMusicSearchPolicy::line(found.failure())};
    }
    co_return CatalogueSearch{controller_.catalogueRows(found.rows(), excluding), std::nullopt};
}

QCoro::Task<std::optional<QString>> MusicKitLibraryAccess::playRow(Track track, QList<Track> list)
{
    co_return AppleMusicSearchPolicy::line(co_await controller_.playRow(std::move(track), std::move(list)));
}

QCoro::Task<AppleMusicSearchPolicy::PlayOutcome> MusicKitCatalogPlayback::playRow(Track track, QList<Track> rows)
{
    co_return co_await controller_.playRow(std::move(track), std::move(rows));
}

} // namespace larkspin
