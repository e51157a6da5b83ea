/*
 * Judges LRCLIB records against a requested song and does no network work itself. exactRecord
 * rules on the one record of an exact lookup, while selectBestRecord filters and scores a search
 * reply, has wellFormedRecordIDs pick out the strong candidates with plausible timing, and then
 * looks for a Latin-letter partner. Both compare names by passing them through comparisonForm and
 * then similarityScore, which expects that folded form. Calls share nothing but compiled patterns
 * built on first use. An unusable reply ends as fallThrough or as no pick, not as an error, so the
 * caller decides what to try next.
 */
#include "lyrics/LRCLIBMatchPolicy.h"

#include "lyrics/LRCParser.h"
#include "lyrics/LyricsLatinEntryPolicy.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace larkspin::LRCLIBMatchPolicy {

namespace {

// Title limits sit just below the containment scores of similarityScore (0.78 and 0.72), so a
// title that contains the other one passes. Raising them above 0.72 would start to drop such
// titles.
constexpr double kExactTitle = 0.7;
constexpr double kExactArtist = 0.45;
constexpr double kExactDurationTolerance = 3;
constexpr double kSearchTitle = 0.7;
constexpr double kSearchArtist = 0.45;
constexpr double kSearchDurationWindow = 22;
// Without an artist to check, the title must match almost fully and the duration must be known and
// close; 0.95 shuts out mere containment.
constexpr double kNoArtistTitle = 0.95;
constexpr double kNoArtistDurationWindow = 8;
constexpr double kTitleWeight = 64;
constexpr double kArtistWeight = 28;
constexpr double kMinimumScore = 62;
constexpr double kLatinDurationTolerance = 22;
constexpr double kSungThroughShare = 0.45;

// Counts lines that open with a bracket and a digit, such as "[01:02.50]", so tags like "[ar:...]"
// are left out. Multiline mode makes ^ match at each line start instead of only at the start of
// the text.
const QRegularExpression& timedLinePattern()
{
    static const QRegularExpression re = [] {
        QRegularExpression r(QStringLiteral("^\\s*\\[\\d"),
                             QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
        Q_ASSERT(r.isValid());
        r.optimize();
        return r;
    }();
    return re;
}

const QRegularExpression& nonWordPattern()
{
    static const QRegularExpression re(QStringLiteral("[^\\p{L}\\p{N}\\s]"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& spaceRunPattern()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Canonical decomposition splits "é" into "e" and a mark, and the mark is dropped. It leaves
// full-width forms alone, hence the explicit shift: U+FF41 minus 0xFEE0 is 0x61, "a". Recomposing
// at the end joins what was split but has lost no mark, such as Hangul syllables. Japanese voicing
// marks are dropped too, so "が" compares equal to "か".
QString foldDiacriticsAndWidth(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const auto category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
            || category == QChar::Mark_Enclosing) {
            continue;
        }
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) {
            out.append(QChar(char16_t(u - 0xFEE0))); // full-width forms of ASCII
        } else if (u == 0x3000) {
            out.append(QLatin1Char(' '));
        } else {
            out.append(c);
        }
    }
    return out.normalized(QString::NormalizationForm_C);
}

QString withoutSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace()) {
            out.append(c);
        }
    }
    return out;
}

bool hasSyncedText(const LRCLIBRecord& record)
{
    return record.syncedLyrics && !record.syncedLyrics->trimmed().isEmpty();
}

// A missing, zero or negative duration on either side counts as unknown, not as a difference of 0,
// which would earn the full duration bonus.
std::optional<double> knownDifference(std::optional<double> requested, std::optional<double> own)
{
    if (requested && *requested > 0 && own && *own > 0) {
        return std::abs(*requested - *own);
    }
    return std::nullopt;
}

struct Scored {
    LRCLIBRecord record;
    double score;
};

} // namespace

QString comparisonForm(const QString& text)
{
    // Folding has to come before the pattern: a combining mark is neither letter nor digit, so it
    // would turn into a space and split the word. "Don't Stop!" ends as "don t stop".
    QString form = foldDiacriticsAndWidth(text.toLower());
    form.replace(nonWordPattern(), QStringLiteral(" "));
    form.replace(spaceRunPattern(), QStringLiteral(" "));
    return form.trimmed();
}

