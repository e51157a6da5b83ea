/*
 * Converts a cover's origin to raw text and back, and works out an origin that is not definitely
 * known. Reading a text compares it with what toString gives, so both directions share one
 * spelling. The inference tries its clues in order, stops at the first that answers and ends in
 * unknown when none does.
 */
#include "artwork/ArtworkSourceKind.h"

namespace larkspin {

QString toString(ArtworkSourceKind kind)
{
    switch (kind) {
    case ArtworkSourceKind::appleMusic:
        return QStringLiteral("appleMusic");
    case ArtworkSourceKind::coverArtArchive:
        return QStringLiteral("coverArtArchive");
    case ArtworkSourceKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<ArtworkSourceKind> artworkSourceKindFromString(const QString& raw)
{
    // A new kind must join this list as well as the switch, or its own text would not be read
    // back.
    for (const auto kind : {ArtworkSourceKind::appleMusic, ArtworkSourceKind::coverArtArchive,
                            ArtworkSourceKind::unknown}) {
        if (raw == toString(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

namespace ArtworkSourcePolicy {

ArtworkSourceKind infer(std::optional<ArtworkSourceKind> storedSource,
                        const std::optional<QString>& artworkURL,
                        const std::optional<QString>& appleURL, const ArtworkSourceDomains& domains)
{
    // A stored unknown does not settle the matter: the links are still asked.
    if (storedSource == ArtworkSourceKind::appleMusic
        || storedSource == ArtworkSourceKind::coverArtArchive) {
        return *storedSource;
    }
    if (!appleURL.value_or(QString()).trimmed().isEmpty()) {
        return ArtworkSourceKind::appleMusic;
    }
    const QString link = artworkURL.value_or(QString()).trimmed().toLower();
    const auto mentions = [&link](const QString& domain) {
        // QString::contains finds an empty text in every link, so an empty domain must be ruled
        // out first.
        return !domain.isEmpty() && link.contains(domain.toLower());
    };
    if (mentions(domains.coverArtArchive)) {
        return ArtworkSourceKind::coverArtArchive;
    }
    if (mentions(domains.appleImageHost) || mentions(domains.itunesSearchHost)) {
        return ArtworkSourceKind::appleMusic;
    }
    return ArtworkSourceKind::unknown;
}

} // namespace ArtworkSourcePolicy

} // namespace larkspin
