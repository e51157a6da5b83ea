#pragma once

#include <QByteArray>
#include <QString>

// What both log writers do to a message before it is written, and the file
// rule they share.
namespace larkspin::LogLine {

inline constexpr qsizetype maxScalars = 16000;
inline constexpr qint64 maxFileBytes = 1000000;

// Cut to the first 16,000 Unicode scalars, every control character below
// U+0020 to a space, then redacted.
QString prepare(const QString& message);

// Whether the file-log switch is on: "LARKSPIN_ENABLE_LOGS" is exactly "1".
bool fileLoggingSwitchIsOn();

// Appends one line to the file, creating its folder and the file (owner read
// and write only) as needed; a line that would carry the file past 1,000,000
// bytes empties it first. Answers true only when every byte was written.
bool appendToFile(const QString& path, const QByteArray& line);

} // namespace larkspin::LogLine