double similarityScore(const QString& lhs, const QString& rhs)
{
    if (lhs.isEmpty() || rhs.isEmpty()) {
        return 0;
    }
    if (lhs == rhs) {
        return 1;
    }
    // Spacing alone is no difference: "black bird" and "blackbird" score 1.
    const QString compactL = withoutSpaces(lhs);
    const QString compactR = withoutSpaces(rhs);
    if (!compactL.isEmpty() && compactL == compactR) {
        return 1;
    }
    if (lhs.contains(rhs) || rhs.contains(lhs)) {
        return 0.78;
    }
    if (compactL.contains(compactR) || compactR.contains(compactL)) {
        return 0.72;
    }
    const auto words = [](const QString& s) {
        const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QSet<QString>(parts.begin(), parts.end());
    };
    const QSet<QString> a = words(lhs);
    const QSet<QString> b = words(rhs);
    if (a.isEmpty() || b.isEmpty()) {
        return 0;
    }
    // Shared words over all distinct words, ignoring order and repeats. "love me now" and "love
    // you now" share 2 of 4, giving 0.5: enough for an artist, too little for a title.
    const double both = double(QSet<QString>(a).intersect(b).size());
    const double either = double(QSet<QString>(a).unite(b).size());
    return both / either;
}

// Anything doubtful gives fallThrough with no record, so a record comes back only with synced or
// instrumental. The service's answer is checked again here for title, artist and duration.
std::pair<ExactDecision, std::optional<LRCLIBRecord>> exactRecord(int status, const QByteArray& data,
                                                                  const ExactQuery& query)
{
    const ExactDecision fallThrough{ExactDecisionKind::fallThrough, 0};
    if (status < 200 || status > 299) {
        return {fallThrough, std::nullopt};
    }
    const auto record = LRCLIBRecord::fromBody(data);
    if (!record) {
        return {fallThrough, std::nullopt};
    }
    const double title = similarityScore(comparisonForm(query.track), comparisonForm(record->trackName));
    const double artist = similarityScore(comparisonForm(query.artist), comparisonForm(record->artistName));
    if (title < kExactTitle || artist < kExactArtist) {
        return {fallThrough, std::nullopt};
    }
    // A record without a duration passes on its names alone. For a query of 200 s, 203 is accepted
    // and 204 is not.
    if (record->duration && *record->duration > 0
        && !(std::abs(*record->duration - double(query.durationSeconds)) <= kExactDurationTolerance)) {
        return {fallThrough, std::nullopt};
    }
    // Tested before the lyrics, so a record marked instrumental stays so even if it carries synced
    // text.
    if (record->instrumental) {
        return {ExactDecision{ExactDecisionKind::instrumental, record->id}, record};
    }
    if (hasSyncedText(*record) && !LRCParser::parse(*record->syncedLyrics).isEmpty()) {
        return {ExactDecision{ExactDecisionKind::synced, record->id}, record};
    }
    return {fallThrough, std::nullopt};
}

// Returns the ids of records whose timing looks complete, judged against their own text, against
// each other and against the song's length. An empty set can mean that none qualified, which
// selectBestRecord treats as no verdict.
QSet<qint64> wellFormedRecordIDs(const QList<LRCLIBRecord>& records, std::optional<double> requestedDuration)
{
    struct Timed {
        const LRCLIBRecord* record;
        QList<LyricLine> lines;
        qint64 timedLines;
    };
    std::vector<Timed> timed;
    for (const LRCLIBRecord& record : records) {
        if (!record.syncedLyrics) {
            continue;
        }
        qint64 count = 0;
        for (auto it = timedLinePattern().globalMatch(*record.syncedLyrics); it.hasNext(); it.next()) {
            ++count;
        }
        timed.push_back({&record, LRCParser::parse(*record.syncedLyrics), count});
    }
    if (timed.empty()) {
        return {};
    }
    std::vector<qint64> counts;
    for (const Timed& t : timed) {
        counts.push_back(t.lines.size());
    }
    std::sort(counts.begin(), counts.end());
    // For an even count this is the upper of the two middle values: 10 and 40 give 40, and the
    // record with 10 lines then fails, as 20 is below 40.
    const qint64 median = counts[counts.size() / 2];

    QSet<qint64> ids;
    for (const Timed& t : timed) {
        const qint64 parsed = t.lines.size();
        // At least half of the timed lines must have parsed, and the result must reach half the
        // median length. The test for no lines also guards back() below.
        if (parsed < 1 || 2 * parsed < t.timedLines || 2 * parsed < median) {
            continue;
        }
        double reference = 0;
        if (requestedDuration && *requestedDuration > 0) {
            reference = *requestedDuration;
        } else if (t.record->duration && *t.record->duration > 0) {
            reference = *t.record->duration;
        }
        // The last line must start no earlier than 45% into the song, at 90 s for one of 200 s;
        // this drops lyrics that break off early. The requested duration goes before the record's
        // own, and with neither the test is skipped.
        if (reference > 0 && !(t.lines.back().timeSeconds >= kSungThroughShare * reference)) {
            continue;
        }
        ids.insert(t.record->id);
    }
    return ids;
}

