/*
 * Flattens one source's track lists into a single list and answers queries by substring tests on
 * ready lower-cased texts. update() fills tracks_, texts_ and keyNumbers_ side by side, so one
 * position means the same track in each of them. match() reads them and returns a Match, which the
 * caller hands back with the next query so that a longer one can test fewer tracks. The revision
 * ties a Match to the lists it was made from.
 */
#include "search/QuickSearchCandidates.h"

#include <QHash>

#include <vector>

namespace larkspin {

namespace {

// Shared texts: the same data is the same text, and data we hold a copy of
// is never changed under us.
bool sameText(const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); }

// Equal text in another buffer counts as different; that costs one more indexing and nothing else.
bool sameTrack(const Track& a, const Track& b)
{
    return sameText(a.id, b.id) && sameText(a.title, b.title) && sameText(a.artist, b.artist)
        && sameText(a.thumbnailURL, b.thumbnailURL) && sameText(a.artworkURL, b.artworkURL)
        && sameText(a.videoID, b.videoID) && sameText(a.sourceURL, b.sourceURL);
}

} // namespace

void QuickSearchCandidates::update(const QList<QList<Track>>& lists)
{
    qsizetype total = 0;
    for (const QList<Track>& list : lists)
        total += list.size();
    // With equal totals, `at` cannot run past tracks_. Only the joined order counts: [a, b], [c]
    // is the same as [a], [b, c].
    if (total == tracks_.size()) {
        bool same = true;
        qsizetype at = 0;
        for (const QList<Track>& list : lists) {
            if (!same)
                break;
            for (const Track& track : list) {
                if (!sameTrack(track, tracks_.at(at++))) {
                    same = false;
                    break;
                }
            }
        }
        if (same)
            return;
    }
    // Positions kept in older matches may now mean other tracks; the new number makes match() scan
    // everything again.
    ++revision_;
    tracks_.clear();
    tracks_.reserve(total);
    for (const QList<Track>& list : lists)
        tracks_.append(list);
    texts_.clear();
    texts_.reserve(total);
    keyNumbers_.clear();
    keyNumbers_.reserve(total);
    QHash<QString, qsizetype> numbers;
    numbers.reserve(total);
    for (const Track& track : std::as_const(tracks_)) {
        texts_.append((track.title + u' ' + track.artist).toLower());
        // Keys are numbered from 0 as they first appear: keys A, B, A give 0, 1, 0 and a keyCount_
        // of 2.
        auto number = numbers.constFind(resultKey(track));
        if (number == numbers.cend())
            number = numbers.insert(resultKey(track), numbers.size());
        keyNumbers_.append(*number);
    }
    keyCount_ = numbers.size();
}

QStringList QuickSearchCandidates::words(const QString& query)
{
    QStringList out;
    const QString lower = query.toLower();
    qsizetype start = -1;
    // One step past the end counts as a space, so a word that ends the query is closed too.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool space = i == lower.size() || lower[i].isSpace();
        if (space && start >= 0) {
            out.append(lower.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return out;
}

bool QuickSearchCandidates::narrows(const QStringList& previous, const QStringList& next)
{
    // "lo" then "love" narrows, "lo" then "la" does not. No previous words must give false: such a
    // match returned with `holding` unfilled, and narrowing it would find nothing.
    return !previous.isEmpty() && std::all_of(previous.begin(), previous.end(), [&](const QString& word) {
        return std::any_of(next.begin(), next.end(), [&](const QString& n) { return n.contains(word); });
    });
}

bool QuickSearchCandidates::holdsAll(qsizetype candidate, const QStringList& words) const
{
    const QString& text = texts_[candidate];
    return std::all_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); });
}

QuickSearchCandidates::Match QuickSearchCandidates::match(const QString& query, const Match& previous) const
{
    Match out;
    out.words = words(query);
    out.revision = revision_;
    // Without this a blank query would hold for every track, as all_of over no words is true.
    if (out.words.isEmpty())
        return out;
    if (previous.revision == revision_ && narrows(previous.words, out.words)) {
        out.holding.reserve(previous.holding.size());
        for (const qsizetype candidate : previous.holding) {
            if (holdsAll(candidate, out.words))
                out.holding.append(candidate);
        }
    } else {
        for (qsizetype candidate = 0; candidate < texts_.size(); ++candidate) {
            if (holdsAll(candidate, out.words))
                out.holding.append(candidate);
        }
    }
    // Key numbers run from 0 to keyCount_ - 1, so a flag per number replaces a hash set.
    std::vector<bool> seen(std::size_t(keyCount_), false);
    out.results.tracks = tracks_;
    out.results.positions.reserve(out.holding.size());
    for (const qsizetype candidate : std::as_const(out.holding)) {
        const auto key = std::size_t(keyNumbers_[candidate]);
        if (seen[key])
            continue;
        seen[key] = true;
        out.results.positions.append(candidate);
    }
    return out;
}

} // namespace larkspin
