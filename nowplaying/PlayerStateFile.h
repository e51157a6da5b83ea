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
// What a stored state stands for: its song, artwork and transport word,
// without the times, which move on with every reading, and the marks a
// restore settles anyway. A state whose key has not changed since the last
// write need not be written again while it plays on. Empty when the state
// cannot be written.
QByteArray key(const PlayerState& state);

} // namespace PlayerStateFile

} // namespace larkspin
