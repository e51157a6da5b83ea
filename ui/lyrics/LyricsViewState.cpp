/*
 * Holds a copy of the engine's lyrics state and turns its one stateChanged signal into separate
 * notifications for bindings. The constructor connects first and then calls follow() once, so a
 * state the engine already has is taken over without waiting for a change. The getters read the
 * copy, not the engine.
 */
#include "ui/lyrics/LyricsViewState.h"

#include "lyrics/LyricsEngine.h"

#include <utility>

namespace larkspin {

LyricsViewState::LyricsViewState(LyricsEngine& engine, Clock& clock, QObject* parent)
    : QObject(parent), engine_(engine), wipe_(engine, clock)
{
    connect(&engine_, &LyricsEngine::stateChanged, this, &LyricsViewState::follow);
    follow();
}

int LyricsViewState::activeLineIndex() const
{
    const qint64 index = state_.activeLineIndex;
    return index >= 0 && index < state_.lines.size() ? int(index) : -1;
}

QString LyricsViewState::lineText(int index) const
{
    return index >= 0 && index < state_.lines.size() ? state_.lines[index].text : QString();
}

double LyricsViewState::lineTime(int index) const
{
    return index >= 0 && index < state_.lines.size() ? state_.lines[index].timeSeconds : 0;
}

void LyricsViewState::follow()
{
    const LyricsState& next = engine_.state();
    // The copy is replaced before any signal goes out, so a slot that calls the getters already
    // reads the new state.
    const LyricsState previous = std::exchange(state_, next);
    const bool linesDiffer = previous.lines != next.lines;
    if (linesDiffer) {
        lines_.setLines(next.lines);
    }
    if (previous.status != next.status) {
        emit statusChanged();
    }
    if (previous.currentSongKey != next.currentSongKey) {
        emit songKeyChanged();
    }
    if (linesDiffer || previous.isSynced != next.isSynced) {
        emit linesChanged();
    }
    // Compares the index as activeLineIndex() reports it: with 3 lines, a step from -1 to 5 reads
    // as -1 both times and emits nothing.
    const auto active = [](const LyricsState& s) {
        return s.activeLineIndex >= 0 && s.activeLineIndex < s.lines.size() ? s.activeLineIndex : -1;
    };
    if (active(previous) != active(next)) {
        emit activeLineIndexChanged();
    }
    if (previous.syncOffset != next.syncOffset) {
        emit syncOffsetChanged();
    }
}

} // namespace larkspin
