#include "search/QuickSearchLibrarySources.h"
#include "search/QuickSearchSources.h"
#include "settings/SettingsStore.h"
#include "tests/search/QuickSearchFakes.h"
#include "tests/settings/FakeLoginItem.h"
#include "tests/support/ManualClockFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace larkspin::test {

namespace {

class QuickSearchLibrarySources : public ManualClockTest {
protected:
    QuickSearchLibrarySources() : settings(dir.filePath(QStringLiteral("settings.json")), clock, loginItem), library(clock) {}

    QTemporaryDir dir;
    FakeLoginItem loginItem;
    SettingsStore settings;
    ScriptedLibrary library;
};

} // namespace

// Quick search finds a source's seam by the source it answers for: a source
// made twice, or left out, would search as another or not at all.
TEST_F(QuickSearchLibrarySources, everySourceHasExactlyOneSeamThatAnswersForIt)
{
    const auto made = makeLibraryQuickSearchSources(settings, library, {}, true);
    QList<QuickSearchSource*> seams;
    for (const auto& source : made)
        seams.append(source.get());
    ASSERT_EQ(seams.size(), qsizetype(allPlaybackSources().size()));
    const QuickSearchSources sources(library, seams);
    for (const PlaybackSource source : allPlaybackSources()) {
        const auto count = std::count_if(seams.begin(), seams.end(),
                                         [source](const QuickSearchSource* seam) { return seam->source() == source; });
        EXPECT_EQ(count, 1) << toString(source).toStdString();
        EXPECT_EQ(sources.of(source).source(), source) << toString(source).toStdString();
    }
}

// Apple Music counts as connected (recognition targets, "Search Apple Music
// instead") only with its access granted and the Music app installed.
TEST_F(QuickSearchLibrarySources, appleMusicIsConnectedOnlyWithTheAppAndItsAccess)
{
    struct Case {
        bool installed;
        MusicAccessStatus status;
        bool connected;
    } const cases[] = {
        {true, MusicAccessStatus::authorized, true},
        {false, MusicAccessStatus::authorized, false},
        {true, MusicAccessStatus::denied, false},
        {false, MusicAccessStatus::unavailable, false},
    };
    for (const Case& c : cases) {
        library.musicStatus = c.status;
        const auto made = makeLibraryQuickSearchSources(settings, library, {}, c.installed);
        QList<QuickSearchSource*> seams;
        for (const auto& source : made)
            seams.append(source.get());
        const QuickSearchSources sources(library, seams);
        EXPECT_EQ(sources.appleMusicConnected(), c.connected) << c.installed << int(c.status);
        EXPECT_EQ(sources.of(PlaybackSource::music).isSelectable(), c.installed);
    }
}

} // namespace larkspin::test
