#pragma once

#include "platform/SongRecognizerEngine.h"

namespace larkspin {

// No song matcher here: the authorisation is "unsupported", which the
// recogniser reports as not available, so nothing below it is ever asked.
class StandinSongRecognizerEngine final : public SongRecognizerEngine {
public:
    Authorization authorizationStatus() const override { return Authorization::unsupported; }
    void requestAccess(std::function<void(bool)> done) override { done(false); }
    Format inputFormat() override { return {}; }
    std::unique_ptr<Converter> makeConverter(Format, Format) override { return nullptr; }
    std::unique_ptr<Matcher> makeMatcher(std::function<void(MatchEvent)>) override { return nullptr; }
    void installTap(int, Format, std::function<void(const Buffer&)>) override {}
    void removeTap() override {}
    std::optional<StartError> startInput() override { return StartError{QStringLiteral("no song matcher on this system")}; }
    bool isInputRunning() const override { return false; }
    void stopInput() override {}
};

} // namespace larkspin
