/*
 * Converts the artwork source to its stored text and back through one table.
 */
#include "settings/ArtworkSource.h"

#include "core/EnumForms.h"

namespace larkspin {

namespace {

// The settings decoder tests for "youtube" itself, so a new text here needs the same change there.
constexpr EnumForms::Table<ArtworkSource, 2> kForms = {{
    std::pair{ArtworkSource::apple, QLatin1String("apple")},
    std::pair{ArtworkSource::youtube, QLatin1String("youtube")},
}};

} // namespace

QString toString(ArtworkSource value)
{
    return EnumForms::toText(kForms, value);
}

std::optional<ArtworkSource> artworkSourceFromString(QStringView text)
{
    return EnumForms::fromText(kForms, text);
}

const std::array<ArtworkSource, 2>& allArtworkSources()
{
    static const std::array<ArtworkSource, 2> all = EnumForms::cases(kForms);
    return all;
}

} // namespace larkspin
