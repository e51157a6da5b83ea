#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace larkspin {

// A song of the iTunes Search API; every field is a text, empty when absent.
struct ItunesMatch {
    QString title;
    QString artist;
    QString album;
    QString artworkURL; // rewritten to the 600x600 rendition
    QString appleURL;
    friend bool operator==(const ItunesMatch&, const ItunesMatch&) = default;
};

struct ScoredItunesMatch {
    ItunesMatch match;
    double score = 0;
};

// Rules of the iTunes Search lookup: query building, reply reading and the
// agreement score. Pure functions.
namespace ItunesSearchPolicy {

inline constexpr double kAcceptWithArtist = 62;
inline constexpr double kAcceptWithoutArtist = 52;
inline constexpr double kStopAt = 145;
inline constexpr double kSkipSecondCountryAt = 120;

struct Item {
    std::optional<QString> trackName;
    std::optional<QString> collectionName;
    std::optional<QString> artistName;
    std::optional<QString> artworkUrl100;
    std::optional<QString> artworkUrl60;
    std::optional<QString> trackViewUrl;
    std::optional<QString> collectionViewUrl;
    std::optional<qint64> trackId;
};

struct SearchPlan {
    QStringList queries; // in order, possibly with repeats and empty texts
    QString expectedTitle;
    std::optional<QString> expectedArtist;
};

QStringList countries(); // "us", then "in"

bool channelLikeArtist(const std::optional<QString>& artist);
std::optional<QString> normalizeArtist(const std::optional<QString>& artist);
QString normalizedCompareArtist(const QString& artist);
QString normalizeTitle(const QString& title);
// Intersection over union of the distinct space-separated words.
double tokenOverlapRatio(const QString& lhs, const QString& rhs);
double matchScore(const QString& targetTitle, const QString& targetArtist,
                  const QString& candidateTitle, const QString& candidateArtist);

// None when the title cleans to nothing.
std::optional<SearchPlan> planSearch(const QString& title, const std::optional<QString>& artist);

// Percent-encodes everything but the unreserved characters, so that "&", "+"
// and "=" in a name stay part of the term.
QByteArray encodeTerm(const QString& query);
QUrl searchUrl(const QUrl& endpoint, const QString& query, const QString& country);

// A missing "results" or a listed key of the wrong kind fails the whole reply.
Result<QList<Item>> parseResponse(const QByteArray& body);

struct Best {
    qsizetype index = -1;
    double score = 0;
};
std::optional<Best> bestMatch(const QList<Item>& items, const QString& expectedTitle,
                              const std::optional<QString>& expectedArtist);

// None when the item has no title.
std::optional<ItunesMatch> buildMatch(const Item& item, const QString& country,
                                      const QString& appleMusicWebBase);

} // namespace ItunesSearchPolicy
} // namespace larkspin
