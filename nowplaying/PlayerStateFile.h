#pragma once

#include "core/PlayerState.h"

#include <QByteArray>

#include <optional>

namespace larkspin {

// A source's last shown state as a state file: compact JSON of the state.
namespace PlayerStateFile {

// Absent when the bytes are not a state; non-finite times read as 0, and an
// artwork reference to a local file that is gone is emptied (a file check).
std::optional<PlayerState> decode(const QByteArray& bytes);
// None when the state cannot be written as JSON.
std::optional<QByteArray> encode(const PlayerState& state);

} // namespace PlayerStateFile

} // namespace larkspin
