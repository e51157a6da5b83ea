// While the Music app holds every script for 5 s, the Music poll keeps its
// cadence and the main thread its pace: 20 polls, 250 ms apart, start one
// script between them and each answers at once or at its 2 s limit. A
// timer posted every 10 ms on the app's clock measures how late the main
// thread runs it, beside the same timer with no Music reads at all (the
// bare baseline, from the same run).
#include "core/async/SerialQueue.h"
#include "core/async/SystemClock.h"
#include "platform/AppleScriptRunner.h"
#include "platform/standin/StandinWorkspace.h"
#include "sources/music/MusicController.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace larkspin;
using namespace std::chrono_literals;

namespace {

constexpr auto kHold = 5s;
constexpr int kPolls = 20;
constexpr auto kPollGap = 250ms;
constexpr auto kPollLimit = 2s;
constexpr auto kTimerGap = 10ms;

// The first script answers at once, so the controller keeps a reading;
// every later one takes the full hold, as a busy Music app's would.
class HoldingRunner final : public AppleScriptRunner {
public:
    std::atomic<int> runs = 0;

protected:
    void prepare() override {}
    Outcome run(const QString&) override
    {
        if (runs++ > 0) {
            std::this_thread::sleep_for(kHold);
        }
        const QString reply = QStringLiteral("playing|||Song|||Band|||Record|||ABCDEF0123456789|||30|||200|||off");
        return {.descriptor = Descriptor{reply, reply}, .error = {}};
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

// How late each timer of a 10 ms chain ran, in ms, until `span` passed.
class TimerChain {
public:
    TimerChain(Clock& clock, std::chrono::milliseconds span) : clock_(clock), end_(steady() + span) {}

    void start(QEventLoop& loop)
    {
        loop_ = &loop;
        arm();
    }
    const std::vector<double>& lateness() const { return lateness_; }

private:
    static std::chrono::steady_clock::time_point steady() { return std::chrono::steady_clock::now(); }
    void arm()
    {
        const auto due = steady() + kTimerGap;
        handle_ = clock_.after(kTimerGap, [this, due] {
            lateness_.push_back(std::chrono::duration<double, std::milli>(steady() - due).count());
            if (steady() < end_) {
                arm();
            } else {
                loop_->quit();
            }
        });
    }

    Clock& clock_;
    std::chrono::steady_clock::time_point end_;
    QEventLoop* loop_ = nullptr;
    Clock::TimerHandle handle_;
    std::vector<double> lateness_;
};

struct Polls {
    int answered = 0;
    int withReading = 0;
    double slowestMs = 0;
};

QCoro::Task<> poll(MusicController& music, Polls& polls)
{
    const auto asked = std::chrono::steady_clock::now();
    const std::optional<MusicNowPlaying> reading = co_await music.fetchNowPlayingAsync(kPollLimit);
    ++polls.answered;
    polls.withReading += reading.has_value();
    polls.slowestMs = std::max(
        polls.slowestMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
}

void report(const char* what, const std::vector<double>& lateness)
{
    std::printf("%s: %zu timers, late by p50 %.2f ms, p99 %.2f ms, most %.2f ms\n", what, lateness.size(),
                percentile(lateness, 0.5), percentile(lateness, 0.99), percentile(lateness, 1.0));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    SystemClock clock;
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(kHold + 500ms);

    TimerChain bare(clock, span);
    {
        QEventLoop loop;
        bare.start(loop);
        loop.exec();
    }

    HoldingRunner runner;
    StandinWorkspace workspace;
    MusicController music(runner, workspace, clock);
    Polls primer;
    QCoro::waitFor(poll(music, primer));

    TimerChain held(clock, span);
    Polls polls;
    std::vector<Clock::TimerHandle> pollTimers;
    for (int i = 0; i < kPolls; ++i) {
        pollTimers.push_back(clock.after(i * kPollGap, [&] { poll(music, polls); }));
    }
    {
        QEventLoop loop;
        held.start(loop);
        loop.exec();
    }
    // Past the hold: the one held script has ended.
    MusicController::queue().waitForIdle();

    std::printf("polls: %d asked, %d answered (%d with the kept reading), slowest %.0f ms; scripts started: %d\n",
                kPolls, polls.answered, polls.withReading, polls.slowestMs, runner.runs.load() - 1);
    report("bare baseline", bare.lateness());
    report("while the app holds a script", held.lateness());
    return polls.answered == kPolls && runner.runs == 2 ? 0 : 1;
}
