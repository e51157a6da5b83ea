/*
 * Simulates control of the Spotify app without starting it. State queries return public fields
 * that the test sets, while most commands add a line of text to one shared list, which therefore
 * also shows their order. Both kinds of refresh pass their callback through finish, which runs it
 * at once or stores it until releaseReads. No command changes running or reading; the test moves
 * those itself.
 */
#pragma once

#include "sources/spotify/SpotifyAppControl.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace larkspin::test {

// The Spotify app controller: scripted readings and flags, a record of every
// command, and reads that finish at once or, with holdReads, when the test
// says so.
class FakeSpotifyAppControl final : public SpotifyAppControl {
public:
    bool running = false;
    bool startingUp = false;
    bool failedStart = false;
    bool installed = true;
    int opens = 0;
    std::optional<SpotifyAppNowPlaying> reading;
    bool readFailed = false;
    bool denied = false;
    bool background = false;
    bool ensureAnswer = false;
    bool holdReads = false;

    std::vector<LaunchIntent> launchIntents;
    QStringList commands;
    std::vector<std::function<void()>> heldReads;
    int staleReads = 0;
    int fullReads = 0;
    std::optional<TransportIntent> intent;
    qint64 intentAtMs = 0;

    bool isRunning() const override { return running; }
    bool isInstalled() const override { return installed; }
    bool isStartingUp() const override { return startingUp; }
    bool startupFailed() const override { return failedStart; }
    std::optional<SpotifyAppNowPlaying> nowPlaying() const override { return reading; }
    bool lastReadFailed() const override { return readFailed; }
    bool automationDenied() const override { return denied; }
    bool backgroundLaunchEnabled() const override { return background; }
    void setBackgroundLaunchEnabled(bool enabled) override { background = enabled; }

    bool ensureRunningForUserIntent(const LaunchIntent& launch) override
    {
        // The intent is recorded even when the scripted answer is false, and running stays as it
        // was.
        launchIntents.push_back(launch);
        return ensureAnswer;
    }
    // The age limit is ignored, so each call counts as a read and its callback is run or held.
    void refreshIfStale(int, std::function<void()> done) override
    {
        ++staleReads;
        finish(std::move(done));
    }
    void refresh(std::function<void()> done) override
    {
        ++fullReads;
        finish(std::move(done));
    }
    void releaseReads()
    {
        // The list is taken out and emptied before any callback runs. A callback that asks for
        // another read while holdReads is set appends to heldReads, which would upset this loop if
        // it walked that same vector; the new read waits for the next release.
        auto held = std::move(heldReads);
        heldReads.clear();
        for (auto& done : held) {
            done();
        }
    }

    void playPause() override { commands << QStringLiteral("playpause"); }
    void playTrack(const QString& uri) override { commands << QStringLiteral("playTrack:") + uri; }
    void runTransport(const QString& verb) override { commands << verb; }
    void seek(double seconds) override { commands << QStringLiteral("seek:%1").arg(seconds); }
    bool openApp() override
    {
        // Without an installed app the attempt returns false and is not counted.
        if (installed) {
            ++opens;
        }
        return installed;
    }

    std::optional<TransportIntent> pendingIntent() const override { return intent; }
    qint64 pendingIntentAtMs() const override { return intentAtMs; }
    void clearPendingIntent(const QString& reason) override
    {
        commands << QStringLiteral("clearIntent:") + reason;
        // Only the intent goes; intentAtMs keeps its last value, so a test should read the time
        // together with the intent.
        intent.reset();
    }
    // Leaves no entry in commands, unlike clearing; the stored pair is the evidence.
    void setPendingIntent(TransportIntent value, qint64 atMs) override
    {
        intent = value;
        intentAtMs = atMs;
    }
    void cancelPendingLaunchPlayback(const QString& reason) override
    {
        commands << QStringLiteral("cancelLaunch:") + reason;
    }

private:
    // The callback must hold a function, since calling an empty one throws. With holdReads off it
    // runs before refresh returns, so the caller is re-entered from inside its own call.
    void finish(std::function<void()> done)
    {
        if (holdReads) {
            heldReads.push_back(std::move(done));
        } else {
            done();
        }
    }
};

} // namespace larkspin::test
