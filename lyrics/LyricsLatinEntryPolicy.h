#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// Whether a lyric is written in Latin letters, and which of several records
// of one song holds the same words in Latin letters (a romanised entry).
namespace larkspin::LyricsLatinEntryPolicy {

struct Candidate {
    qint64 id = 0;
    double score = 0;
    std::optional<double> durationDifference; // seconds; absent when unknown
    bool isSynced = false;
    QString text;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

// The one threshold every rule here uses.
inline constexpr double kLatinThreshold = 0.9;

// Latin letters among the alphabetic, non-mark scalars; 1.0 when there are none.
double latinShare(const QString& text);

inline bool isLatin(const QString& text) { return latinShare(text) >= kLatinThreshold; }

// A script-independent key of the words of a text: the three-letter runs of
// its sound-folded words after transliteration to Latin letters.
QSet<QString> sameWordsKey(const QString& text);

// The best Latin-letter partner of `base` among `candidates`, or none.
std::optional<Candidate> latinAlternative(const Candidate& base, const QList<Candidate>& candidates,
                                          double durationTolerance);

} // namespace larkspin::LyricsLatinEntryPolicy
