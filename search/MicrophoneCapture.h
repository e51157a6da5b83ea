#pragma once

#include "platform/SongRecognizerEngine.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace larkspin {

// One listening attempt: taps the default input, converts each buffer to
// 44.1 kHz mono, measures its level and streams it to the matcher. Never
// restarted after stop().
//
// Threads: process() runs on the audio thread and the matcher's events on the
// matcher's; both read the converter, the matcher and the callbacks under the
// lock that guards `stopped`. stop() sets `stopped` first, then halts the
// audio source (which waits for a running tap handler) before it releases
// them, so neither thread can use what has been released.
class MicrophoneCapture {
public:
    using Engine = SongRecognizerEngine;
    using LevelCallback = std::function<void(float)>;
    using ResultCallback = std::function<void(const Engine::MatchEvent&)>;

    enum class CaptureError { noMicrophone, unsupportedFormat, engineFailed };
    struct StartFailure {
        CaptureError error;
        QString detail;
    };

    static constexpr double kTargetSampleRate = 44100;
    static constexpr int kTargetChannels = 1;
    static constexpr int kTapBufferFrames = 4096;
    static constexpr std::size_t kExtraCapacityFrames = 64;

    explicit MicrophoneCapture(Engine& engine);
    ~MicrophoneCapture();
    MicrophoneCapture(const MicrophoneCapture&) = delete;
    MicrophoneCapture& operator=(const MicrophoneCapture&) = delete;

    // Set before start(); stop() clears them.
    void setCallbacks(LevelCallback onLevel, ResultCallback onResult);
    std::optional<StartFailure> start();
    // Idempotent.
    void stop();

    // 8 × RMS of the samples, capped at 1; 0 for no samples. No allocation.
    static float level(Engine::Samples samples);
    // Frames of the converted buffer for `frames` captured at `inputRate`.
    static std::size_t capacity(std::size_t frames, double inputRate);

private:
    void process(const Engine::Buffer& buffer);
    void matcherEvent(const Engine::MatchEvent& event);

    Engine& engine_;
    std::mutex lock_;
    bool stopped_ = false;
    bool started_ = false;
    bool tapInstalled_ = false;
    std::unique_ptr<Engine::Converter> converter_;
    std::unique_ptr<Engine::Matcher> matcher_;
    LevelCallback onLevel_;
    ResultCallback onResult_;
};

} // namespace larkspin
