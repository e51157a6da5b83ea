#pragma once

#include <QString>

// What the Subsonic component log does to a line before writing it.
namespace larkspin::SubsonicLogPolicy {

inline constexpr char logFileName[] = "Larkspin-audio.log";

// Every "?" with the run of characters after it up to white space, a quote,
// an apostrophe, ")" or "]" becomes "?<redacted>": query strings carry the
// sign-in.
QString redactQueries(const QString& line);

// The component log's path in the logs folder.
QString logPath();

} // namespace larkspin::SubsonicLogPolicy
