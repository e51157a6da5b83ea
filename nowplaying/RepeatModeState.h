#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace larkspin {

// The repeat mode shown and set for every source. The texts are the raw
// values; creating one from any other text, letter case included, gives none.
enum class RepeatModeState {
    off,
    all,
    one,
};

QString toString(RepeatModeState mode);
std::optional<RepeatModeState> repeatModeStateFromString(QStringView text);

// Hashes like the raw text.
std::size_t qHash(RepeatModeState mode, std::size_t seed = 0) noexcept;

} // namespace larkspin
