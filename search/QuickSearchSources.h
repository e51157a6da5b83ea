#pragma once

#include "core/PlaybackSource.h"
#include "search/QuickSearchCandidates.h"
#include "search/QuickSearchLibrary.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

class SettingsStore;

// What each source offers quick search at this moment: whether it can be
// picked, what stands in the way of searching it, the name it goes by, its
// recently played songs and the instant tier's matches from the lists it
// already holds. Main thread; asks the settings and the library each time,
// and keeps only the last match so that typing on narrows it.
class QuickSearchSources {
public:
    enum class AvailabilityKind { ready, notice, blocked };
    struct Availability {
        AvailabilityKind kind = AvailabilityKind::ready;
        QString line;
    };

    QuickSearchSources(SettingsStore& settings, QuickSearchLibrary& library,
                       std::function<std::optional<QString>()> openSettingsGlyphs);

    bool isSelectable(PlaybackSource source) const;
    Availability availability(PlaybackSource source) const;
    QString name(PlaybackSource source) const;
    // The self-hosted server's name: its software's when known.
    QString serverName() const;
    bool appleMusicConnected() const;

    TrackPicks instantResults(PlaybackSource source, const QString& trimmedQuery);

    // What a network search found: the tier's tracks when it has new ones,
    // and the status line it leaves.
    struct Found {
        std::optional<QList<Track>> tracks;
        std::optional<QString> line;
        // The line only stands when no earlier one does.
        bool keepsEarlierLine = false;
    };
    // Whether the source searches a network tier for this query now.
    bool searchesNetwork(PlaybackSource source, const QString& query) const;
    // Nothing once `stale` answers true after a wait. A source that finds a
    // first part early (the Music library before its catalogue) hands it to
    // `first` while it asks for the rest.
    QCoro::Task<std::optional<Found>> networkSearch(PlaybackSource source, QString query, std::function<bool()> stale,
                                                    std::function<void(const Found&)> first);
    QList<Track> youtubeRecents() const;
    QList<Track> spotifyRecents() const;

private:
    SettingsStore& settings_;
    QuickSearchLibrary& library_;
    std::function<std::optional<QString>()> openSettingsGlyphs_;
    QuickSearchCandidates candidates_;
    QuickSearchCandidates::Match lastMatch_;
};

} // namespace larkspin
