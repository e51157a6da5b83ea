#pragma once

#include "core/async/ManualClock.h"
#include "lyrics/LyricsEngine.h"
#include "lyrics/LyricsProviding.h"
#include "tests/support/TempAppFolders.h"

#include <QHash>

#include <memory>

namespace larkspin::test {

// The real lyrics engine over a provider that answers from a table, on a
// manual clock: a song with lines every 10 s, published and playing.
class PlayingLyrics : public TempAppFolders {
protected:
    class TableProvider final : public LyricsProviding {
    public:
        QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
        {
            co_return answers.value(context.title);
        }
        QHash<QString, std::optional<LyricsResult>> answers;
    };

    void SetUp() override
    {
        TempAppFolders::SetUp();
        engine = std::make_unique<LyricsEngine>(provider, clock);
    }
    void TearDown() override
    {
        engine.reset();
        TempAppFolders::TearDown();
    }

    static LyricsTrackContext song(const QString& title)
    {
        LyricsTrackContext c;
        c.source = LyricsSource::youtube;
        c.title = title;
        c.rawTitle = title;
        c.videoID = title;
        c.isPlaying = true;
        return c;
    }

    // Publishes `texts` as lines at 10, 20, 30 … s for the song `title` and
    // plays it from `at` seconds.
    void play(const QString& title, const QStringList& texts, double at)
    {
        QList<LyricLine> lines;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const double t = 10.0 * double(i + 1);
            lines.append(LyricLine{QString::number(i), t, texts[i], std::nullopt, std::nullopt});
        }
        provider.answers[title] =
            LyricsResult{title, {}, {}, LyricsProvider::lrclib, std::move(lines), true, std::nullopt};
        engine->addConsumer(LyricsConsumer::panel, song(title), at, false);
        engine->followPlayback(song(title), true, at, false);
        clock.advance(std::chrono::milliseconds(350));
        engine->updatePlaybackTime(at, false, true);
    }

    ManualClock clock;
    TableProvider provider;
    std::unique_ptr<LyricsEngine> engine;
};

} // namespace larkspin::test
