#pragma once

#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchSource.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

class SettingsStore;

// Each source's quick search over the parts of the stores that
// QuickSearchLibrary names, and the settings that switch a source on.

// Lists, favourites and recents only: the catalogue is searched on request
// (QuickSearchViewModel's YouTube catalogue tier).
class YouTubeQuickSearchSource final : public QuickSearchSource {
public:
    // `openSettingsChord` gives the open-settings shortcut; none when it is off.
    YouTubeQuickSearchSource(QuickSearchLibrary& library, std::function<std::optional<QString>()> openSettingsChord);
    PlaybackSource source() const override { return PlaybackSource::youtube; }
    bool isSelectable() const override { return true; }
    Availability availability() const override;
    TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) override;
    QList<Track> recents() const override;
    QuickSearchNextStepPolicy::SourceKind nextSteps() const override
    {
        return QuickSearchNextStepPolicy::SourceKind::youtube;
    }

private:
    QuickSearchLibrary& library_;
    std::function<std::optional<QString>()> openSettingsChord_;
};

// The Music app's playlists at once, then its library and the Apple Music
// catalogue. Where the Music app is not installed it cannot be picked.
class MusicQuickSearchSource final : public QuickSearchSource {
public:
    MusicQuickSearchSource(QuickSearchLibrary& library, bool appInstalled);
    PlaybackSource source() const override { return PlaybackSource::music; }
    bool isSelectable() const override { return appInstalled_; }
    Availability availability() const override;
    TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) override;
    // An Apple Music row (of the catalogue or the library) is looked up before it plays.
    bool playIsSlow(const Track& track) const override;
    bool hasNetworkTier() const override { return true; }
    QCoro::Task<std::optional<Found>> networkSearch(QString query, std::function<bool()> stale,
                                                    std::function<void(const Found&)> first) override;

private:
    QuickSearchLibrary& library_;
    bool appInstalled_ = false;
};

// The server's playlists at once, then the server's search.
class SubsonicQuickSearchSource final : public QuickSearchSource {
public:
    SubsonicQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library);
    PlaybackSource source() const override { return PlaybackSource::subsonic; }
    // The server's software's name when known.
    QString name() const override;
    bool isSelectable() const override;
    Availability availability() const override;
    TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) override;
    bool hasNetworkTier() const override { return true; }
    QCoro::Task<std::optional<Found>> networkSearch(QString query, std::function<bool()> stale,
                                                    std::function<void(const Found&)> first) override;

private:
    const SettingsStore& settings_;
    QuickSearchLibrary& library_;
};

// Favourites and recents until the library is connected, then the catalogue.
class SpotifyQuickSearchSource final : public QuickSearchSource {
public:
    SpotifyQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library);
    PlaybackSource source() const override { return PlaybackSource::spotify; }
    bool isSelectable() const override;
    Availability availability() const override;
    TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) override;
    QList<Track> recents() const override;
    QuickSearchNextStepPolicy::SourceKind nextSteps() const override
    {
        return QuickSearchNextStepPolicy::SourceKind::spotify;
    }
    bool hasNetworkTier() const override;
    QCoro::Task<std::optional<Found>> networkSearch(QString query, std::function<bool()> stale,
                                                    std::function<void(const Found&)> first) override;

private:
    const SettingsStore& settings_;
    QuickSearchLibrary& library_;
};

// The chosen folder's own index, answered whole.
class LocalFilesQuickSearchSource final : public QuickSearchSource {
public:
    LocalFilesQuickSearchSource(const SettingsStore& settings, QuickSearchLibrary& library);
    PlaybackSource source() const override { return PlaybackSource::localFiles; }
    bool isSelectable() const override;
    Availability availability() const override;
    TrackPicks instantResults(const QString& trimmedQuery, const Narrow& narrow) override;

private:
    const SettingsStore& settings_;
    QuickSearchLibrary& library_;
};

// One of each of the above, over the same stores.
std::vector<std::unique_ptr<QuickSearchSource>>
makeLibraryQuickSearchSources(const SettingsStore& settings, QuickSearchLibrary& library,
                              std::function<std::optional<QString>()> openSettingsChord, bool musicAppInstalled);

} // namespace larkspin
