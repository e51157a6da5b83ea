/*
 * Declares the player for recognised songs and the result it reports. playOutcome gives the
 * structured result and play reduces it to a sentence or none. Both are const and work on the
 * borrowed services below.
 */
#pragma once

#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchPlayback.h"
#include "search/RecognisedSong.h"
#include "search/RecognitionPolicy.h"
#include "sources/youtube/YouTubeSearchAllowance.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace larkspin {

// Finds a recognised song on one target and starts it there. Keeps no state.
class RecognitionPlayback {
public:
    using Refusal = YouTubeSearchFallbackPolicy::Refusal;
    using Log = QuickSearchPlayback::Log;

    // kind tells which field counts. The factories leave the other at its default, so two outcomes
    // made the same way compare equal.
    struct Outcome {
        enum class Kind { played, failed, refused };
        Kind kind = Kind::played;
        QString line;                // failed
        Refusal refusal = Refusal::unavailable; // refused

        static Outcome played() { return {}; }
        static Outcome failed(QString line) { return {Kind::failed, std::move(line)}; }
        static Outcome refused(Refusal refusal) { return {Kind::refused, {}, refusal}; }
        bool operator==(const Outcome&) const = default;
    };

    RecognitionPlayback(QuickSearchLibrary& library, YouTubeSearchAllowance& allowance,
                        MusicCatalogPlayback* musicCatalog, QuickSearchPlayback playback, Clock& clock, Log log = {});

    // The coroutine uses members after it suspends, so this object has to outlive the returned
    // task.
    QCoro::Task<Outcome> playOutcome(RecognisedSong song, RecognitionPolicy::Target target) const;
    // None when the song plays, else the sentence to show.
    QCoro::Task<std::optional<QString>> play(RecognisedSong song, RecognitionPolicy::Target target) const;

private:
    QCoro::Task<Outcome> handOver(QList<Track> tracks, PlaybackSource source) const;
    void log(const QString& message) const;

    // Borrowed, not owned: the library, allowance and clock come in as references, so they are not
    // null, and must outlive this object.
    QuickSearchLibrary* library_;
    YouTubeSearchAllowance* allowance_;
    // May be null, in which case the Apple Music target fails with a line.
    MusicCatalogPlayback* musicCatalog_;
    QuickSearchPlayback playback_;
    Clock* clock_;
    Log log_;
};

} // namespace larkspin
