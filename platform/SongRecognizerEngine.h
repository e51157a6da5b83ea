#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

// The microphone and the song matcher as the song recogniser uses them: the
// authorisation, the default input with a tap that delivers captured buffers
// on the audio thread, a sample-rate converter and a streaming matcher that
// answers on a thread of its own. The recogniser's own logic (what it
// converts, measures, hands over and when it stops) lives with it; this is
// only the system's part.
class SongRecognizerEngine {
public:
    enum class Authorization { notDetermined, restricted, denied, authorized, unsupported };

    struct Format {
        double sampleRate = 0;
        int channels = 0;
    };

    // A run of mono float samples (channel 0 of what was captured).
    struct Samples {
        const float* data = nullptr;
        std::size_t size = 0;
        const float* begin() const { return data; }
        const float* end() const { return data + size; }
        bool empty() const { return size == 0; }
    };
    // Captured samples at a known rate.
    struct Buffer {
        Samples samples;
        double sampleRate = 0;
    };

    class Converter {
    public:
        virtual ~Converter() = default;
        // Converts one captured buffer into `out` (capacity frames); answers
        // the frames written, or none when the conversion failed.
        virtual std::optional<std::size_t> convert(const Buffer& in, float* out, std::size_t capacity) = 0;
    };

    // What the matcher found for the audio so far.
    struct MatchedItem {
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> artworkURL;
        std::optional<QString> appleMusicID;
        std::optional<QString> isrc;
        std::optional<QString> webURL;
    };
    struct MatcherError {
        // The matcher's own error code, when the error is the matcher's.
        std::optional<int> matcherCode;
        // The error comes from loading a web address (no network).
        bool urlLoading = false;
        QString description;
    };
    struct MatchEvent {
        enum class Kind { matched, noMatchYet, failed } kind = Kind::noMatchYet;
        // For matched: every item the match carried (possibly none).
        std::vector<MatchedItem> items;
        MatcherError error;
    };

    class Matcher {
    public:
        virtual ~Matcher() = default;
        // Streams one converted buffer; results come through the callback
        // given at creation, on the matcher's thread.
        virtual void match(Samples samples, double sampleRate) = 0;
    };

    struct StartError {
        QString description;
    };

    virtual ~SongRecognizerEngine() = default;

    virtual Authorization authorizationStatus() const = 0;
    // Asks the user; `done` may run on any thread.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;

    // The default input's format on bus 0; a rate of 0 or no channels when
    // there is no input.
    virtual Format inputFormat() = 0;
    virtual std::unique_ptr<Converter> makeConverter(Format from, Format to) = 0;
    virtual std::unique_ptr<Matcher> makeMatcher(std::function<void(MatchEvent)> onEvent) = 0;

    // The tap on input bus 0: `handler` runs on the audio thread with each
    // captured buffer of about `bufferFrames` frames.
    virtual void installTap(int bufferFrames, Format format, std::function<void(const Buffer&)> handler) = 0;
    virtual void removeTap() = 0;
    // Starting fails with the system's error; stopping waits until no tap
    // handler runs any more.
    virtual std::optional<StartError> startInput() = 0;
    virtual bool isInputRunning() const = 0;
    virtual void stopInput() = 0;
};

} // namespace larkspin
