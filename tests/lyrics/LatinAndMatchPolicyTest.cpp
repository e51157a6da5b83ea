/*
 * Pins down two sets of rules: when lyrics count as Latin script and which entry can serve as the
 * Latin version of another, and how LRCLIB replies are decoded, scored and narrowed to one record.
 * The two sets meet in the last test, where selecting the best record also brings its romanised
 * partner from the same list. recordBody builds raw JSON for the decoding path, while record and
 * lrc build finished records for the selection path.
 */
#include "lyrics/LRCLIBMatchPolicy.h"
#include "lyrics/LyricsLatinEntryPolicy.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspin;
namespace Latin = LyricsLatinEntryPolicy;
namespace Match = LRCLIBMatchPolicy;

TEST(LatinEntryPolicy, LatinShare)
{
    struct Case {
        QString text;
        // Latin letters divided by letters of any script, so abcd with one Han character gives 4/5
        // = 0.8. Digits, punctuation and combining marks do not lower the share, and text without
        // letters gives 1.0.
        double share;
    };
    const Case cases[] = {
        {QString(), 1.0},
        {QStringLiteral("123 !?"), 1.0},
        {QStringLiteral("Grüße, café, œuvre"), 1.0},
        {QStringLiteral("Καλημέρα"), 0.0},
        {QStringLiteral("Привет"), 0.0},
        {QStringLiteral("사랑해"), 0.0},
        {QStringLiteral("abcd愛"), 0.8},
        {QStringLiteral("\uFF21\uFF42\uFF11"), 1.0},
        {QStringLiteral("e\u0301"), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Latin::latinShare(c.text), c.share, 1e-9) << c.text.toStdString();
    }
    EXPECT_FALSE(Latin::isLatin(QStringLiteral("abcd愛")));
}

TEST(LatinEntryPolicy, SameWordsKey)
{
    // The key is a set of overlapping three-letter pieces. Here they come from l v r l d: vowels
    // and the h leave no trace, the double l counts once and w is written as v.
    EXPECT_EQ(Latin::sameWordsKey(QStringLiteral("Hello World")),
              (QSet<QString>{QStringLiteral("lvr"), QStringLiteral("vrl"), QStringLiteral("rld")}));
    // Pieces do not reach across a line break, so lvr is gone.
    EXPECT_EQ(Latin::sameWordsKey(QStringLiteral("Hello\nWorld")),
              (QSet<QString>{QStringLiteral("vrl"), QStringLiteral("rld")}));
    // Another script and its romanisation share most of their key.
    const auto cyrillic = Latin::sameWordsKey(QStringLiteral("Привет мой друг"));
    const auto latin = Latin::sameWordsKey(QStringLiteral("Privet moj drug"));
    EXPECT_FALSE(cyrillic.isEmpty());
    // intersect changes the set it is called on, hence the copy; the original's size is still
    // needed as the divisor.
    EXPECT_GE(double(QSet<QString>(cyrillic).intersect(latin).size()) / double(cyrillic.size()), 0.6);
}

TEST(LatinEntryPolicy, AlternativeSelection)
{
    const Latin::Candidate base{1, 80, std::nullopt, true, QStringLiteral("愛してる")};
    const auto latin = [](qint64 id, double score, std::optional<double> diff, bool synced) {
        return Latin::Candidate{id, score, diff, synced, QStringLiteral("aishiteru")};
    };
    struct Case {
        QList<Latin::Candidate> pool;
        std::optional<qint64> picked;
    };
    // The score ranks candidates but does not have to reach the base's 80: 70 is accepted. A
    // missing duration difference does not rule a candidate out.
    const Case cases[] = {
        {{latin(1, 99, {}, true)}, {}},                        // own id
        {{latin(2, 70, 22.0, true)}, 2},                        // at the tolerance
        {{latin(2, 70, 22.1, true)}, {}},                       // beyond it
        {{latin(2, 70, {}, false)}, {}},                        // unsynced for a synced base
        {{latin(5, 70, {}, true), latin(3, 70, {}, true)}, 3},  // equal scores: lower id
        {{latin(5, 90, {}, true), latin(3, 70, {}, true)}, 5},
        {{Latin::Candidate{4, 90, {}, true, QStringLiteral("別の歌")}}, {}}, // not Latin
    };
    for (const Case& c : cases) {
        const auto pick = Latin::latinAlternative(base, c.pool, 22);
        EXPECT_EQ(pick ? std::optional(pick->id) : std::nullopt, c.picked);
    }
    // Text without letters counts as fully Latin, as in LatinShare, so this base gets no
    // alternative.
    EXPECT_FALSE(Latin::latinAlternative(Latin::Candidate{1, 0, {}, true, QStringLiteral("123")},
                                         {latin(2, 70, {}, true)}, 22));
}

