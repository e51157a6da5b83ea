#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace larkspin {

struct PlayerState;

// The pieces of the keys that name a track on display and in the play log,
// shared by the sources' own key rules. Pure functions.
namespace TrackKeyPolicy {

// Trimmed, lower-cased and composed, so that texts that read the same give
// the same key.
QString keyPart(const QString& text);

// The stable hash of the parts joined by "|".
QString hashOf(const QStringList& parts);

// The refresh key a source stored in the state, trimmed and lower-cased, when
// it starts with `prefix`; nothing otherwise.
std::optional<QString> storedKey(const PlayerState& state, QStringView prefix);

// How a title enters a metadata key: without its bracketed parts and
// decorations, or as written (for tags that are clean already).
enum class Title { cleaned, raw };

// `prefix` + the hash of the artist's and the title's key parts; nothing when
// the title gives an empty part.
std::optional<QString> metadataKey(const PlayerState& state, QStringView prefix, Title title);

} // namespace TrackKeyPolicy

} // namespace larkspin
