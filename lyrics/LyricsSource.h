#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace larkspin {

// Where the song whose lyrics are looked up is playing. The string form is
// part of every persisted song key, so the forms must never change.
enum class LyricsSource {
    youtube,
    youtubeMusic,
    appleMusic,
    spotify,
    subsonic,
    localFiles,
};

namespace detail {
inline constexpr std::array<std::pair<LyricsSource, QLatin1String>, 6> kLyricsSourceForms{{
    {LyricsSource::youtube, QLatin1String("youtube")},
    {LyricsSource::youtubeMusic, QLatin1String("youtube_music")},
    {LyricsSource::appleMusic, QLatin1String("apple_music")},
    {LyricsSource::spotify, QLatin1String("spotify")},
    {LyricsSource::subsonic, QLatin1String("subsonic")},
    {LyricsSource::localFiles, QLatin1String("local_files")},
}};
} // namespace detail

inline QString toString(LyricsSource source)
{
    for (const auto& [c, form] : detail::kLyricsSourceForms) {
        if (c == source) {
            return QString(form);
        }
    }
    return QString(detail::kLyricsSourceForms.front().second);
}

// Exact match on the string form; any other text is no source.
inline std::optional<LyricsSource> lyricsSourceFromString(QStringView text)
{
    for (const auto& [c, form] : detail::kLyricsSourceForms) {
        if (text == form) {
            return c;
        }
    }
    return std::nullopt;
}

inline std::size_t qHash(LyricsSource source, std::size_t seed = 0) noexcept
{
    return seed ^ (static_cast<std::size_t>(source) * 0x9e3779b97f4a7c15ULL + 0x51ed27U);
}

} // namespace larkspin
