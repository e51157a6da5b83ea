/*
 * Drives the recogniser from the main thread while a fake microphone and a fake matcher run on
 * threads of their own. The tap thread feeds buffers to the installed handler, converted samples
 * reach the matcher, and its scripted answer comes back for the main thread to apply when it
 * processes events. Time is manual: ticks and timeouts come from advance(), while waiting for
 * threads goes through settle() and waitFor(). The tests cover failed starts, the microphone
 * prompt, timeout, match, matcher errors and cancelling, and mostly check state, log lines, timers
 * and tap counts together. The last test checks the level and buffer capacity arithmetic without
 * an engine.
 */
#include "search/ShazamRecognitionService.h"

#include "tests/support/ManualClockFixture.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

namespace larkspin {
namespace {

using State = ShazamRecognitionService::State;
using Engine = SongRecognizerEngine;

// A microphone and matcher that run on threads of their own, as the system's
// do: the tap thread keeps delivering buffers until the input stops, and the
// matcher answers each buffer from its own thread with whatever the test
// scripted.
class ThreadedEngine final : public Engine {
public:
    class FakeConverter final : public Converter {
    public:
        std::optional<std::size_t> convert(const Buffer& in, float* out, std::size_t capacity) override
        {
            // No resampling happens: the input is copied and cut to the capacity. With a capacity
            // of 3827, a 4096-frame buffer yields 3827 samples, still at the same amplitude, so
            // levels stay predictable.
            const std::size_t n = std::min(in.samples.size, capacity);
            std::copy_n(in.samples.data, n, out);
            return n;
        }
    };

    class FakeMatcher final : public Matcher {
    public:
        FakeMatcher(ThreadedEngine& engine, std::function<void(MatchEvent)> onEvent)
            : engine_(engine), onEvent_(std::move(onEvent)),
              thread_([this](std::stop_token stop) {
                  while (!stop.stop_requested()) {
                      // The exchange takes the request and clears it in one step. Buffers that
                      // arrive before the next poll collapse into one event, so there can be fewer
                      // answers than match() calls.
                      if (pending_.exchange(false))
                          onEvent_(engine_.scriptedEvent());
                      std::this_thread::yield();
                  }
              })
        {
        }
        ~FakeMatcher() override
        {
            // After the join no further onEvent_ call can start, so whoever destroys the matcher
            // knows that its callback has gone quiet.
            thread_.request_stop();
            thread_.join();
        }
        void match(Samples samples, double) override
        {
            // The count is raised before the request is flagged, so a test that sees an event
            // knows its frames were already counted. It belongs to the engine and runs on across
            // matchers.
            engine_.matchedFrames += samples.size;
            pending_ = true;
        }

    private:
        ThreadedEngine& engine_;
        std::function<void(MatchEvent)> onEvent_;
        std::atomic<bool> pending_{false};
        // Declared last because the thread starts in the constructor and reads onEvent_ and
        // pending_, which must be initialised by then.
        std::jthread thread_;
    };

