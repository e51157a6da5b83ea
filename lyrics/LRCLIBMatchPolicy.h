#pragma once

#include "lyrics/LRCLIBRecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// Whether the record of an exact LRCLIB lookup really is the requested song,
// and which record of a search reply fits best, with its Latin-letter partner.
namespace larkspin::LRCLIBMatchPolicy {

struct ExactQuery {
    QString track;
    QString artist;
    std::optional<QString> album;
    qint64 durationSeconds = 0; // 1 to 3600

    friend bool operator==(const ExactQuery&, const ExactQuery&) = default;
};

enum class ExactDecisionKind { synced, instrumental, fallThrough };

struct ExactDecision {
    ExactDecisionKind kind = ExactDecisionKind::fallThrough;
    qint64 id = 0; // the record's id for `synced`
    friend bool operator==(const ExactDecision&, const ExactDecision&) = default;
};

struct Pick {
    LRCLIBRecord best;
    std::optional<LRCLIBRecord> latin;
};

// Lower-cased, diacritics and width folded, anything but letters, digits and
// white space as one space, runs of white space as one, trimmed.
QString comparisonForm(const QString& text);

// 0 to 1 on two comparison forms.
double similarityScore(const QString& lhs, const QString& rhs);

std::pair<ExactDecision, std::optional<LRCLIBRecord>> exactRecord(int status, const QByteArray& data,
                                                                  const ExactQuery& query);

std::optional<Pick> selectBestRecord(const QList<LRCLIBRecord>& records, const QString& requestedTitle,
                                     const std::optional<QString>& requestedArtist,
                                     std::optional<double> requestedDuration);

QSet<qint64> wellFormedRecordIDs(const QList<LRCLIBRecord>& records, std::optional<double> requestedDuration);

} // namespace larkspin::LRCLIBMatchPolicy
