/*
 * Checks the matching behind quick search: track lists are indexed once, a typed query is split
 * into lower-cased words, and a longer query can be answered from the previous match instead of
 * from the whole index. The tests pass each Match back in as the starting point of the next call
 * and compare it with a match made from nothing, so a wrong shortcut shows as a difference. The
 * revision tells whether an update rebuilt the index, which decides if an older Match may still be
 * narrowed. The last test covers result rows, which are built when read.
 */
#include "search/QuickSearchCandidates.h"
#include "tests/search/QuickSearchViewModelFixture.h"

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using test::searchTrack;

// Keeps the order of the picks, so the comparisons below check ranking as well as membership.
QStringList idsOf(const TrackPicks& picks)
{
    QStringList out;
    for (qsizetype i = 0; i < picks.size(); ++i)
        out << picks[i].id;
    return out;
}

// Two lists where the same video comes first under a title that stops
// matching as the query grows, and later under one that keeps matching.
QList<QList<Track>> listsWithRepeats()
{
    // Tracks a and d share the video v1, so "blue" matches both but yields just a. Track c stands
    // in both lists with no video of its own and is still expected once.
    return {{searchTrack(u"a"_qs, u"Blue Monday"_qs, u"New Order"_qs, u"v1"_qs),
             searchTrack(u"b"_qs, u"Blue Velvet"_qs, u"Bobby Vinton"_qs),
             searchTrack(u"c"_qs, u"Ceremony"_qs, u"New Order"_qs)},
            {searchTrack(u"d"_qs, u"Blue Monday '88"_qs, u"New Order"_qs, u"v1"_qs),
             searchTrack(u"e"_qs, u"ÉCLAIR"_qs, u"Ñandú"_qs), searchTrack(u"c"_qs, u"Ceremony"_qs, u"New Order"_qs)}};
}

TEST(QuickSearchCandidates, typingOnNarrowsToWhatAFreshMatchFinds)
{
    QuickSearchCandidates candidates;
    candidates.update(listsWithRepeats());
    struct Step {
        const char* query;
        QStringList ids;
    };
    const Step steps[] = {
        {"b", {u"a"_qs, u"b"_qs}},
        {"blue", {u"a"_qs, u"b"_qs}},
        {"blue mon", {u"a"_qs}},
        {"blue monday '", {u"d"_qs}}, // the first of the key no longer matches: the later one stands in
        {"blue", {u"a"_qs, u"b"_qs}}, // shorter: a full pass again
        {"order  blue", {u"a"_qs}},   // any order, repeated spaces
        {"new order", {u"a"_qs, u"c"_qs}},
        {"éclair ñ", {u"e"_qs}},      // lower-cased beyond ASCII
        {"vinton x", {}},
        {"   ", {}},
    };
    // Starts empty, so the first step has nothing to narrow and needs a full pass.
    QuickSearchCandidates::Match previous;
    for (const Step& step : steps) {
        const QString query = QString::fromUtf8(step.query);
        const QuickSearchCandidates::Match narrowed = candidates.match(query, previous);
        EXPECT_EQ(idsOf(narrowed.results), step.ids) << step.query;
        // The same query without a previous match must give the same ids; narrowing may save work
        // but not change the answer.
        EXPECT_EQ(idsOf(candidates.match(query, {}).results), step.ids) << step.query << " from scratch";
        previous = narrowed;
    }
}

