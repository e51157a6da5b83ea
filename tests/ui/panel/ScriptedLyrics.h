#pragma once

#include "lyrics/LyricsProviding.h"

#include <QHash>

namespace larkspin::test {

// A lyrics provider that answers each title with the lines it is given and
// finds nothing for the others.
class ScriptedLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        co_return answers.value(context.title);
    }

    // `times` and `texts` pair up; lines without words or an end.
    void set(const QString& title, const QList<double>& times, const QStringList& texts, bool synced = true)
    {
        QList<LyricLine> lines;
        for (qsizetype i = 0; i < times.size(); ++i) {
            lines.append(LyricLine{QString::number(i), times[i], texts.value(i), std::nullopt, std::nullopt});
        }
        answers[title] = LyricsResult{title, {}, {}, LyricsProvider::lrclib, lines, synced, std::nullopt};
    }

    QHash<QString, std::optional<LyricsResult>> answers;
};

} // namespace larkspin::test
