#pragma once

#include "nowplaying/SpotifyFlagStore.h"
#include "platform/PowerStatus.h"
#include "platform/SystemNowPlaying.h"
#include "scrobbling/ScrobbleSessions.h"

#include <QString>

#include <vector>

namespace larkspin::test {

// The defaults flag kept in memory.
class FakeSpotifyFlagStore final : public SpotifyFlagStore {
public:
    bool flag = false;
    bool detectedOnce() const override { return flag; }
    void setDetectedOnce() override { flag = true; }
};

// The play log's open session.
class FakeScrobbleSessions final : public ScrobbleSessions {
public:
    struct End {
        qint64 endedAtMs;
        QString reason;
        int timeoutMs;
    };
    bool active = false;
    std::vector<End> ends;

    bool hasActiveSession() const override { return active; }
    void endActiveSession(qint64 endedAtMs, const QString& reason, int timeoutMs) override
    {
        ends.push_back({endedAtMs, reason, timeoutMs});
        active = false;
    }
};

// The system now-playing information: every write, in order.
class FakeSystemNowPlaying final : public SystemNowPlaying {
public:
    std::vector<Info> writes;
    void setNowPlayingInfo(const Info& info) override { writes.push_back(info); }
};

// The power sources: mains or battery, as the test says.
class FakePowerStatus final : public PowerStatus {
public:
    bool battery = false;
    std::optional<QVariantList> powerSources() const override
    {
        QVariantMap source;
        source.insert(QLatin1String(PowerState::powerSourceStateKey),
                      QLatin1String(battery ? PowerState::batteryPowerValue : PowerState::acPowerValue));
        return QVariantList{source};
    }
};

} // namespace larkspin::test
