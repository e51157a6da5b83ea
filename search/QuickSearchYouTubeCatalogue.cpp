/*
 * Holds the catalogue's state, songs and last refusal for quick search. A caller first uses begin,
 * which either returns a refusal or moves to loading, and then ask, which runs the search in the
 * task slot and reports through a callback. The row and hint methods only read, asking for the
 * sign-in and the allowance again on each call.
 */
#include "search/QuickSearchYouTubeCatalogue.h"

#include "search/QuickSearchRowsPolicy.h"
#include "search/QuickSearchYouTubePolicy.h"

namespace larkspin {

QuickSearchYouTubeCatalogue::QuickSearchYouTubeCatalogue(QuickSearchLibrary& library, YouTubeSearchAllowance& allowance,
                                                         Clock& clock,
                                                         std::function<std::optional<QString>()> openSettingsChord)
    : library_(library), allowance_(allowance), clock_(clock), openSettingsChord_(std::move(openSettingsChord))
{
}

// Does not stop a running search: its answer is dropped only through cancel or the caller's stale
// check.
void QuickSearchYouTubeCatalogue::reset()
{
    state_ = State::idle;
    tracks_.clear();
    refusal_.reset();
}

std::optional<QuickSearchYouTubeCatalogue::Refusal> QuickSearchYouTubeCatalogue::knownRefusal() const
{
    return QuickSearchYouTubePolicy::knownRefusal(allowance_.state(), clock_.now());
}

std::optional<QuickSearchYouTubeCatalogue::Refusal> QuickSearchYouTubeCatalogue::standingRefusal() const
{
    if (!library_.youtubeSignedIn())
        return Refusal::signIn;
    // A missing sign-in comes first, then the last search's refusal, and the allowance is
    // consulted only when there is neither.
    return refusal_ ? refusal_ : knownRefusal();
}

std::optional<QString> QuickSearchYouTubeCatalogue::signInAgainLine(Refusal refusal) const
{
    // Meant for an account the library still counts as signed in though the search was refused for
    // its sign-in. A user who is simply signed out gets no line.
    if (refusal != Refusal::signIn || !library_.youtubeSignedIn())
        return std::nullopt;
    // No function and a function without a chord both lead to the tray icon wording.
    const auto chord = openSettingsChord_ ? openSettingsChord_() : std::nullopt;
    return QStringLiteral("Sign in to YouTube again to search. Settings: ")
        + chord.value_or(QStringLiteral("tray icon"));
}

QString QuickSearchYouTubeCatalogue::hintText() const
{
    return QuickSearchYouTubePolicy::hintText(allowance_.state(), clock_.now());
}

QuickSearchRows QuickSearchYouTubeCatalogue::rows(const TrackPicks& local, const QString& trimmedQuery,
                                                  const std::function<QList<QuickSearchRow>()>& nextSteps) const
{
    QuickSearchRows rows(u"local-"_qs, QStringLiteral("Your music"), local);
    // While loading, neither branch applies and only the local matches show. The next steps are
    // built only for a refusal.
    if (state_ == State::idle && !trimmedQuery.isEmpty()) {
        const std::optional<Refusal> refusal = standingRefusal();
        rows.append(QuickSearchRowsPolicy::catalogueOfferRows(refusal, refusal ? nextSteps() : QList<QuickSearchRow>()));
    } else if (state_ == State::loaded) {
        rows.append(QuickSearchRowsPolicy::catalogueRows(local, tracks_));
    }
    return rows;
}

std::optional<QuickSearchYouTubeCatalogue::Refusal> QuickSearchYouTubeCatalogue::begin()
{
    // Unlike standingRefusal, this ignores the refusal of an earlier search, so one that ended as
    // unreachable can be tried again.
    const std::optional<Refusal> refusal = library_.youtubeSignedIn() ? knownRefusal() : std::optional(Refusal::signIn);
    if (refusal) {
        refusal_ = refusal;
        return refusal;
    }
    state_ = State::loading;
    refusal_.reset();
    return std::nullopt;
}

void QuickSearchYouTubeCatalogue::ask(QString query, std::function<bool()> stale, std::function<void(Answer)> answered)
{
    // search takes the query and both callables by value, so its coroutine frame keeps its own
    // copies while it is suspended.
    task_.replace([this, query = std::move(query), stale = std::move(stale),
                   answered = std::move(answered)](std::stop_token token) {
        return search(query, stale, answered, token);
    });
}

QCoro::Task<> QuickSearchYouTubeCatalogue::search(QString query, std::function<bool()> stale,
                                                  std::function<void(Answer)> answered, std::stop_token token)
{
    const auto found = co_await library_.searchYouTube(query, token);
    // Checked before any member is written, so that a late answer can't overwrite the state of a
    // newer query.
    if (token.stop_requested() || stale())
        co_return;
    Answer answer;
    if (found) {
        state_ = State::loaded;
        tracks_ = *found;
        // With songs found, the answer keeps its defaults and the status line stays as it is.
        if (found->isEmpty())
            answer = {true, QStringLiteral("No YouTube results for “") + query + QStringLiteral("”")};
    } else {
        state_ = State::idle;
        tracks_.clear();
        refusal_ = QuickSearchYouTubePolicy::searchRefusal(found.error());
        // The line is always set here: to the sign-in text where that applies, otherwise to none,
        // which clears it.
        answer = {true, refusal_ ? signInAgainLine(*refusal_) : std::nullopt};
    }
    answered(answer);
}

} // namespace larkspin