TEST(QuickSearchCandidates, aChangedListIsIndexedAgainAndAnUnchangedOneIsNot)
{
    QuickSearchCandidates candidates;
    QList<QList<Track>> lists = listsWithRepeats();
    candidates.update(lists);
    const int first = candidates.revision();
    const QuickSearchCandidates::Match before = candidates.match(u"blue"_qs, {});

    // The same tracks handed out again, as a store builds its list afresh.
    QList<QList<Track>> again;
    // Appending track by track gives each list its own storage, so the index has to recognise
    // equal contents rather than the same shared buffer.
    for (const QList<Track>& list : lists) {
        QList<Track> copy;
        for (const Track& track : list)
            copy.append(track);
        again.append(copy);
    }
    candidates.update(again);
    EXPECT_EQ(candidates.revision(), first);

    lists[1][1].title = u"Blue Eclair"_qs; // a title edited in the store
    candidates.update(lists);
    EXPECT_NE(candidates.revision(), first);
    // The earlier match for "blue" held a and b. "blue ecl" extends that query, so narrowing it
    // would miss e, whose new title matches only in the rebuilt index.
    const QuickSearchCandidates::Match after = candidates.match(u"blue ecl"_qs, before);
    EXPECT_EQ(idsOf(after.results), QStringList{u"e"_qs}) << "a match of the old index is not narrowed";

    // With a gone, d becomes the first track for v1 and is the one returned.
    lists[0].removeFirst();
    candidates.update(lists);
    EXPECT_EQ(idsOf(candidates.match(u"blue monday"_qs, after).results), QStringList{u"d"_qs});
}

TEST(QuickSearchCandidates, wordsAreLowerCasedAndSplitOnAnyWhiteSpace)
{
    EXPECT_EQ(QuickSearchCandidates::words(u"  Ab\tCD\u00a0e\nF  "_qs),
              (QStringList{u"ab"_qs, u"cd"_qs, u"e"_qs, u"f"_qs}));
    EXPECT_TRUE(QuickSearchCandidates::words(u" \t "_qs).isEmpty());
    struct Case {
        QStringList previous;
        QStringList next;
        bool narrows;
    };
    // Each previous word must lie inside some new word: "ab" contains both a and b, so the first
    // case narrows. Dropping x or shortening "ab" could let in tracks the old match left out, and
    // an empty query matched nothing to narrow from.
    const Case cases[] = {
        {{u"a"_qs, u"b"_qs}, {u"ab"_qs, u"c"_qs}, true},
        {{u"ab"_qs}, {u"a"_qs}, false},
        {{}, {u"a"_qs}, false},
        {{u"a"_qs, u"x"_qs}, {u"ab"_qs}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickSearchCandidates::narrows(c.previous, c.next), c.narrows) << c.previous.join(u',').toStdString();
}

TEST(QuickSearchRows, aRunOfTrackRowsIsMadeWhenReadAndCopiesStayApart)
{
    QList<Track> tracks;
    for (int i = 0; i < 5; ++i)
        tracks.append(searchTrack(QString::number(i), u"t"_qs, u"a"_qs, i == 3 ? u"v3"_qs : QString()));
    TrackPicks picks;
    picks.tracks = tracks;
    // Positions index into tracks, so the rows show tracks 4, 3 and 0. A row id joins the prefix,
    // the row number and the video id, or the track id when there is no video, as in local-1-v3
    // against local-0-4.
    picks.positions = {4, 3, 0};
    QuickSearchRows rows(u"local-"_qs, u"Your music"_qs, picks);
    rows.append(QuickSearchRow::hint());
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.kindAt(1), QuickSearchRow::Kind::track);
    EXPECT_EQ(rows.trackAt(1)->id, u"3"_qs);
    EXPECT_EQ(rows.trackAt(3), nullptr);
    QStringList ids;
    for (const QuickSearchRow& row : rows)
        ids << row.id + (row.header ? u"["_qs + *row.header + u"]"_qs : QString());
    EXPECT_EQ(ids, (QStringList{u"local-0-4[Your music]"_qs, u"local-1-v3"_qs, u"local-2-0"_qs, u"youtube-hint"_qs}));
    // Holding the address of the first read shows that a second read returns the same row object.
    const QuickSearchRow* made = &rows[0];
    EXPECT_EQ(&rows[0], made) << "a row is made once";

    QuickSearchRows copy = rows;
    copy.append(QuickSearchRow::hint());
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(copy.size(), 5);
    EXPECT_EQ(copy[2].track.id, u"0"_qs);
    EXPECT_EQ(copy.toList().size(), 5);
}

} // namespace
} // namespace larkspin
