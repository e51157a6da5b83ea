/*
 * Keeps in memory what the now-playing code would hand to its neighbours: a flag store, the play
 * log, the system's now-playing display and the power sources. Calls into the log and the display
 * are appended to public vectors, which a test reads directly or, for the log, through trace and
 * ofKind. Nothing is cleared between calls, so a test that wants only later entries must empty the
 * vectors or remember their size.
 */
#pragma once

#include "nowplaying/SpotifyFlagStore.h"
#include "platform/PowerStatus.h"
#include "platform/SystemNowPlaying.h"
#include "scrobbling/ScrobbleSessions.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace larkspin::test {

// The defaults flag kept in memory.
class FakeSpotifyFlagStore final : public SpotifyFlagStore {
public:
    bool flag = false;
    bool detectedOnce() const override { return flag; }
    void setDetectedOnce() override { flag = true; }
};

// The play log's requests, in the order issued.
class FakeScrobbleSessions final : public ScrobbleSessions {
public:
    // One struct serves all four kinds, and fields that a kind does not use keep neutral values.
    // The methods below fill it by position, so a field added or moved here must be matched in
    // each of them.
    struct Call {
        QString kind; // "begin", "progress", "end", "discard"
        ScrobbleTrackDescriptor track;
        qint64 atMs = 0;
        QString reason;
        std::optional<QString> onlyKey;
        double currentTime = 0;
        std::optional<double> duration;
        bool playing = false;
    };
    std::vector<Call> calls;
    std::vector<int> waits;

    // The two flags are dropped, so a test cannot see them in the record.
    void beginSession(const ScrobbleTrackDescriptor& track, qint64 startedAtMs, bool, bool) override
    {
        calls.push_back({QStringLiteral("begin"), track, startedAtMs, {}, {}, 0, {}, false});
    }
    void updateProgress(double currentTime, std::optional<double> duration, bool isPlaying, bool,
                        const std::optional<QString>& onlyKey) override
    {
        calls.push_back({QStringLiteral("progress"), {}, 0, {}, onlyKey, currentTime, duration, isPlaying});
    }
    void endSession(qint64 endedAtMs, const QString& reason, const std::optional<QString>& onlyKey) override
    {
        calls.push_back({QStringLiteral("end"), {}, endedAtMs, reason, onlyKey, 0, {}, false});
    }
    void discardSession(const std::optional<QString>& onlyKey) override
    {
        calls.push_back({QStringLiteral("discard"), {}, 0, {}, onlyKey, 0, {}, false});
    }
    bool waitForRequests(int timeoutMs) override
    {
        waits.push_back(timeoutMs);
        // Reports success at once, whatever the timeout; the wait itself is only noted.
        return true;
    }

    // "begin:Title", "progress:12.0:playing", "end:reason" and "discard", in order.
    QStringList trace() const
    {
        QStringList out;
        for (const Call& c : calls) {
            if (c.kind == QLatin1String("begin")) {
                out << QStringLiteral("begin:") + c.track.title;
            } else if (c.kind == QLatin1String("progress")) {
                // One decimal keeps the text stable for comparison: 12.04 seconds while playing
                // becomes "progress:12.0:playing".
                out << QStringLiteral("progress:%1:%2").arg(QString::number(c.currentTime, 'f', 1),
                                                           c.playing ? QStringLiteral("playing") : QStringLiteral("paused"));
            } else if (c.kind == QLatin1String("end")) {
                out << QStringLiteral("end:") + c.reason;
            } else {
                // Only "discard" gets here. As with the other kinds, onlyKey is left out of the
                // text, so a test that cares about it must look at calls.
                out << c.kind;
            }
        }
        return out;
    }
    // Returns copies in the order issued, or an empty vector when no call of that kind was made.
    std::vector<Call> ofKind(const QString& kind) const
    {
        std::vector<Call> out;
        for (const Call& c : calls) {
            if (c.kind == kind) {
                out.push_back(c);
            }
        }
        return out;
    }
};

// The system now-playing information: every write, in order.
class FakeSystemNowPlaying final : public SystemNowPlaying {
public:
    std::vector<Info> writes;
    std::vector<Modes> modes;
    void setNowPlayingInfo(const Info& info) override { writes.push_back(info); }
    void setModes(const Modes& published) override { modes.push_back(published); }
};

// The power sources: mains or battery, as the test says.
class FakePowerStatus final : public PowerStatus {
public:
    bool battery = false;
    std::optional<QVariantList> powerSources() const override
    {
        // Built anew on each call, so a change of battery shows at the next reading. The list
        // holds exactly one source and is never absent.
        QVariantMap source;
        source.insert(QLatin1String(PowerState::powerSourceStateKey),
                      QLatin1String(battery ? PowerState::batteryPowerValue : PowerState::acPowerValue));
        return QVariantList{source};
    }
};

} // namespace larkspin::test