TEST(MatchPolicy, Similarity)
{
    struct Case {
        QString a, b;
        double expected;
    };
    // Spaces alone make no difference. A text held whole inside the other gives 0.78, and 0.72
    // when that shows only after removing spaces, as abyz in xabyz. Otherwise shared words count:
    // a and b out of a, b, c, d give 2/4 = 0.5.
    const Case cases[] = {
        {QStringLiteral("blue sky"), QStringLiteral("bluesky"), 1},
        {QStringLiteral("yesterday"), QStringLiteral("yesterday live"), 0.78},
        {QStringLiteral("a b c"), QStringLiteral("a b d"), 0.5},
        {QString(), QStringLiteral("x"), 0},
        {QStringLiteral("xab yz"), QStringLiteral("abyz"), 0.72},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Match::similarityScore(c.a, c.b), c.expected, 1e-9) << c.a.toStdString();
    }
    // Accents go, full-width letters become plain ones, case is folded, and runs of punctuation
    // and spaces shrink to one space, with none at the ends.
    EXPECT_EQ(Match::comparisonForm(QStringLiteral("  Café — ＡＢＣ!!  Live ")), QStringLiteral("cafe abc live"));
}

namespace {
QByteArray recordBody(double duration, bool instrumental, const QString& synced, const QString& artist = QStringLiteral("Artist"))
{
    QJsonObject o{{QStringLiteral("id"), 7}, {QStringLiteral("trackName"), QStringLiteral("Song")},
                  {QStringLiteral("artistName"), artist}, {QStringLiteral("duration"), duration},
                  {QStringLiteral("instrumental"), instrumental}, {QStringLiteral("syncedLyrics"), synced}};
    return QJsonDocument(o).toJson();
}

LRCLIBRecord record(qint64 id, QString title, QString artist, double duration, QString synced)
{
    return LRCLIBRecord{id, std::move(title), std::move(artist), duration, false, std::move(synced)};
}

// Lines start at 0 s, so the last one stands at (lines - 1) * spacing; the tests depend on that to
// control how far into the song the text reaches.
QString lrc(int lines, double spacing)
{
    QString text;
    for (int i = 0; i < lines; ++i) {
        const double t = i * spacing;
        text += QStringLiteral("[%1:%2]line %3\n")
                    .arg(int(t) / 60, 2, 10, QLatin1Char('0'))
                    .arg(t - (int(t) / 60) * 60, 5, 'f', 2, QLatin1Char('0'))
                    .arg(i);
    }
    return text;
}
} // namespace

TEST(MatchPolicy, ExactRecordDecisions)
{
    const Match::ExactQuery query{QStringLiteral("Song"), QStringLiteral("Artist"), std::nullopt, 200};
    const QString synced = QStringLiteral("[00:01.00]la");
    struct Case {
        int status;
        QByteArray body;
        Match::ExactDecisionKind kind;
    };
    // The wanted duration is 200 s: 203 is still accepted and 204 is not. The instrumental flag
    // wins over synced text, and text that is blank or has no time tags counts as no answer.
    const Case cases[] = {
        {200, recordBody(200, false, synced), Match::ExactDecisionKind::synced},
        {404, recordBody(200, false, synced), Match::ExactDecisionKind::fallThrough},
        {200, recordBody(203, false, synced), Match::ExactDecisionKind::synced},
        {200, recordBody(204, false, synced), Match::ExactDecisionKind::fallThrough},
        {200, recordBody(200, true, synced), Match::ExactDecisionKind::instrumental},
        {200, recordBody(200, false, QStringLiteral("   ")), Match::ExactDecisionKind::fallThrough},
        {200, recordBody(200, false, QStringLiteral("no tags")), Match::ExactDecisionKind::fallThrough},
        {200, recordBody(200, false, synced, QStringLiteral("Someone Else")), Match::ExactDecisionKind::fallThrough},
        {200, QByteArray("[1,2"), Match::ExactDecisionKind::fallThrough},
        {200, QByteArray("{\"id\":\"7\"}"), Match::ExactDecisionKind::fallThrough},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Match::exactRecord(c.status, c.body, query).first.kind, c.kind) << c.body.toStdString();
    }
}

