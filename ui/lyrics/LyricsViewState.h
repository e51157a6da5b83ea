#pragma once

// QObject first: moc cannot read <concepts> (pulled in by Clock.h) before Qt's own headers.
#include <QObject>
#include <QString>

#include "lyrics/LyricsState.h"
#include "ui/lyrics/LyricLinesModel.h"
#include "ui/lyrics/LyricWipeClock.h"

namespace larkspin {

class Clock;
class LyricsEngine;

// The engine's published lyrics as the lyric views read them. Each NOTIFY
// goes out only when its value reads differently, so an active-line step
// moves the active index and leaves the lines (and their delegates) alone.
class LyricsViewState : public QObject {
    Q_OBJECT
    // "idle", "loading", "success", "notFound" or "error".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString songKey READ songKey NOTIFY songKeyChanged)
    Q_PROPERTY(bool hasSongKey READ hasSongKey NOTIFY songKeyChanged)
    Q_PROPERTY(larkspin::LyricLinesModel* lines READ lines CONSTANT)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY linesChanged)
    Q_PROPERTY(bool isSynced READ isSynced NOTIFY linesChanged)
    // -1 when no line is active.
    Q_PROPERTY(int activeLineIndex READ activeLineIndex NOTIFY activeLineIndexChanged)
    Q_PROPERTY(double syncOffset READ syncOffset NOTIFY syncOffsetChanged)
    Q_PROPERTY(larkspin::LyricWipeClock* wipe READ wipe CONSTANT)

public:
    LyricsViewState(LyricsEngine& engine, Clock& clock, QObject* parent = nullptr);

    QString status() const { return toString(state_.status); }
    QString songKey() const { return state_.currentSongKey.value_or(QString()); }
    bool hasSongKey() const { return state_.currentSongKey.has_value(); }
    LyricLinesModel* lines() { return &lines_; }
    int lineCount() const { return int(state_.lines.size()); }
    bool isSynced() const { return state_.isSynced; }
    int activeLineIndex() const;
    double syncOffset() const { return state_.syncOffset; }
    LyricWipeClock* wipe() { return &wipe_; }
    const LyricsState& state() const { return state_; }

    // "" outside the lines.
    Q_INVOKABLE QString lineText(int index) const;
    // 0 outside the lines.
    Q_INVOKABLE double lineTime(int index) const;

signals:
    void statusChanged();
    void songKeyChanged();
    void linesChanged();
    void activeLineIndexChanged();
    void syncOffsetChanged();

private:
    void follow();

    LyricsEngine& engine_;
    LyricsState state_;
    LyricLinesModel lines_;
    LyricWipeClock wipe_;
};

} // namespace larkspin
