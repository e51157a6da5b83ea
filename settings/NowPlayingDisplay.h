#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace larkspin {

// Where the playing song is shown: in the menu bar or under the notch.
enum class NowPlayingDisplay {
    menuBar,
    notch,
};

// The stored string form.
QString toString(NowPlayingDisplay value);
// Exact match on a string form; any other text gives no value.
std::optional<NowPlayingDisplay> nowPlayingDisplayFromString(QStringView text);
// Every case, in declaration order.
const std::array<NowPlayingDisplay, 2>& allNowPlayingDisplays();

} // namespace larkspin