TEST(MatchPolicy, RecordDecodingIsLenient)
{
    // Only a whole-number id is required. A field of the wrong kind reads as missing and its
    // record is kept, so ids 1 and 3 survive; the record without an id, the one with 2.5 and the
    // bare 17 are the three skipped.
    const QByteArray body = R"([{"id":1,"trackName":5,"duration":"x","instrumental":"no","syncedLyrics":[]},
        {"trackName":"no id"}, {"id":2.5}, {"id":3,"trackName":"ok","artistName":"a"}, 17])";
    const auto decoded = LRCLIBRecordArray::fromBody(body);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->elements.size(), 2);
    EXPECT_EQ(decoded->skippedCount, 3);
    EXPECT_EQ(decoded->elements[0].trackName, QString());
    EXPECT_FALSE(decoded->elements[0].duration);
    EXPECT_FALSE(decoded->elements[0].syncedLyrics);
    EXPECT_FALSE(LRCLIBRecordArray::fromBody(QByteArray("{}")));
    EXPECT_FALSE(LRCLIBRecordArray::fromBody(QByteArray(2000, '[') + QByteArray(2000, ']')));
    // A cut-off array is refused as a whole, although its one record is complete.
    EXPECT_FALSE(LRCLIBRecordArray::fromBody(QByteArray("[{\"id\":1}")));
}

TEST(MatchPolicy, BestRecordSelection)
{
    const QString good = lrc(40, 5); // last line at 195 s
    // Equal scores: the smaller id wins.
    auto pick = Match::selectBestRecord({record(9, QStringLiteral("Song"), QStringLiteral("Artist"), 200, good),
                                         record(4, QStringLiteral("Song"), QStringLiteral("Artist"), 200, good)},
                                        QStringLiteral("Song"), QStringLiteral("Artist"), 200.0);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->best.id, 4);
    // No artist and no duration: nothing is ever picked.
    EXPECT_FALSE(Match::selectBestRecord({record(1, QStringLiteral("Song"), QString(), 200, good)},
                                         QStringLiteral("Song"), std::nullopt, std::nullopt));
    // A higher score with few parsed lines loses to a lower-scoring well-formed record.
    QString broken = QStringLiteral("[00:01.00]a\n");
    for (int i = 0; i < 30; ++i) {
        broken += QStringLiteral("[00:xx]bad\n[00:02.00]\n");
    }
    // Record 1 matches the duration exactly but holds one sung line beside thirty bad tags and
    // thirty blanks. Record 2 is 12 s off and still wins.
    pick = Match::selectBestRecord({record(1, QStringLiteral("Song"), QStringLiteral("Artist"), 200, broken),
                                    record(2, QStringLiteral("Song"), QStringLiteral("Artist"), 212, good)},
                                   QStringLiteral("Song"), QStringLiteral("Artist"), 200.0);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->best.id, 2);
    // Below 62 never wins (title 0.78 * 64 + 0 for a mismatched artist is out anyway).
    EXPECT_FALSE(Match::selectBestRecord({record(1, QStringLiteral("Song Live"), QStringLiteral("Other"), 200, good)},
                                         QStringLiteral("Song"), QStringLiteral("Artist"), 200.0));
    // Median rule and sung-through share.
    const auto ids = Match::wellFormedRecordIDs({record(1, QString(), QString(), 0, lrc(10, 20)),
                                                 record(2, QString(), QString(), 0, lrc(40, 5)),
                                                 record(3, QString(), QString(), 0, lrc(42, 5))},
                                                200.0);
    // Record 1 reaches 180 s of 200 but has 10 lines where the median is 40, so it fails on the
    // count.
    EXPECT_EQ(ids, (QSet<qint64>{2, 3}));
    // As the sole record it sets the median itself, yet its last line is at 80 s, just 40 percent
    // of the song.
    EXPECT_TRUE(Match::wellFormedRecordIDs({record(1, QString(), QString(), 0, lrc(17, 5))}, 200.0).isEmpty());
}

TEST(MatchPolicy, LatinPartnerFromTheSamePool)
{
    QString original;
    QString romanised;
    const QStringList words{QStringLiteral("Привет"), QStringLiteral("мой"), QStringLiteral("друг")};
    const QStringList roman{QStringLiteral("Privet"), QStringLiteral("moj"), QStringLiteral("drug")};
    // Both texts carry the same tags and cycle through the same three words in two scripts, so
    // their word keys overlap while one alone is Latin.
    for (int i = 0; i < 40; ++i) {
        const QString tag = QStringLiteral("[%1:%2.00]").arg(i * 5 / 60, 2, 10, QLatin1Char('0')).arg(i * 5 % 60, 2, 10, QLatin1Char('0'));
        original += tag + words[i % 3] + QLatin1Char('\n');
        romanised += tag + roman[i % 3] + QLatin1Char('\n');
    }
    const auto pick = Match::selectBestRecord(
        {record(10, QStringLiteral("Song"), QStringLiteral("Artist"), 200, original),
         record(11, QStringLiteral("Song"), QStringLiteral("Artist"), 201, romanised)},
        QStringLiteral("Song"), QStringLiteral("Artist"), 200.0);
    ASSERT_TRUE(pick);
    EXPECT_EQ(pick->best.id, 10);
    ASSERT_TRUE(pick->latin);
    EXPECT_EQ(pick->latin->id, 11);
}
