#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

// What one play/pause did to the Music app; the texts are the raw values
// its script answers.
enum class MusicToggleResult {
    playing,    // "playing": resumed, or started the current track
    paused,     // "paused"
    noContext,  // "no-context": stopped with no track to start
    notRunning, // "not-running": the app does not run and was not started
    failed,     // "failed": the script failed or answered anything else
};

QString toString(MusicToggleResult result);
// None for any other text, letter case included.
std::optional<MusicToggleResult> musicToggleResultFromString(QStringView text);

} // namespace larkspin