    Authorization authorizationStatus() const override { return authorization; }
    // The prompt stays open until a test calls pendingPrompt itself, which lets the answer come
    // after a cancel. A second request replaces the stored callback.
    void requestAccess(std::function<void(bool)> done) override { pendingPrompt = std::move(done); }
    Format inputFormat() override { return input; }
    std::unique_ptr<Converter> makeConverter(Format, Format) override
    {
        // A null converter stands for an input format that cannot be converted; the formats passed
        // in are ignored.
        return converterAvailable ? std::make_unique<FakeConverter>() : nullptr;
    }
    std::unique_ptr<Matcher> makeMatcher(std::function<void(MatchEvent)> onEvent) override
    {
        return std::make_unique<FakeMatcher>(*this, std::move(onEvent));
    }
    void installTap(int bufferFrames, Format, std::function<void(const Buffer&)> handler) override
    {
        // The tap must be installed before startInput(), because the audio thread sizes its buffer
        // from tapFrames and calls tap without checking it.
        tapFrames = bufferFrames;
        tap = std::move(handler);
        ++tapsInstalled;
    }
    void removeTap() override { ++tapsRemoved; }
    std::optional<StartError> startInput() override
    {
        // A refused start returns before the thread is created, so running stays false and no
        // buffer is delivered.
        if (startFails)
            return StartError{u"engine refused"_qs};
        running = true;
        audio = std::jthread([this](std::stop_token stop) {
            // One constant buffer is built per start and sent repeatedly, so a change to amplitude
            // or tapFrames takes effect at the next start.
            std::vector<float> samples(std::size_t(tapFrames), amplitude);
            while (!stop.stop_requested()) {
                tap(Buffer{{samples.data(), samples.size()}, input.sampleRate});
                std::this_thread::yield();
            }
        });
        return std::nullopt;
    }
    bool isInputRunning() const override { return running; }
    void stopInput() override
    {
        audio.request_stop();
        // The joinable check lets stopInput() be called when nothing was started. Joining means no
        // tap call is still running on return, so this must not be called from the tap handler,
        // which would wait for its own thread.
        if (audio.joinable())
            audio.join();
        running = false;
    }

    MatchEvent scriptedEvent()
    {
        // The matcher thread reads the script while the test replaces it, so both sides take the
        // lock and the event is handed out as a copy.
        std::lock_guard guard(scriptLock);
        return script;
    }
    void setScript(MatchEvent event)
    {
        std::lock_guard guard(scriptLock);
        script = std::move(event);
    }

    Authorization authorization = Authorization::authorized;
    Format input{48000, 2};
    bool converterAvailable = true;
    bool startFails = false;
    float amplitude = 0.0625f;
    std::function<void(bool)> pendingPrompt;
    std::function<void(const Buffer&)> tap;
    int tapFrames = 0;
    int tapsInstalled = 0;
    int tapsRemoved = 0;
    bool running = false;
    // Atomic because the test polls it while buffers are still being matched. Nothing here resets
    // it, so a threshold counts frames from all attempts in the same test.
    std::atomic<std::size_t> matchedFrames{0};
    std::mutex scriptLock;
    MatchEvent script;
    // Declared last so that it is destroyed first: the jthread stops and joins before the tap,
    // format and amplitude it reads go away.
    std::jthread audio;
};

// Builds a match with one item. An empty artist is left unset rather than stored as an empty
// string, and no artwork or ISRC is filled in.
Engine::MatchEvent matchOf(QString title, QString artist = {})
{
    Engine::MatchedItem item;
    item.title = std::move(title);
    if (!artist.isEmpty())
        item.artist = std::move(artist);
    item.appleMusicID = u"1234"_qs;
    Engine::MatchEvent event;
    event.kind = Engine::MatchEvent::Kind::matched;
    event.items = {item};
    return event;
}

class ShazamRecognitionServiceTest : public test::ManualClockTest {
protected:
    ShazamRecognitionServiceTest()
        : recogniser(engine, clock, [this](const QString& message, const QString& category) {
              // The category is checked on each log line, so the tests can compare the message
              // text alone.
              EXPECT_EQ(category, u"recognise"_qs);
              logs << message;
          })
    {
    }
    // Lets the threads post and the main thread apply what they posted.
    void settle()
    {
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents();
            std::this_thread::yield();
        }
        // Picks up what the threads posted during the last yield of the loop.
        QCoreApplication::processEvents();
    }
    bool waitFor(const std::function<bool()>& done)
    {
        // Bounded by rounds rather than by time, so a condition that never comes true ends in
        // false instead of a hang. The manual clock is not advanced here, so waiting does not add
        // to the elapsed time.
        for (int i = 0; i < 20000 && !done(); ++i)
            settle();
        return done();
    }

