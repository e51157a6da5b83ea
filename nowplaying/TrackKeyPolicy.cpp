/*
 * Builds track keys from a prefix and either a stored refresh key or a hash of the artist and
 * title, normalising both texts first so that case and outer spaces don't matter.
 */
#include "nowplaying/TrackKeyPolicy.h"

#include "core/Normalizer.h"
#include "core/PlayerState.h"
#include "core/Text.h"
#include "titles/TitleCleaner.h"

namespace larkspin::TrackKeyPolicy {

QString keyPart(const QString& text)
{
    return Text::nfc(text.trimmed().toLower());
}

QString hashOf(const QStringList& parts)
{
    return Normalizer::stableHash(parts.join(QLatin1Char('|')));
}

std::optional<QString> storedKey(const PlayerState& state, QStringView prefix)
{
    // The prefix is compared before lowering, so its case must match the stored text.
    const QString stored = state.refreshURL.trimmed();
    if (!stored.startsWith(prefix)) {
        return std::nullopt;
    }
    return stored.toLower();
}

std::optional<QString> metadataKey(const PlayerState& state, QStringView prefix, Title title)
{
    const QString titlePart = keyPart(title == Title::cleaned ? TitleCleaner::clean(state.track) : state.track);
    if (titlePart.isEmpty()) {
        return std::nullopt;
    }
    // An empty artist is allowed: the title is then hashed as "|title".
    return prefix.toString() + hashOf({keyPart(state.artist), titlePart});
}

} // namespace larkspin::TrackKeyPolicy
