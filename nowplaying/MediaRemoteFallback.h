#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace larkspin {
class Clock;
}

// What other applications play, read through the now-playing adapter program
// "larkspin-nowplaying-adapter" that ships with the application (core/InstallLayout),
// and play or pause sent to a browser's media through the same program. Each
// call starts the adapter once with a command line and reads what it prints:
//   adapter get --now --no-artwork   -> one JSON object for the current entry, or "null"
//   adapter send <number>            -> any non-empty text when the command went out
// Nothing is kept between calls. Every failure ends in nothing or false;
// nothing here logs or throws. Main thread only.
namespace larkspin::MediaRemoteFallback {

inline constexpr char adapterFileName[] = "larkspin-nowplaying-adapter";

// One reading of the system's current now-playing entry.
struct SystemNowPlaying {
    QString bundleID;
    QString title;
    QString artist;
    QString album;
    std::optional<double> duration; // seconds, only when above 0
    double elapsed = 0;             // seconds, never negative
    bool isPlaying = false;

    bool operator==(const SystemNowPlaying&) const = default;
};

// Remote commands, each with the number the adapter takes (3 is not used).
enum class Command : int {
    play = 0,
    pause = 1,
    togglePlayPause = 2,
    nextTrack = 4,
    previousTrack = 5,
};

// Which adapter program to start and which clock times its runs. The
// installed adapter is the program beside the application executable (looked
// up once, on first use), timed by the clock the caller runs on.
struct Adapter {
    std::optional<QString> program;
    Clock* clock = nullptr;
};
Adapter installedAdapter(Clock& clock);

// True when the installed adapter program is there. Starts nothing.
bool isAvailable();
bool isAvailable(const Adapter& adapter);

// The current entry, or nothing when the adapter is missing, fails, runs past
// the limit or reports none.
QCoro::Task<std::optional<SystemNowPlaying>> nowPlayingSnapshot(double timeout, Adapter adapter);

// Sends the command only when the current entry belongs to Safari or WebKit's
// media process and, when a title is expected, shows it. True when the
// adapter's send printed a reply. Up to twice the limit (the read, the send).
QCoro::Task<bool> sendToSafari(Command command, std::optional<QString> expectedTitle, double timeout,
                               Adapter adapter);

// One run of the adapter: the trimmed text it printed, or nothing. The caller
// resumes no later than the limit after the start; a child still running then
// is asked to stop and killed if it has not stopped a moment later.
QCoro::Task<std::optional<QString>> run(QStringList arguments, double timeout, Adapter adapter);

// How long a child that ignored the stop request gets before it is killed.
inline constexpr int terminationGraceMs = 500;
// Printed output beyond this is not an adapter reply; the run ends in nothing.
inline constexpr qsizetype maxOutputBytes = 256 * 1024;

// The pure steps, public for tests.
// Strict UTF-8, trimmed; empty or exactly "null" gives nothing.
std::optional<QString> readOutput(const QByteArray& printed);
// The entry under "payload" or at the top level; nothing without a string "bundleIdentifier".
std::optional<SystemNowPlaying> parseSnapshot(const QString& printed);
bool isSafariBundleID(const QString& bundleID);
// Cleaned, lower-cased, trimmed, both non-empty, and one contains the other.
bool titlesMatch(const QString& entryTitle, const QString& expectedTitle);

} // namespace larkspin::MediaRemoteFallback
