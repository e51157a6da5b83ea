#pragma once

#include "sources/spotify/SpotifyAppPlatform.h"

#include <QStringList>

#include <coroutine>
#include <deque>
#include <optional>

namespace larkspin::test {

// The Spotify app as the controller sees it through its platform: scripted
// probes, process checks and readings, a record of every command, and probes
// that can be held until the test lets them answer. No Q_OBJECT: it adds no
// signals of its own, so it needs no meta-object in the support library.
class FakeSpotifyAppPlatform final : public SpotifyAppPlatform {
public:
    // What the next probes answer; the last one repeats once the queue is empty.
    std::deque<SpotifyAppProbe> probes;
    SpotifyAppProbe lastProbe;
    // Processes the kernel check calls alive.
    QList<qint64> alivePids;
    bool running = false;
    // What the next reads answer; the last answer repeats.
    std::deque<std::optional<SpotifyAppNowPlaying>> readings;
    std::optional<SpotifyAppNowPlaying> lastReading;
    std::optional<QString> volumeAnswer;
    bool canLaunch = true;
    // Whether the fake tells of changes by the platform's signals, which
    // the test emits.
    bool announces = false;

    int probeCount = 0;
    QList<bool> installChecks;
    int processChecks = 0;
    int readCount = 0;
    int launches = 0;
    QStringList commands;

    // Held probes: answered by release().
    bool holdProbes = false;

    QCoro::Task<SpotifyAppProbe> probe(bool checkInstalled) override
    {
        ++probeCount;
        installChecks << checkInstalled;
        if (!probes.empty()) {
            lastProbe = probes.front();
            probes.pop_front();
        }
        SpotifyAppProbe answer = lastProbe;
        if (!checkInstalled) {
            answer.installed.reset();
        }
        if (holdProbes) {
            co_await Held{this};
        }
        co_return answer;
    }

    // Lets the oldest held probe answer.
    void releaseOldest()
    {
        if (!held_.empty()) {
            std::coroutine_handle<> h = held_.front();
            held_.pop_front();
            h.resume();
        }
    }
    // Lets the newest held probe answer.
    void releaseNewest()
    {
        if (!held_.empty()) {
            std::coroutine_handle<> h = held_.back();
            held_.pop_back();
            h.resume();
        }
    }
    std::size_t heldCount() const { return held_.size(); }

    bool processAlive(qint64 pid) const override
    {
        ++const_cast<FakeSpotifyAppPlatform*>(this)->processChecks;
        return alivePids.contains(pid);
    }
    bool runningNow() const override { return running; }
    bool announcesChanges() const override { return announces; }

    QCoro::Task<std::optional<SpotifyAppNowPlaying>> readNowPlaying() override
    {
        ++readCount;
        if (!readings.empty()) {
            lastReading = readings.front();
            readings.pop_front();
        }
        // A copy: this QCoro moves from an lvalue handed to co_return.
        std::optional<SpotifyAppNowPlaying> answer = lastReading;
        co_return answer;
    }

    QCoro::Task<void> transport(SpotifyTransportVerb verb) override
    {
        static const char* const names[] = {"playpause", "play", "pause", "next", "previous"};
        commands << QString::fromLatin1(names[static_cast<int>(verb)]);
        co_return;
    }
    QCoro::Task<void> setPosition(double seconds) override
    {
        commands << QStringLiteral("position %1").arg(seconds);
        co_return;
    }
    QCoro::Task<void> playTrack(const QString& uri) override
    {
        commands << QStringLiteral("track ") + uri;
        co_return;
    }
    QCoro::Task<void> openPlaylist(const QString& uri) override
    {
        commands << QStringLiteral("playlist ") + uri;
        co_return;
    }
    QCoro::Task<std::optional<QString>> soundVolume() override
    {
        std::optional<QString> answer = volumeAnswer;
        co_return answer;
    }
    QCoro::Task<void> setSoundVolume(int level) override
    {
        commands << QStringLiteral("volume %1").arg(level);
        co_return;
    }
    bool launchHidden() override
    {
        ++launches;
        return canLaunch;
    }
    bool openInFront() override
    {
        commands << QStringLiteral("open");
        return canLaunch;
    }

private:
    struct Held {
        FakeSpotifyAppPlatform* self;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { self->held_.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::deque<std::coroutine_handle<>> held_;
};

} // namespace larkspin::test
