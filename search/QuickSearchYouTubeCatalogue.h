#pragma once

#include "core/async/Clock.h"
#include "core/async/TaskSlot.h"
#include "search/QuickSearchCandidates.h"
#include "search/QuickSearchLibrary.h"
#include "search/QuickSearchRows.h"
#include "sources/youtube/YouTubeSearchAllowance.h"
#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>

namespace larkspin {

// Quick search's YouTube catalogue tier: asked only on request (Return on
// the hint), under the day's allowance and the account's sign-in, and the
// refusal that stands in its way. Main thread; a new query resets it.
class QuickSearchYouTubeCatalogue {
public:
    using Refusal = YouTubeSearchFallbackPolicy::Refusal;
    enum class State { idle, loading, loaded };
    // What an answered search does to the status line: `line` replaces it
    // (none clears it) only when `setsLine`.
    struct Answer {
        bool setsLine = false;
        std::optional<QString> line;
    };

    QuickSearchYouTubeCatalogue(QuickSearchLibrary& library, YouTubeSearchAllowance& allowance, Clock& clock,
                                std::function<std::optional<QString>()> openSettingsChord);

    State state() const { return state_; }
    // The last search's refusal, until the tier is reset or asked again.
    const std::optional<Refusal>& lastRefusal() const { return refusal_; }
    void reset();
    // The search in flight ends unanswered.
    void cancel() { task_.cancel(); }

    // The allowance's refusal for now.
    std::optional<Refusal> knownRefusal() const;
    // What stands in the way of a search now: the sign-in, the last search's
    // refusal, the allowance's.
    std::optional<Refusal> standingRefusal() const;
    // The line asking to sign in again after the account was refused.
    std::optional<QString> signInAgainLine(Refusal refusal) const;
    QString hintText() const;

    // The rows under the query: the user's own matches, then the offer to
    // ask the catalogue (or what to do instead), or the catalogue's songs.
    QuickSearchRows rows(const TrackPicks& local, const QString& trimmedQuery,
                         const std::function<QList<QuickSearchRow>()>& nextSteps) const;

    // Loading, unless a refusal stands in the way: then that is kept as the
    // last and returned.
    std::optional<Refusal> begin();
    // Asks the catalogue; `answered` runs with the answer unless it is
    // `stale` by then.
    void ask(QString query, std::function<bool()> stale, std::function<void(Answer)> answered);

private:
    QCoro::Task<> search(QString query, std::function<bool()> stale, std::function<void(Answer)> answered,
                         std::stop_token token);

    QuickSearchLibrary& library_;
    YouTubeSearchAllowance& allowance_;
    Clock& clock_;
    std::function<std::optional<QString>()> openSettingsChord_;
    State state_ = State::idle;
    QList<Track> tracks_;
    std::optional<Refusal> refusal_;
    TaskSlot task_;
};

} // namespace larkspin
