/*
 * Turns the engine's status into text and back through one table that both functions search, so a
 * form edited there changes in both directions.
 */
#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace larkspin {

// The phase of the lyrics engine's work for the current song.
enum class LyricsStatus { idle, loading, success, notFound, error };

namespace detail {
// A new status needs a row here and a larger array size; without its row toString would answer
// "idle" and its text could not be read back.
inline constexpr std::array<std::pair<LyricsStatus, QLatin1String>, 5> kLyricsStatusForms{{
    {LyricsStatus::idle, QLatin1String("idle")},
    {LyricsStatus::loading, QLatin1String("loading")},
    {LyricsStatus::success, QLatin1String("success")},
    {LyricsStatus::notFound, QLatin1String("notFound")},
    {LyricsStatus::error, QLatin1String("error")},
}};
} // namespace detail

inline QString toString(LyricsStatus status)
{
    for (const auto& [c, form] : detail::kLyricsStatusForms) {
        if (c == status) {
            return QString(form);
        }
    }
    return QStringLiteral("idle");
}

inline std::optional<LyricsStatus> lyricsStatusFromString(QStringView text)
{
    for (const auto& [c, form] : detail::kLyricsStatusForms) {
        if (text == form) {
            return c;
        }
    }
    // Unknown text gives no status rather than idle, and case counts.
    return std::nullopt;
}

} // namespace larkspin
