/*
 * Feeds microphone input to a song matcher and reports loudness and match results through two
 * callbacks. start() builds a converter and a matcher, then taps the input; each tapped buffer is
 * converted to the target format, measured for the level callback and passed to the matcher, whose
 * events go to the result callback. lock_ guards the state shared by the caller, the tap handler
 * and the matcher's events. stop() is final: stopped_ is not cleared again, so a later start()
 * would deliver nothing.
 */
#include "search/MicrophoneCapture.h"

#include <cmath>
#include <vector>

namespace larkspin {

MicrophoneCapture::MicrophoneCapture(Engine& engine) : engine_(engine) {}

MicrophoneCapture::~MicrophoneCapture() { stop(); }

void MicrophoneCapture::setCallbacks(LevelCallback onLevel, ResultCallback onResult)
{
    const std::lock_guard guard(lock_);
    onLevel_ = std::move(onLevel);
    onResult_ = std::move(onResult);
}

std::optional<MicrophoneCapture::StartFailure> MicrophoneCapture::start()
{
    const Engine::Format input = engine_.inputFormat();
    if (!(input.sampleRate > 0) || input.channels <= 0)
        return StartFailure{CaptureError::noMicrophone, QStringLiteral("no audio input")};
    const Engine::Format target{kTargetSampleRate, kTargetChannels};
    auto converter = engine_.makeConverter(input, target);
    if (!converter)
        return StartFailure{CaptureError::unsupportedFormat, QStringLiteral("the input format cannot be converted")};
    auto matcher = engine_.makeMatcher([this](Engine::MatchEvent event) { matcherEvent(event); });
    if (!matcher)
        return StartFailure{CaptureError::unsupportedFormat, QStringLiteral("no song matcher")};
    {
        const std::lock_guard guard(lock_);
        // Set before the tap goes in, because process() drops buffers while either pointer is
        // null.
        converter_ = std::move(converter);
        matcher_ = std::move(matcher);
        started_ = true;
    }
    engine_.installTap(kTapBufferFrames, input, [this](const Engine::Buffer& buffer) { process(buffer); });
    tapInstalled_ = true;
    // On failure the tap stays installed until stop() or the destructor removes it.
    if (auto failure = engine_.startInput())
        return StartFailure{CaptureError::engineFailed, failure->description};
    return std::nullopt;
}

void MicrophoneCapture::stop()
{
    {
        const std::lock_guard guard(lock_);
        // Makes a repeated call harmless, such as the destructor's after an explicit stop().
        if (stopped_)
            return;
        stopped_ = true;
    }
    if (tapInstalled_) {
        engine_.removeTap();
        tapInstalled_ = false;
    }
    if (started_ && engine_.isInputRunning())
        engine_.stopInput();
    // The source is halted: no tap handler runs any more. The matcher's
    // thread may still deliver an event; it finds `stopped` and the callbacks
    // gone, and the matcher's destructor waits for it.
    std::unique_ptr<Engine::Converter> converter;
    std::unique_ptr<Engine::Matcher> matcher;
    LevelCallback onLevel;
    ResultCallback onResult;
    {
        // Only the moves happen under the lock. The matcher is destroyed at the end of the
        // function, after release: its destructor waits for a running matcherEvent(), which itself
        // needs lock_, so destroying it here could deadlock.
        const std::lock_guard guard(lock_);
        converter = std::move(converter_);
        matcher = std::move(matcher_);
        onLevel = std::move(onLevel_);
        onResult = std::move(onResult_);
    }
}

std::size_t MicrophoneCapture::capacity(std::size_t frames, double inputRate)
{
    if (!(inputRate > 0))
        return kExtraCapacityFrames;
    // Scales the frame count by the rate ratio: 4096 frames at twice the target rate need 2048,
    // plus the fixed extra for rounding down.
    return std::size_t(double(frames) * (kTargetSampleRate / inputRate)) + kExtraCapacityFrames;
}

float MicrophoneCapture::level(Engine::Samples samples)
{
    if (samples.empty())
        return 0.0f;
    float sum = 0.0f;
    for (float x : samples)
        sum += x * x;
    const float rms = std::sqrt(sum / float(samples.size));
    // An RMS of 0.05 gives 0.4; from 0.125 upward the result is capped at 1.
    const float value = 8.0f * rms;
    // True only for NaN, which is reported as silence.
    if (!(value == value))
        return 0.0f;
    return std::min(value, 1.0f);
}

void MicrophoneCapture::process(const Engine::Buffer& buffer)
{
    Engine::Converter* converter = nullptr;
    Engine::Matcher* matcher = nullptr;
    LevelCallback onLevel;
    {
        const std::lock_guard guard(lock_);
        if (stopped_ || !converter_ || !matcher_)
            return;
        converter = converter_.get();
        matcher = matcher_.get();
        // Copied so that it runs without lock_ held.
        onLevel = onLevel_;
    }
    // Valid until stop() has halted the source, which waits for this handler.
    std::vector<float> out(capacity(buffer.samples.size, buffer.sampleRate));
    const auto frames = converter->convert(buffer, out.data(), out.size());
    // A failed or empty conversion skips both the level and the matcher.
    if (!frames || *frames == 0)
        return;
    const Engine::Samples converted{out.data(), std::min(*frames, out.size())};
    if (onLevel)
        onLevel(level(converted));
    matcher->match(converted, kTargetSampleRate);
}

void MicrophoneCapture::matcherEvent(const Engine::MatchEvent& event)
{
    ResultCallback onResult;
    {
        const std::lock_guard guard(lock_);
        if (stopped_)
            return;
        onResult = onResult_;
    }
    if (onResult)
        onResult(event);
}

} // namespace larkspin
