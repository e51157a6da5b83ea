#pragma once

#include "core/async/Result.h"
#include "lyrics/LyricsProviding.h"

#include <QHash>
#include <QList>

namespace larkspin::test {

// A lyrics provider for the panel's lyric views: a title given its own
// answer gets that; every other song gets the lines it holds (synced or
// not), nothing when it holds none, or an error while `fails`.
class ScriptedLyrics final : public LyricsProviding {
public:
    QCoro::Task<LyricsFetchResult> fetchLyrics(LyricsTrackContext context, std::stop_token) override
    {
        ++asked;
        if (fails) {
            co_return fail(QStringLiteral("offline"), QStringLiteral("The lyrics service is out of reach"));
        }
        if (answers.contains(context.title)) {
            co_return answers.value(context.title);
        }
        if (lines.isEmpty()) {
            co_return std::optional<LyricsResult>{};
        }
        co_return LyricsResult{context.title, {}, {}, LyricsProvider::lrclib, lines, synced, std::nullopt};
    }

    // One title's answer: `times` and `texts` pair up; lines without words or an end.
    void set(const QString& title, const QList<double>& times, const QStringList& texts, bool synced = true)
    {
        QList<LyricLine> titled;
        for (qsizetype i = 0; i < times.size(); ++i) {
            titled.append(LyricLine{QString::number(i), times[i], texts.value(i), std::nullopt, std::nullopt});
        }
        answers[title] = LyricsResult{title, {}, {}, LyricsProvider::lrclib, titled, synced, std::nullopt};
    }

    // Every other song's lines: at 10 s, 20 s, 30 s … with the given texts.
    void setTexts(const QStringList& texts)
    {
        lines.clear();
        for (int i = 0; i < texts.size(); ++i) {
            lines.append(LyricLine{QString::number(i), 10.0 * (i + 1), texts[i], std::nullopt, std::nullopt});
        }
    }

    QHash<QString, std::optional<LyricsResult>> answers;
    QList<LyricLine> lines;
    bool synced = true;
    bool fails = false;
    int asked = 0;
};

} // namespace larkspin::test
