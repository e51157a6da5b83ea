#pragma once

// Qt's headers first: moc cannot read the standard library's concepts
// unless Qt has set its parser up.
#include <QObject>
#include <QString>

#include "core/async/Clock.h"
#include "platform/SongRecognizerEngine.h"
#include "search/MicrophoneCapture.h"
#include "search/RecognisedSong.h"

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

// Listens to the default input for at most 12 s, streams it to the song
// matcher and publishes the attempt as one state, with the live input level.
// A main-thread object; the capture's callbacks only post to it, carrying the
// attempt's generation, and everything is decided here.
class ShazamRecognitionService : public QObject {
    Q_OBJECT
    Q_PROPERTY(double inputLevel READ inputLevel NOTIFY inputLevelChanged)
public:
    using Log = std::function<void(const QString& message, const QString& category)>;

    struct State {
        enum class Kind { listening, matched, unavailable, idle, requestingMicrophone, noMatch, denied };
        Kind kind = Kind::idle;
        double elapsed = 0;  // listening
        RecognisedSong song; // matched
        QString reason;      // unavailable

        static State listening(double elapsed) { return {Kind::listening, elapsed, {}, {}}; }
        static State matched(RecognisedSong song) { return {Kind::matched, 0, std::move(song), {}}; }
        static State unavailable(QString reason) { return {Kind::unavailable, 0, {}, std::move(reason)}; }
        static State of(Kind kind) { return {kind, 0, {}, {}}; }
        bool operator==(const State&) const = default;
    };

    static constexpr Clock::Duration kTick = std::chrono::milliseconds(250);
    static constexpr Clock::Duration kTimeout = std::chrono::seconds(12);

    ShazamRecognitionService(SongRecognizerEngine& engine, Clock& clock, Log log = {}, QObject* parent = nullptr);
    ~ShazamRecognitionService() override;

    const State& state() const { return state_; }
    double inputLevel() const { return inputLevel_; }
    // Listening or waiting for the microphone prompt.
    bool isBusy() const;

    // Begins an attempt unless one is under way. Returns once the attempt is
    // listening, refused or not available, or waiting for the prompt; later
    // results come through stateChanged.
    void start();
    // Ends the attempt (allowed in every state) and drops its late results.
    void cancel();

    // A failure of this attempt: another may work.
    static QString notAvailableLine();
    // The system has no song matcher at all.
    static QString notOnThisSystemLine();
    // The reason shown for a matcher error.
    static QString failureLine(const SongRecognizerEngine::MatcherError& error);

signals:
    void stateChanged(const larkspin::ShazamRecognitionService::State& state);
    void inputLevelChanged();

private:
    void beginCapture(int generation);
    void handleResult(const SongRecognizerEngine::MatchEvent& event, int generation);
    void tick(int generation);
    void timeout(int generation);
    void stopCapture();
    void setState(State state);
    void setInputLevel(double level);
    QString elapsedText() const;
    void log(const QString& message) const;

    SongRecognizerEngine& engine_;
    Clock& clock_;
    Log log_;
    State state_;
    double inputLevel_ = 0;
    std::unique_ptr<MicrophoneCapture> capture_;
    Clock::TimerHandle tickTimer_;
    Clock::TimerHandle timeoutTimer_;
    std::optional<Clock::TimePoint> startedAt_;
    int generation_ = 0;
};

} // namespace larkspin

Q_DECLARE_METATYPE(larkspin::ShazamRecognitionService::State)
