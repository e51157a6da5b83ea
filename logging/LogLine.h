#pragma once

#include <QByteArray>
#include <QString>

// What both log writers do to a message before it is written, and the file
// size they share (the files themselves: LogFile).
namespace larkspin::LogLine {

inline constexpr qsizetype maxScalars = 16000;
inline constexpr qint64 maxFileBytes = 1000000;

// Cut to the first 16,000 Unicode scalars, every control character below
// U+0020 to a space, then redacted.
QString prepare(const QString& message);

// Whether the file-log switch is on: "LARKSPIN_ENABLE_LOGS" is exactly "1".
bool fileLoggingSwitchIsOn();

} // namespace larkspin::LogLine
