#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// Where a cover was found. Stored as its raw text in cache records.
enum class ArtworkSourceKind { appleMusic, coverArtArchive, unknown };

QString toString(ArtworkSourceKind kind);
// Only the three raw texts read; anything else is no kind.
std::optional<ArtworkSourceKind> artworkSourceKindFromString(const QString& raw);

// The host domains whose links reveal a cover's origin.
struct ArtworkSourceDomains {
    QString coverArtArchive = QStringLiteral("coverartarchive.org");
    QString appleImageHost = QStringLiteral("mzstatic.com");
    QString itunesSearchHost = QStringLiteral("itunes.apple.com");
};

namespace ArtworkSourcePolicy {
// A stored definite kind wins, then an Apple link, then the artwork link's domain.
ArtworkSourceKind infer(std::optional<ArtworkSourceKind> storedSource,
                        const std::optional<QString>& artworkURL,
                        const std::optional<QString>& appleURL,
                        const ArtworkSourceDomains& domains = {});
} // namespace ArtworkSourcePolicy

} // namespace larkspin
