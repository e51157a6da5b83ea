/*
 * Answers YouTube account calls in tests without touching a network. The sign-in and the fetches
 * hand their own script to one private coroutine, which logs the call, waits on the given clock
 * and returns the scripted answer, or a cancelled error when the wait is stopped. A successful
 * sign-in and a sign-out change the stored token flag and the address that later queries read. Set
 * the scripts before a call and read the logs after it.
 */
#pragma once

#include "core/async/Clock.h"
#include "library/YouTubeAccount.h"

#include <QStringList>

#include <chrono>

namespace larkspin::test {

// An account whose every call answers after a scripted time on the clock
// with a scripted answer, unless its token stops it first. It records the
// calls and which of them were stopped.
class FakeYouTubeAccount final : public YouTubeAccount {
public:
    template <typename T>
    struct Script {
        Clock::Duration takes{0};
        YouTubeResult<T> answer;
    };

    explicit FakeYouTubeAccount(Clock& clock)
        : clock_(clock)
    {
    }

    // The empty answer is a success. With 100 ms as the default, a call on a clock moved by hand
    // stays pending until the test advances it, which leaves time to stop it.
    Script<void> signInScript{std::chrono::milliseconds(100), {}};
    Script<QList<Track>> liked{std::chrono::milliseconds(100), QList<Track>{}};
    Script<Chart> chart{std::chrono::milliseconds(100), Chart{}};
    Script<QList<Playlist>> playlists{std::chrono::milliseconds(100), QList<Playlist>{}};
    Script<QList<Track>> tracks{std::chrono::milliseconds(100), QList<Track>{}};
    bool storedRefreshToken = false;
    std::optional<QString> accountEmail;
    std::optional<QString> signInEmail; // the account's address after a sign-in
    QStringList calls;
    QStringList stoppedCalls;
    QString lastRegion;

    QCoro::Task<YouTubeResult<void>> signIn(std::stop_token token) override
    {
        YouTubeResult<void> result = co_await run(QStringLiteral("signIn"), signInScript, token);
        // A failed or stopped sign-in leaves the token flag and the address as they were.
        if (result) {
            storedRefreshToken = true;
            accountEmail = signInEmail;
        }
        co_return result;
    }
    void signOut() override
    {
        calls << QStringLiteral("signOut");
        storedRefreshToken = false;
        accountEmail.reset();
    }
    QCoro::Task<YouTubeResult<QList<Track>>> fetchLikedVideos(std::stop_token token) override
    {
        co_return co_await run(QStringLiteral("liked"), liked, token);
    }
    QCoro::Task<YouTubeResult<Chart>> fetchChart(QString region, std::stop_token token) override
    {
        lastRegion = region;
        co_return co_await run(QStringLiteral("chart"), chart, token);
    }
    QCoro::Task<YouTubeResult<QList<Playlist>>> fetchPlaylistsWithItems(std::stop_token token) override
    {
        co_return co_await run(QStringLiteral("playlists"), playlists, token);
    }
    QCoro::Task<YouTubeResult<QList<Track>>> fetchTracks(QString playlistID, std::stop_token token) override
    {
        co_return co_await run(QStringLiteral("tracks ") + playlistID, tracks, token);
    }
    QCoro::Task<bool> hasRefreshToken() override { co_return storedRefreshToken; }
    std::optional<QString> email() const override { return accountEmail; }
    QCoro::Task<> refreshIfNeededOnLaunch() override { co_return; }

private:
    // The script is taken by value, so changing the public field while a call waits does not alter
    // that call's answer. A stopped call appears in both logs, because its name is recorded before
    // the wait.
    template <typename T>
    QCoro::Task<YouTubeResult<T>> run(QString name, Script<T> script, std::stop_token token)
    {
        calls << name;
        if (!co_await clock_.sleep(script.takes, token)) {
            stoppedCalls << name;
            co_return tl::unexpected(YouTubeError::make(YouTubeError::Kind::cancelled));
        }
        co_return script.answer;
    }

    Clock& clock_;
};

} // namespace larkspin::test
