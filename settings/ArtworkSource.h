#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// Where the artwork of a song is preferably taken from.
enum class ArtworkSource {
    apple,
    youtube,
};

// The stored string form.
QString toString(ArtworkSource value);
// Exact match on a string form; any other text gives no value.
std::optional<ArtworkSource> artworkSourceFromString(QStringView text);
// Every case, in declaration order.
const std::array<ArtworkSource, 2>& allArtworkSources();

} // namespace larkspin
