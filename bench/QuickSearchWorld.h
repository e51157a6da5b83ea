#pragma once

// The quick-search model of the benches: a settings store in a temporary
// folder, YouTube favourites as instant candidates, the tests' scripted
// stores and recording playback targets, on a manual clock; or the model
// over stores of a bench's own.
#include "core/async/ManualClock.h"
#include "platform/standin/StandinSongRecognizerEngine.h"
#include "search/QuickSearchLibrarySources.h"
#include "search/QuickSearchViewModel.h"
#include "settings/SettingsStore.h"
#include "tests/search/QuickSearchFakes.h"
#include "tests/settings/FakeLoginItem.h"

#include <QTemporaryDir>

#include <memory>

namespace larkspin {

// Quick search's model over `library`, with every source the composition
// root gives it, the tests' recording playback targets and the stand-in
// recogniser, ready to show.
struct QuickSearchModelOver {
    QuickSearchModelOver(SettingsStore& settings, Clock& clock, QuickSearchLibrary& library)
        : sources(makeLibraryQuickSearchSources(settings, library, {}, true))
    {
        QList<QuickSearchSource*> searchSources;
        for (const auto& source : sources)
            searchSources.append(source.get());
        QuickSearchViewModel::Services services{settings, clock, library, searchSources, allowance,
                                                QuickSearchPlayback(targets.targets(false), clock,
                                                                    [](const QString&, const QString&) {}),
                                                engine, nullptr, nullptr, {}, [](const QString&, const QString&) {}};
        model = std::make_unique<QuickSearchViewModel>(std::move(services), false);
        model->prepareForShow();
    }

    YouTubeSearchAllowance allowance;
    test::RecordingTargets targets;
    StandinSongRecognizerEngine engine;
    std::vector<std::unique_ptr<QuickSearchSource>> sources;
    std::unique_ptr<QuickSearchViewModel> model;
};

struct QuickSearchWorld {
    static QList<Track> candidates(int count)
    {
        QList<Track> tracks;
        tracks.reserve(count);
        for (int i = 0; i < count; ++i) {
            Track track;
            track.id = QStringLiteral("id%1").arg(i);
            track.videoID = QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0'));
            track.title = QStringLiteral("Song number %1 (Live at the Hall)").arg(i);
            track.artist = QStringLiteral("Artist %1").arg(i % 700);
            tracks.append(track);
        }
        return tracks;
    }

    QTemporaryDir dir;
    ManualClock clock;
    test::FakeLoginItem loginItem;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json")), clock, loginItem};
    test::ScriptedLibrary library{clock};
    std::unique_ptr<QuickSearchModelOver> parts;
    QuickSearchViewModel* model = nullptr;

    explicit QuickSearchWorld(int candidateCount)
    {
        library.favorites = candidates(candidateCount);
        settings.setPlaybackSource(PlaybackSource::youtube);
        parts = std::make_unique<QuickSearchModelOver>(settings, clock, library);
        model = parts->model.get();
    }
};

} // namespace larkspin