std::optional<Pick> selectBestRecord(const QList<LRCLIBRecord>& records, const QString& requestedTitle,
                                     const std::optional<QString>& requestedArtist,
                                     std::optional<double> requestedDuration)
{
    const QString titleForm = comparisonForm(requestedTitle);
    const bool artistAsked = requestedArtist && !requestedArtist->isEmpty();
    const QString artistForm = artistAsked ? comparisonForm(*requestedArtist) : QString();

    std::vector<Scored> scored;
    for (const LRCLIBRecord& record : records) {
        if (record.instrumental || !hasSyncedText(record)) {
            continue;
        }
        const double title = similarityScore(titleForm, comparisonForm(record.trackName));
        if (title < kSearchTitle) {
            continue;
        }
        const auto difference = knownDifference(requestedDuration, record.duration);
        double artist = 0;
        // With an artist, an unknown duration is tolerated and only a known gap above 22 s
        // rejects. Without one, an unknown duration rejects the record.
        if (artistAsked) {
            artist = similarityScore(artistForm, comparisonForm(record.artistName));
            if (artist < kSearchArtist || (difference && *difference > kSearchDurationWindow)) {
                continue;
            }
        } else if (!difference || *difference > kNoArtistDurationWindow || title < kNoArtistTitle) {
            continue;
        }
        // Title 0.72 and artist 0.5 give 46.08 + 14 = 60.08, below the minimum of 62. A duration
        // 20 s off adds 4 and lifts it to 64.08, so a known length can decide a borderline match.
        double score = kTitleWeight * title + (artistAsked ? kArtistWeight * artist : 0);
        if (difference) {
            const double d = *difference;
            if (d <= 3) {
                score += 18;
            } else if (d <= 10) {
                score += 10;
            } else if (d <= 25) {
                score += 4;
            } else {
                score -= std::min(25.0, d - 25);
            }
        }
        scored.push_back({record, score});
    }
    if (scored.empty()) {
        return std::nullopt;
    }

    // Only records that reach the minimum score are compared for timing, so poor matches can't
    // shift the median line count.
    QList<LRCLIBRecord> strong;
    for (const Scored& s : scored) {
        if (s.score >= kMinimumScore) {
            strong.append(s.record);
        }
    }
    const QSet<qint64> wellFormed = wellFormedRecordIDs(strong, requestedDuration);

    // Points into scored, which must not grow from here on. A well-formed record beats any other
    // whatever the scores; within the same class the higher score wins, and then the lower id, so
    // the order of the reply doesn't matter.
    const Scored* best = &scored.front();
    for (std::size_t i = 1; i < scored.size(); ++i) {
        const Scored& s = scored[i];
        if (!wellFormed.isEmpty()) {
            const bool sWell = wellFormed.contains(s.record.id);
            const bool bestWell = wellFormed.contains(best->record.id);
            if (sWell != bestWell) {
                if (sWell) {
                    best = &s;
                }
                continue;
            }
        }
        if (s.score > best->score || (s.score == best->score && s.record.id < best->record.id)) {
            best = &s;
        }
    }
    if (best->score < kMinimumScore) {
        return std::nullopt;
    }

    // Partners must meet the same bar as the best record: the minimum score and, if any record was
    // well formed, that as well.
    QList<LyricsLatinEntryPolicy::Candidate> pool;
    for (const Scored& s : scored) {
        if (s.score < kMinimumScore || (!wellFormed.isEmpty() && !wellFormed.contains(s.record.id))) {
            continue;
        }
        pool.append({s.record.id, s.score, knownDifference(requestedDuration, s.record.duration), true,
                     s.record.syncedLyrics.value_or(QString())});
    }
    const LyricsLatinEntryPolicy::Candidate base{best->record.id, best->score, std::nullopt, true,
                                                 best->record.syncedLyrics.value_or(QString())};
    Pick pick{best->record, std::nullopt};
    if (const auto latin = LyricsLatinEntryPolicy::latinAlternative(base, pool, kLatinDurationTolerance)) {
        // The candidate carries only id, score and text, so the full record is looked up again by
        // id.
        for (const Scored& s : scored) {
            if (s.record.id == latin->id) {
                pick.latin = s.record;
                break;
            }
        }
    }
    return pick;
}

} // namespace larkspin::LRCLIBMatchPolicy
