/*
 * Holds the names and titles of the hot-key actions in one table whose row order mirrors the enum.
 * An action's enum value is its row index, and its stable id is that index plus one, so lookups by
 * action or id index directly, while lookup by raw name scans the rows. Reordering the rows or the
 * enum alone would pair actions with the wrong names and ids.
 */
#include "shortcuts/HotKeyAction.h"

#include <QHashFunctions>

namespace larkspin {

namespace {

// The raw name is read as Latin-1 and the title as UTF-8, so only titles may go beyond Latin-1.
struct ActionRow {
    HotKeyAction action;
    const char* raw;
    const char* title;
};

// Declaration order; the row index + 1 is the stable id.
constexpr std::array<ActionRow, hotKeyActionCount> rows{{
    {HotKeyAction::playPause, "playPause", "Play / Pause"},
    {HotKeyAction::next, "next", "Next song"},
    {HotKeyAction::previous, "previous", "Previous song"},
    {HotKeyAction::repeatSong, "repeatSong", "Repeat song"},
    {HotKeyAction::repeatPlaylist, "repeatPlaylist", "Repeat playlist"},
    {HotKeyAction::shuffle, "shuffle", "Shuffle"},
    {HotKeyAction::togglePanel, "togglePanel", "Show or hide Larkspin"},
    {HotKeyAction::toggleNowPlayingDisplay, "toggleNowPlayingDisplay", "Tray or notch"},
    {HotKeyAction::toggleLayout, "toggleLayout", "Compact or Artwork layout"},
    {HotKeyAction::quickSearch, "quickSearch", "Quick Search"},
    {HotKeyAction::recogniseSong, "recogniseSong", "Recognise song"},
    {HotKeyAction::openSettings, "openSettings", "Settings"},
    {HotKeyAction::toggleDesktopLyrics, "toggleDesktopLyrics", "Show or hide desktop lyrics"},
}};

// Has no range check: the value must be one of the declared cases.
const ActionRow& rowOf(HotKeyAction action)
{
    return rows[static_cast<std::size_t>(action)];
}

} // namespace

const std::array<HotKeyAction, hotKeyActionCount>& allHotKeyActions()
{
    // Filled from the rows on the first call, so this list cannot differ from the table.
    static const auto all = [] {
        std::array<HotKeyAction, hotKeyActionCount> a{};
        for (std::size_t i = 0; i < rows.size(); ++i)
            a[i] = rows[i].action;
        return a;
    }();
    return all;
}

QList<HotKeyAction> availableHotKeyActions()
{
    const auto& all = allHotKeyActions();
    return QList<HotKeyAction>(all.begin(), all.end());
}

QString toString(HotKeyAction action)
{
    return QString::fromLatin1(rowOf(action).raw);
}

std::optional<HotKeyAction> hotKeyActionFromString(QStringView raw)
{
    for (const auto& row : rows) {
        if (raw == QLatin1String(row.raw))
            return row.action;
    }
    return std::nullopt;
}

QString title(HotKeyAction action)
{
    return QString::fromUtf8(rowOf(action).title);
}

// playPause has enum value 0 and gets id 1; toggleDesktopLyrics has 12 and gets 13.
std::uint32_t stableId(HotKeyAction action)
{
    return static_cast<std::uint32_t>(action) + 1;
}

std::optional<HotKeyAction> hotKeyActionFromStableId(std::uint32_t id)
{
    // Zero must be turned away before the subtraction below, where the unsigned value would wrap
    // round.
    if (id < 1 || id > hotKeyActionCount)
        return std::nullopt;
    return rows[id - 1].action;
}

std::size_t qHash(HotKeyAction action, std::size_t seed) noexcept
{
    // The leading colons are needed: inside this namespace plain qHash finds the overloads here,
    // which do not take an int.
    return ::qHash(static_cast<int>(action), seed);
}

} // namespace larkspin
