#pragma once

#include "tests/nowplaying/FakeCoordinatorFixture.h"
#include "tests/support/MusicReadings.h"

#include "core/Normalizer.h"
#include "nowplaying/MusicCache.h"
#include "sources/music/MusicScripts.h"

#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

namespace larkspin::music_driver_test {

using namespace std::chrono_literals;
using test::musicReading;

inline const QString P = QStringLiteral("00000000000000aa");
inline const QString Q = QStringLiteral("00000000000000bb");

// The coordinator with the Music app selected, driven by the fake Music app.
class MusicDriverTest : public test::CoordinatorFixture {
protected:
    // A script takes its time, as the app's do.
    MusicDriverTest()
    {
        music.clock = &manual;
        music.readTime = 40ms;
    }

    const PlayerState& shown() const { return service->displayState(); }

    // Starts on the Music app while it reports `reading`, and lets the first
    // reading land.
    void startPlaying(const MusicNowPlaying& reading)
    {
        music.current = reading;
        start(PlaybackSource::music);
        step(200ms);
    }

    // Time in small steps, so that every wake-up runs near its moment.
    void step(Clock::Duration total)
    {
        for (Clock::Duration done{0}; done < total; done += 10ms) {
            advance(10ms);
        }
    }

    // Steps until `done` holds, for at most `limit`.
    bool runUntil(const std::function<bool()>& done, Clock::Duration limit = 5s)
    {
        for (Clock::Duration waited{0}; waited < limit; waited += 10ms) {
            if (done()) {
                return true;
            }
            advance(10ms);
        }
        return done();
    }

    bool loggedMusic(const QString& message) const { return logged(message, QStringLiteral("music")); }
    bool loggedStart(const QString& prefix) const
    {
        for (const Line& line : lines) {
            if (line.message.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }
    int count(const QString& script) const { return static_cast<int>(music.scripts.count(script)); }
    // How often the app was asked `call` (its first word).
    int asked(const QString& call) const
    {
        return static_cast<int>(std::count_if(music.calls.begin(), music.calls.end(), [&](const QString& c) {
            return c == call || c.startsWith(call + u' ');
        }));
    }
    // The arguments of every `call` made, in order.
    QStringList argumentsOf(const QString& call) const
    {
        QStringList out;
        for (const QString& c : music.calls) {
            if (c.startsWith(call + u' ')) {
                out << c.mid(call.size() + 1);
            }
        }
        return out;
    }
};

} // namespace larkspin::music_driver_test
