#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <functional>
#include <optional>

namespace larkspin::NativeMessaging {

// Largest native message the host reads from the browser.
inline constexpr quint32 kMaximumMessageBytes = 9'999'999;

// A 4-byte little-endian length followed by the compact JSON of the object.
QByteArray encode(const QJsonObject& message);

// Why the standard-input reader stopped.
enum class ReadEnd { closed, invalidLength, notAnObject };

struct ReadOutcome {
    ReadEnd end = ReadEnd::closed;
    quint32 length = 0; // the offending length for invalidLength
};

// Reads native messages from a file descriptor until it ends or a message is
// malformed, handing each object to `deliver`. Blocks; runs on its own thread.
ReadOutcome readMessages(int fd, const std::function<void(QJsonObject)>& deliver);

// Writes bytes fully to a file descriptor; false when the descriptor fails.
bool writeAll(int fd, const QByteArray& bytes);

} // namespace larkspin::NativeMessaging
