/*
 * Supplies the base and helpers for tests that drive a whole view model. The base owns what the
 * model borrows, and makeModel wires it into a fresh model whose callbacks append lines to events
 * and logs. A test scripts the library or settings, builds a model, drives it, then reads its rows
 * and the recorded lists. The callbacks capture the test object, so settingsChord is read when
 * asked for, not when the model is built.
 */
#pragma once

#include "platform/AccessibilityAnnouncer.h"
#include "platform/standin/StandinSongRecognizerEngine.h"
#include "search/QuickSearchLibrarySources.h"
#include "search/QuickSearchViewModel.h"
#include "search/QuickSearchYouTubePolicy.h"
#include "settings/SettingsStore.h"
#include "tests/search/QuickSearchFakes.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/ManualClockFixture.h"

#include <QTemporaryDir>

#include <memory>

namespace larkspin::test {

// Reports a running screen reader, so code that asks first still announces and the text lands in
// said.
class RecordingAnnouncer final : public AccessibilityAnnouncer {
public:
    bool isScreenReaderRunning() const override { return true; }
    void announce(const QString& text) override { said << text; }
    QStringList said;
};

inline Track searchTrack(const QString& id, const QString& title, const QString& artist = {},
                         const QString& videoID = {})
{
    Track track;
    track.id = id;
    track.title = title;
    track.artist = artist;
    track.videoID = videoID;
    return track;
}

// Puts a row's header in brackets after its id, so one comparison covers ids, order and section
// starts: local-0-vid1[Your music] followed by local-1-vid2 is one section with two rows.
inline QStringList rowIDs(const QuickSearchViewModel& model)
{
    QStringList out;
    for (const QuickSearchRow& row : model.rows())
        out << row.id + (row.header ? u"["_qs + *row.header + u"]"_qs : QString());
    return out;
}

// A model over a real settings store in a temporary folder, scripted stores,
// recording playback targets and a manual clock. Hides and desktop actions
// are recorded as lines.
class QuickSearchViewModelTest : public ManualClockTest {
protected:
    // The initialisers rely on declaration order: dir and loginItem stand before settings, which
    // takes both. The sources wait for the body because they need settings and library already
    // built; the final true says that the Music app is installed.
    QuickSearchViewModelTest()
        : settings(dir.filePath(QStringLiteral("settings.json")), clock, loginItem), library(clock)
    {
        sources = makeLibraryQuickSearchSources(settings, library, [this] { return settingsChord; }, true);
    }

    QuickSearchViewModel& makeModel(bool showsRecents = false, SongRecognizerEngine* engine = nullptr)
    {
        QuickSearchViewModel::Actions actions;
        actions.openYouTubeWebSearch = [this](const QString& query, YouTubeBrowser) {
            events << QStringLiteral("web search ") + query;
        };
        actions.openSpotifySearch = [this](const QString& query) { events << QStringLiteral("spotify search ") + query; };
        actions.openSourceSettings = [this](PlaybackSource page) { events << QStringLiteral("settings ") + toString(page); };
        actions.openSettingsChord = [this] { return settingsChord; };
        actions.webSearchBrowser = [] { return YouTubeBrowser::chrome; };
        actions.webSearchRowTitle = [] { return QStringLiteral("Search YouTube in Chromium"); };
        actions.applicationActive = [] { return false; };
        actions.frontApplication = [] { return QStringLiteral("-"); };
        QuickSearchViewModel::Services services{settings,
                                                clock,
                                                library,
                                                searchSources(),
                                                allowance,
                                                QuickSearchPlayback(targets.targets(false), clock, logTo()),
                                                engine ? *engine : standinEngine,
                                                nullptr,
                                                &announcer,
                                                std::move(actions),
                                                logTo()};
        model = std::make_unique<QuickSearchViewModel>(std::move(services), showsRecents);
        model->setOnRequestHide([this] { events << QStringLiteral("hide"); });
        return *model;
    }

    // Lends raw pointers while sources keeps ownership, so a model holds the set that existed when
    // it was built.
    QList<QuickSearchSource*> searchSources() const
    {
        QList<QuickSearchSource*> out;
        for (const auto& source : sources)
            out.append(source.get());
        return out;
    }

    // Puts the category before the message, as in "hotkey: quick search recognise started
    // source=youtube".
    QuickSearchPlayback::Log logTo()
    {
        return [this](const QString& message, const QString& category) { logs << category + u": "_qs + message; };
    }

    QTemporaryDir dir;
    FakeLoginItem loginItem;
    SettingsStore settings;
    ScriptedLibrary library;
    YouTubeSearchAllowance allowance;
    RecordingTargets targets;
    std::vector<std::unique_ptr<QuickSearchSource>> sources;
    RecordingAnnouncer announcer;
    StandinSongRecognizerEngine standinEngine;
    std::optional<QString> settingsChord = QStringLiteral("Ctrl+,");
    QStringList events;
    QStringList logs;
    // Declared last so that it is destroyed first, while the stores, sources and announcer it was
    // given still exist.
    std::unique_ptr<QuickSearchViewModel> model;
};

} // namespace larkspin::test