    // The engine and the log list come before the recogniser, which uses both, so they are built
    // first and outlive it.
    ThreadedEngine engine;
    QStringList logs;
    ShazamRecognitionService recogniser;
};

TEST_F(ShazamRecognitionServiceTest, theStandInAnswersNotAvailableAndCapturesNothing)
{
    engine.authorization = Engine::Authorization::unsupported;
    recogniser.start();
    EXPECT_EQ(recogniser.state(), State::unavailable(u"Song recognition is not available on this system."_qs));
    // An unsupported system must be turned away before capture is set up, with just the start line
    // logged.
    EXPECT_EQ(engine.tapsInstalled, 0);
    EXPECT_EQ(logs, QStringList{u"recognise start"_qs});
}

TEST_F(ShazamRecognitionServiceTest, startFailuresEndInTheirRestingStates)
{
    struct Case {
        const char* name;
        std::function<void(ThreadedEngine&)> setUp;
        State state;
        QString log;
    };
    const Case cases[] = {
        {"denied", [](ThreadedEngine& e) { e.authorization = Engine::Authorization::denied; },
         State::of(State::Kind::denied), u"recognise microphone status=denied"_qs},
        {"restricted", [](ThreadedEngine& e) { e.authorization = Engine::Authorization::restricted; },
         State::of(State::Kind::denied), u"recognise microphone status=denied"_qs},
        {"no input", [](ThreadedEngine& e) { e.input = {0, 1}; }, State::unavailable(u"No microphone found."_qs),
         u"recognise capture failed detail=no audio input"_qs},
        {"no channels", [](ThreadedEngine& e) { e.input = {48000, 0}; },
         State::unavailable(u"No microphone found."_qs), u"recognise capture failed detail=no audio input"_qs},
        {"no converter", [](ThreadedEngine& e) { e.converterAvailable = false; },
         State::unavailable(u"Song recognition is not available right now."_qs),
         u"recognise capture failed detail=the input format cannot be converted"_qs},
        {"engine refuses", [](ThreadedEngine& e) { e.startFails = true; },
         State::unavailable(u"Song recognition is not available right now."_qs),
         u"recognise capture failed detail=engine refused"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One engine and one recogniser serve all cases, so each knob is put back before the case
        // changes its own. This also shows that start() works again from a denied or unavailable
        // state.
        engine.authorization = Engine::Authorization::authorized;
        engine.input = {48000, 2};
        engine.converterAvailable = true;
        engine.startFails = false;
        c.setUp(engine);
        logs.clear();
        recogniser.start();
        EXPECT_EQ(recogniser.state(), c.state);
        // Index 1 is the line after "recognise start". value() gives an empty string if that line
        // is absent, so the check fails without reading out of range.
        EXPECT_EQ(logs.value(1), c.log);
        EXPECT_EQ(recogniser.inputLevel(), 0);
        // The counters run on across cases, so they are compared with each other, not with fixed
        // numbers. Only a balance of installs and removals matters, whether or not a case got as
        // far as the tap.
        EXPECT_EQ(engine.tapsInstalled, engine.tapsRemoved) << "a half-started capture keeps no tap";
        EXPECT_FALSE(engine.running);
        EXPECT_EQ(clock.pendingTimers(), 0u);
    }
}

TEST_F(ShazamRecognitionServiceTest, aPromptAnsweredAfterCancelChangesNothing)
{
    engine.authorization = Engine::Authorization::notDetermined;
    recogniser.start();
    EXPECT_EQ(recogniser.state().kind, State::Kind::requestingMicrophone);
    recogniser.start(); // busy: nothing
    EXPECT_EQ(logs, QStringList{u"recognise start"_qs});
    recogniser.cancel();
    EXPECT_EQ(recogniser.state().kind, State::Kind::idle);
    // The answer from the cancelled attempt is a grant, the one that would open the microphone if
    // it were still honoured.
    engine.pendingPrompt(true);
    settle();
    EXPECT_EQ(recogniser.state().kind, State::Kind::idle);
    EXPECT_EQ(logs, QStringList{u"recognise start"_qs});
    EXPECT_EQ(engine.tapsInstalled, 0);

    // The new attempt stores a new callback, so a refusal now counts and leads to denied.
    recogniser.start();
    engine.pendingPrompt(false);
    settle();
    EXPECT_EQ(recogniser.state().kind, State::Kind::denied);
    EXPECT_EQ(logs.last(), u"recognise microphone prompt granted=false"_qs);
}

TEST_F(ShazamRecognitionServiceTest, listeningTicksPublishesLevelsAndTimesOut)
{
    recogniser.start();
    EXPECT_EQ(recogniser.state(), State::listening(0));
    // The logged format is 44100/1 although the input is 48000/2: it is the format the audio is
    // converted to, not the one it is captured in.
    EXPECT_EQ(logs.last(), u"recognise listening format=44100/1 timeout=12s"_qs);
    EXPECT_EQ(engine.tapFrames, 4096);
    ASSERT_TRUE(waitFor([&] { return recogniser.inputLevel() > 0; }));
    // The constant amplitude 0.0625 is published as level 0.5, the same pair that the level test
    // below checks directly.
    EXPECT_FLOAT_EQ(recogniser.inputLevel(), 0.5f);

    advance(std::chrono::milliseconds(250));
    // The listening state carries elapsed seconds, not a fraction of the timeout: 250 ms gives
    // 0.25 and 500 ms gives 0.5. Both are exact in binary, so plain equality works.
    EXPECT_EQ(recogniser.state(), State::listening(0.25));
    advance(std::chrono::milliseconds(250));
    EXPECT_EQ(recogniser.state(), State::listening(0.5));
    // Two ticks have passed already; 46 more make 48 × 250 ms = 12 s, which is the timeout.
    for (int i = 0; i < 46; ++i)
        advance(std::chrono::milliseconds(250));
    EXPECT_EQ(recogniser.state().kind, State::Kind::noMatch);
    EXPECT_EQ(logs.last(), u"recognise timeout elapsed=12.0"_qs);
    EXPECT_EQ(recogniser.inputLevel(), 0);
    EXPECT_FALSE(engine.running);
    EXPECT_EQ(engine.tapsRemoved, 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // A match the matcher had in flight lands after the timeout: ignored.
    engine.setScript(matchOf(u"Late"_qs));
    settle();
    EXPECT_EQ(recogniser.state().kind, State::Kind::noMatch);
}

TEST_F(ShazamRecognitionServiceTest, aMatchEndsListeningAndEmptyMatchesKeepItGoing)
{
    Engine::MatchEvent empty;
    empty.kind = Engine::MatchEvent::Kind::matched;
    // A matched event without items counts as no answer, so listening has to go on.
    engine.setScript(empty);
    recogniser.start();
    // A buffer holds at most 4096 frames, so passing 10000 takes at least three buffers and gives
    // the empty answer several chances to do harm.
    ASSERT_TRUE(waitFor([&] { return engine.matchedFrames > 10000; }));
    settle();
    EXPECT_EQ(recogniser.state().kind, State::Kind::listening);

    advance(std::chrono::seconds(2));
    // The real match is scripted after the clock has moved, which is why the log reports
    // elapsed=2.0.
    engine.setScript(matchOf(u"Song"_qs));
    ASSERT_TRUE(waitFor([&] { return recogniser.state().kind == State::Kind::matched; }));
    EXPECT_EQ(recogniser.state().song.title, u"Song"_qs);
    EXPECT_EQ(recogniser.state().song.artist, u""_qs);
    EXPECT_EQ(recogniser.state().song.appleMusicID, u"1234"_qs);
    EXPECT_EQ(logs.last(), u"recognise matched elapsed=2.0 hasArt=false hasAppleMusicID=true hasISRC=false"_qs);
    EXPECT_FALSE(engine.running);
    EXPECT_EQ(recogniser.inputLevel(), 0);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ShazamRecognitionServiceTest, matcherErrorsFollowTheFailureTextRule)
{
    struct Case {
        Engine::MatcherError error;
        QString reason;
        QString code;
    };
    const QString offline = u"Shazam could not be reached. Check your connection."_qs;
    const QString generic = u"Song recognition is not available right now."_qs;
    // Code 202 and an error without a code but with the flag set give the connection text; 201 and
    // an unflagged error without a code give the general one. A missing code is logged as "-".
    const Case cases[] = {
        {{202, false, u"network"_qs}, offline, u"202"_qs},
        {{201, false, u"other"_qs}, generic, u"201"_qs},
        {{std::nullopt, true, u"offline"_qs}, offline, u"-"_qs},
        {{std::nullopt, false, u"odd"_qs}, generic, u"-"_qs},
    };
    for (const Case& c : cases) {
        Engine::MatchEvent failed;
        failed.kind = Engine::MatchEvent::Kind::failed;
        failed.error = c.error;
        // The script is quietened before start() because the error of the case before would
        // otherwise reach the new attempt before its own error is set.
        engine.setScript(Engine::MatchEvent{});
        recogniser.start();
        engine.setScript(failed);
        ASSERT_TRUE(waitFor([&] { return recogniser.state().kind == State::Kind::unavailable; }));
        EXPECT_EQ(recogniser.state().reason, c.reason);
        // Only the beginning is compared, so the line may carry more after the description.
        EXPECT_TRUE(logs.last().startsWith(u"recognise failed code="_qs + c.code + u" detail="_qs + c.error.description))
            << logs.last().toStdString();
    }
}

TEST_F(ShazamRecognitionServiceTest, cancelWhileBuffersAndResultsArriveDropsEverythingLate)
{
    for (int round = 0; round < 20; ++round) {
        engine.setScript(Engine::MatchEvent{});
        recogniser.start();
        ASSERT_EQ(recogniser.state().kind, State::Kind::listening);
        // The frame count is kept between rounds, so the first round waits for audio, while later
        // ones go on at once and cancel very early in the attempt.
        waitFor([&] { return engine.matchedFrames > 0; });
        // Events are not processed between this line and the cancel, so a match posted in between
        // is still queued and reaches the recogniser afterwards, in settle().
        engine.setScript(matchOf(u"Too late"_qs));
        recogniser.cancel();
        EXPECT_EQ(recogniser.state().kind, State::Kind::idle);
        EXPECT_TRUE(logs.last().startsWith(u"recognise cancelled elapsed="_qs));
        settle();
        EXPECT_EQ(recogniser.state().kind, State::Kind::idle);
        EXPECT_EQ(recogniser.inputLevel(), 0);
        EXPECT_FALSE(engine.running);
    }
    // A new start drops the results of the attempt before it as well.
    engine.setScript(Engine::MatchEvent{});
    recogniser.start();
    EXPECT_EQ(recogniser.state().kind, State::Kind::listening);
    const auto before = logs.size();
    recogniser.cancel();
    recogniser.cancel(); // idle: no log line, still idle
    EXPECT_EQ(logs.size(), before + 1);
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST(MicrophoneCapture, levelAndCapacityRules)
{
    const std::vector<float> silence(4096, 0.0f);
    const std::vector<float> half(4096, 0.0625f);
    const std::vector<float> loud(4096, 0.5f);
    auto of = [](const std::vector<float>& v) { return Engine::Samples{v.data(), v.size()}; };
    EXPECT_EQ(MicrophoneCapture::level({}), 0.0f);
    EXPECT_EQ(MicrophoneCapture::level(of(silence)), 0.0f);
    EXPECT_FLOAT_EQ(MicrophoneCapture::level(of(half)), 0.5f);
    EXPECT_EQ(MicrophoneCapture::level(of(loud)), 1.0f);
    // 4096 frames at 48000 Hz become 3763.2 at 44100 Hz; with 64 spare frames and the fraction
    // dropped that is 3827. At 44100 Hz it is 4096 + 64 = 4160, and a rate of zero leaves just the
    // 64.
    EXPECT_EQ(MicrophoneCapture::capacity(4096, 48000), 3827u);
    EXPECT_EQ(MicrophoneCapture::capacity(4096, 44100), 4160u);
    EXPECT_EQ(MicrophoneCapture::capacity(4096, 0), 64u);
}

} // namespace
} // namespace larkspin
