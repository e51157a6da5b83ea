/*
 * Runs MprisNowPlaying on a session bus and looks at it from outside, through the playerctl tool,
 * raw D-Bus calls and the signals another client hears. Tests publish with setNowPlayingInfo and
 * setModes and compare what readers get; in the other direction, a reader's call comes back as a
 * Qt signal of the player, recorded in a local list. The player answers from this same process, so
 * the event loop has to run while a reader waits: calls are asynchronous and followed by
 * spinUntil. Playing time comes from a ManualClock and moves when a test advances it. A last test
 * covers a player without a bus.
 */
#include "platform/linux/MprisNowPlaying.h"

#include "core/async/ManualClock.h"
#include "tests/support/SessionBusSuite.h"

#include <QDBusAbstractInterface>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace larkspin {
namespace {

using test::runTool;
using test::spinUntil;

// A reader of the player's signals on one of its interfaces, as another
// client on the bus hears them: each Qt signal is tied to the D-Bus signal of
// the same name on that interface (PropertiesChanged on the properties
// interface, Seeked on the player's).
class SignalReader : public QDBusAbstractInterface {
    Q_OBJECT
public:
    // QDBusAbstractInterface subscribes to a D-Bus signal when something connects to the Qt signal
    // of that name. A test must therefore connect before it publishes, or the first announcement
    // is missed. There is no parent, so the enclosing scope owns the reader.
    SignalReader(const QString& service, const char* interface, const QDBusConnection& bus)
        : QDBusAbstractInterface(service, QString::fromLatin1(MprisNowPlaying::objectPath),
                                 interface, bus, nullptr)
    {
    }

signals:
    // The parameter types are part of the match: Qt derives the D-Bus signature from them, here a
    // string, a map of variants and a list of strings. With another type the signal would not be
    // delivered.
    void PropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void Seeked(qlonglong position);
};

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// Gives each test a new player on a connection of its own, on the bus that the suite provides as
// bus_. Readers inside a test open further connections under other names, so they count as
// separate clients.
class MprisNowPlayingIntegrationTest : public test::SessionBusSuite {
protected:
    void SetUp() override
    {
        // Without a bus there is no address to read, so the set-up stops before it uses the
        // pointer.
        ASSERT_NE(bus_, nullptr);
        connection_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-test-service")));
        ASSERT_TRUE(connection_->isConnected());
        // The player gets the manual clock, so a published position grows by exactly what a test
        // advances and does not depend on how long a tool takes to run.
        player_ = std::make_unique<MprisNowPlaying>(clock_, *connection_, [this](const QString& m) { logs_ << m; });
        ASSERT_TRUE(player_->isPublished());
    }

    void TearDown() override
    {
        // The player goes first, as it was built on the connection and its log callback writes to
        // logs_, which as the later member would be destroyed before it. Dropping the connection
        // object does not close the connection, since Qt keeps it under its name. Without the
        // disconnect the next test's connectToBus would get the old one back.
        player_.reset();
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-service"));
    }

    // Runs the tool in the environment of the test bus, so that it finds the player published here
    // and not those of the desktop the tests run on.
    test::ToolRun playerctl(const QStringList& arguments)
    {
        return runTool(QStringLiteral("playerctl"), arguments, bus_->environment());
    }

    // The entry most tests start from: playing at normal speed, 30 s into 180 s. The space in the
    // artwork path lets a reader's view show whether the path was encoded.
    static SystemNowPlaying::Info song()
    {
        SystemNowPlaying::Info info;
        info.title = QStringLiteral("Blue Hour");
        info.artist = QStringLiteral("Ada Vale");
        info.album = QStringLiteral("Night Songs");
        info.elapsed = 30;
        info.duration = 180;
        info.rate = 1;
        info.artworkReference = QStringLiteral("/tmp/art/cover one.png");
        return info;
    }

    ManualClock clock_;
    std::unique_ptr<QDBusConnection> connection_;
    std::unique_ptr<MprisNowPlaying> player_;
    QStringList logs_;
};

TEST_F(MprisNowPlayingIntegrationTest, ReaderListsThePlayerAndReadsWhatWasPublished)
{
    player_->setNowPlayingInfo(song());
    // Nothing is published again after this, so the 5 s can reach a reader only if the position is
    // worked out at the moment of the question.
    clock_.advance(std::chrono::milliseconds(5000));

    const auto list = playerctl({QStringLiteral("-l")});
    ASSERT_TRUE(list.finished) << list.err.toStdString();
    // playerctl prints one player per line, without the org.mpris.MediaPlayer2. prefix of the bus
    // name.
    EXPECT_TRUE(list.out.split('\n').contains(QStringLiteral("larkspin"))) << list.out.toStdString();

    const auto title = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("metadata"),
                                  QStringLiteral("title")});
    EXPECT_EQ(title.out, QStringLiteral("Blue Hour")) << title.err.toStdString();

    const auto fields = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("metadata"),
                                   QStringLiteral("--format"),
                                   QStringLiteral("{{artist}}|{{album}}|{{mpris:length}}|{{mpris:artUrl}}|{{status}}")});
    // A single formatted call checks five values at once. The length is 180 s in microseconds, and
    // the local artwork path arrives as a file URL with its space written as %20.
    EXPECT_EQ(fields.out, QStringLiteral("Ada Vale|Night Songs|180000000|file:///tmp/art/cover%20one.png|Playing"))
        << fields.err.toStdString();

    // 30 s published, 5 s played since.
    const auto position = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("position")});
    EXPECT_NEAR(position.out.toDouble(), 35.0, 0.001) << position.out.toStdString();

    const auto identity = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("metadata"),
                                     QStringLiteral("--format"), QStringLiteral("{{playerName}}")});
    EXPECT_EQ(identity.out, QStringLiteral("larkspin"));
}

TEST_F(MprisNowPlayingIntegrationTest, AtAnotherSpeedThePositionMovesAtTheRateItReads)
{
    auto info = song();
    // The two fields agree while the song plays, but they have different jobs: rate drives the
    // position and falls to 0 on pause, while speed is what the Rate property goes on showing.
    info.speed = info.rate = 1.5;
    player_->setNowPlayingInfo(info);
    clock_.advance(std::chrono::milliseconds(2000));

    // 30 s published, 2 s played since at 1.5x.
    const auto position = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("position")});
    EXPECT_NEAR(position.out.toDouble(), 33.0, 0.001) << position.out.toStdString();

    QDBusConnection reader = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-rate-reader"));
    // Asks for one player property through the standard Properties interface. The reply carries
    // the value inside a D-Bus variant, so it is unwrapped twice before it becomes a number. A
    // reply without arguments reads as -1.0.
    const auto read = [&](const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(player_->busName(),
                                                          QString::fromLatin1(MprisNowPlaying::objectPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.mpris.MediaPlayer2.Player") << QString::fromLatin1(name);
        QDBusPendingCall call = reader.asyncCall(get);
        // A blocking call would stop the thread that has to answer it, so the event loop is run
        // until the reply is in.
        spinUntil([&] { return call.isFinished(); }, 5000);
        const QList<QVariant> answer = call.reply().arguments();
        return answer.isEmpty() ? -1.0 : answer.first().value<QDBusVariant>().variant().toDouble();
    };
    EXPECT_DOUBLE_EQ(read("Rate"), 1.5);
    // The announced range has to include normal speed as well as the current one, here 1.0 and
    // 1.5.
    EXPECT_LE(read("MinimumRate"), 1.0);
    EXPECT_GE(read("MaximumRate"), 1.5);

    // Paused, the speed stays what it plays at.
    info.rate = 0;
    player_->setNowPlayingInfo(info);
    EXPECT_DOUBLE_EQ(read("Rate"), 1.5);
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-rate-reader"));
}

TEST_F(MprisNowPlayingIntegrationTest, TransportButtonsArriveAsCommands)
{
    player_->setNowPlayingInfo(song());
    std::vector<SystemNowPlaying::Command> received;
    QObject::connect(player_.get(), &SystemNowPlaying::commandReceived,
                     [&](SystemNowPlaying::Command c) { received.push_back(c); });

    using C = SystemNowPlaying::Command;
    // Stop is expected as the pause command, the same one the pause button gives. The other verbs
    // map to the command of their own name.
    const struct {
        const char* verb;
        C command;
    } cases[] = {
        {"play-pause", C::togglePlayPause}, {"play", C::play},         {"pause", C::pause},
        {"next", C::next},                  {"previous", C::previous}, {"stop", C::pause},
    };
    for (const auto& c : cases) {
        // Emptied before each verb, so that the wait below cannot be satisfied by the command of
        // the verb before.
        received.clear();
        const auto run = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QString::fromLatin1(c.verb)});
        ASSERT_TRUE(run.finished) << c.verb;
        // The tool's end does not prove that the signal has been recorded here, so the test waits
        // for it separately.
        ASSERT_TRUE(spinUntil([&] { return !received.empty(); }, 5000)) << c.verb << " " << run.err.toStdString();
        // Comparing the whole list rather than its first element also catches a command that was
        // sent twice.
        EXPECT_EQ(received, std::vector<C>{c.command}) << c.verb;
    }
}

TEST_F(MprisNowPlayingIntegrationTest, PositionRequestsBecomeSeeksWithinTheTrack)
{
    player_->setNowPlayingInfo(song()); // at 30 s of 180 s
    std::vector<double> seeks;
    std::vector<SystemNowPlaying::Command> commands;
    QObject::connect(player_.get(), &SystemNowPlaying::seekRequested, [&](double s) { seeks.push_back(s); });
    QObject::connect(player_.get(), &SystemNowPlaying::commandReceived,
                     [&](SystemNowPlaying::Command c) { commands.push_back(c); });

    // Each row counts from 30 s, since the clock stands still and a request does not move the
    // published position; the source would have to publish the new one. So 10+ gives 40, 45- gives
    // -15 and is raised to 0, and 200+ gives 230, past the 180 s end. A relative step past the end
    // means the next track, whereas an absolute position past the end is dropped.
    const struct {
        const char* argument;
        std::vector<double> seeks;
        bool next;
    } cases[] = {
        {"95", {95.0}, false},   // absolute: SetPosition for the current track
        {"10+", {40.0}, false},  // relative: Seek
        {"45-", {0.0}, false},   // before the start: the start
        {"200+", {}, true},      // past the end: the next track
        {"500", {}, false},      // beyond the length: ignored
    };
    for (const auto& c : cases) {
        seeks.clear();
        commands.clear();
        const auto run = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("position"),
                                    QString::fromLatin1(c.argument)});
        ASSERT_TRUE(run.finished) << c.argument;
        // A ping round trip after the call makes sure it was handled before we look.
        playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("status")});
        QCoreApplication::processEvents();
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(seeks.size(), c.seeks.size()) << c.argument;
        for (size_t i = 0; i < seeks.size(); ++i) {
            EXPECT_NEAR(seeks[i], c.seeks[i], 0.001) << c.argument;
        }
        // The count is checked for the other rows too, so a seek that also skipped to the next
        // track would fail.
        EXPECT_EQ(commands.size(), c.next ? 1u : 0u) << c.argument;
    }
}

TEST_F(MprisNowPlayingIntegrationTest, HostileSeekOffsetsSaturateAtTheStartOrTheNextTrack)
{
    std::vector<double> seeks;
    std::vector<SystemNowPlaying::Command> commands;
    QObject::connect(player_.get(), &SystemNowPlaying::seekRequested, [&](double s) { seeks.push_back(s); });
    QObject::connect(player_.get(), &SystemNowPlaying::commandReceived,
                     [&](SystemNowPlaying::Command c) { commands.push_back(c); });
    // Adding the largest offset to the current 30,000,000 microseconds does not fit in 64 bits, so
    // these rows fail if the player adds first and compares afterwards.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // At 30 s of 180 s, 150,000,000 microseconds are left. That offset lands on the end and is
    // still a seek to 180 s; one microsecond more means the next track. Backwards, -30,000,001
    // would land one microsecond before the start and becomes 0. The largest offset less the
    // position adds up to exactly the largest value, with no overflow. With an unknown length
    // there is no end to pass, so the sum stops at the largest value instead of asking for the
    // next track.
    const struct {
        const char* name;
        double duration; // 0: a stream of unknown length
        qint64 offset;
        std::optional<double> seek; // none: the next track
    } cases[] = {
        {"largest offset", 180, max, std::nullopt},
        {"largest offset less the position", 180, max - 30'000'000, std::nullopt},
        {"just past the end", 180, 150'000'001, std::nullopt},
        {"exactly the end", 180, 150'000'000, 180.0},
        {"smallest offset", 180, min, 0.0},
        {"smallest offset plus one", 180, min + 1, 0.0},
        {"just before the start", 180, -30'000'001, 0.0},
        {"largest offset, unknown length", 0, max, double(max) / 1'000'000.0},
        {"smallest offset, unknown length", 0, min, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemNowPlaying::Info info = song(); // at 30 s
        info.duration = c.duration;
        // Paused, so that the position is 30 s whatever the clock says.
        info.rate = 0;
        player_->setNowPlayingInfo(info);
        seeks.clear();
        commands.clear();

        // playerctl takes its offsets in seconds. A raw call is needed to send exact microsecond
        // values such as the smallest 64-bit integer.
        QDBusConnection caller = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("hostile-seeker"));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.mpris.MediaPlayer2.larkspin"), QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seek"));
        // A qint64 goes out as the 64-bit integer type that Seek is declared with; a plain int
        // would give the call another signature.
        call << c.offset;
        QDBusPendingCall pending = caller.asyncCall(call);
        // The checks below follow at once, without another wait. They rely on the player emitting
        // its signal while it handles the call, before the reply goes out.
        ASSERT_TRUE(spinUntil([&] { return pending.isFinished(); }, 5000));
        // An extreme offset is a request like the others: it is answered normally, not refused
        // with an error.
        EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
        QDBusConnection::disconnectFromBus(QStringLiteral("hostile-seeker"));

        if (c.seek) {
            ASSERT_EQ(seeks.size(), 1u);
            EXPECT_DOUBLE_EQ(seeks[0], *c.seek);
            EXPECT_TRUE(commands.empty());
        } else {
            EXPECT_TRUE(seeks.empty());
            EXPECT_EQ(commands, std::vector<SystemNowPlaying::Command>{SystemNowPlaying::Command::next});
        }
    }
}

TEST_F(MprisNowPlayingIntegrationTest, EveryChangeIsAnnouncedOnceAndOnlyWhatChanged)
{
    QDBusConnection reader = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-test-reader"));
    SignalReader properties(player_->busName(), kPropertiesInterface, reader);
    std::vector<QVariantMap> changes;
    QObject::connect(&properties, &SignalReader::PropertiesChanged,
                     [&changes](const QString& interface, const QVariantMap& changed, const QStringList&) {
                         // PropertiesChanged serves all interfaces of the object and names the one
                         // concerned in its first argument, so changes to others are left out of
                         // the count.
                         if (interface == QLatin1String("org.mpris.MediaPlayer2.Player")) {
                             changes.push_back(changed);
                         }
                     });

    auto info = song();
    player_->setNowPlayingInfo(info);
    // The first announcement is awaited by itself, so that the later ones have known places in the
    // list.
    ASSERT_TRUE(spinUntil([&] { return changes.size() == 1; }, 5000));
    EXPECT_EQ(changes[0].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    EXPECT_TRUE(changes[0].contains(QStringLiteral("Metadata")));

    // Paused at the same song: only the status moves.
    info.rate = 0;
    player_->setNowPlayingInfo(info);
    // The same again: nothing to announce.
    player_->setNowPlayingInfo(info);
    // A new song while paused: only the metadata moves.
    info.title = QStringLiteral("Green Hour");
    player_->setNowPlayingInfo(info);
    // Nothing any more: stopped, and the metadata is the no-track entry.
    player_->setNowPlayingInfo({});

    // Four announcements are due from five updates: the song, the pause, the new title and the
    // stop. The repeated update in between must add none. The status call afterwards gives a
    // surplus signal the chance to arrive before the count is checked.
    ASSERT_TRUE(spinUntil([&] { return changes.size() >= 4; }, 5000));
    playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("status")});
    QCoreApplication::processEvents();
    // Stops the test here if the count is wrong, as the lines below index up to the fourth entry.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[1].keys(), QStringList{QStringLiteral("PlaybackStatus")});
    EXPECT_EQ(changes[1].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    EXPECT_EQ(changes[2].keys(), QStringList{QStringLiteral("Metadata")});
    EXPECT_EQ(changes[3].value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

    const auto status = playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("status")});
    EXPECT_EQ(status.out, QStringLiteral("Stopped"));
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-reader"));
}

// Updates that only move the position, as the position ticker's four a
// second do, announce nothing while the song plays on at its rate; a leap
// of the position (a seek) is told through Seeked, and a new song is no
// leap.
TEST_F(MprisNowPlayingIntegrationTest, APositionThatPlaysOnIsNoNewsButALeapIsASeek)
{
    QDBusConnection reader = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-test-seeks"));
    SignalReader properties(player_->busName(), kPropertiesInterface, reader);
    // Seeked belongs to the player interface and PropertiesChanged to the properties interface, so
    // hearing both takes two readers.
    SignalReader seeks(player_->busName(), kPlayerInterface, reader);
    int changes = 0;
    std::vector<qlonglong> seeked;
    QObject::connect(&properties, &SignalReader::PropertiesChanged,
                     [&changes](const QString&, const QVariantMap&, const QStringList&) { ++changes; });
    QObject::connect(&seeks, &SignalReader::Seeked, [&seeked](qlonglong at) { seeked.push_back(at); });

    auto info = song();
    player_->setNowPlayingInfo(info);
    ASSERT_TRUE(spinUntil([&] { return changes == 1; }, 5000));

    // Clock and published position move together: after the first tick the player would itself
    // work out 30 + 0.25 s, which is what it is then told. After four ticks both stand at 31 s,
    // and a reader has nothing new to learn.
    for (int tick = 0; tick < 4; ++tick) {
        clock_.advance(std::chrono::milliseconds(250));
        info.elapsed += 0.25;
        player_->setNowPlayingInfo(info);
    }
    // A seek to 100 s.
    info.elapsed = 100;
    // The clock has not moved since the last tick, so the player expects 31 s and is told 100 s.
    // That difference is the leap, and Seeked carries the new position in microseconds.
    player_->setNowPlayingInfo(info);
    ASSERT_TRUE(spinUntil([&] { return !seeked.empty(); }, 5000));
    // Another song that starts at 0: its metadata, no seek.
    info.title = QStringLiteral("Green Hour");
    // Going from 100 s to 0 would be a leap within one song. Here the title changes too, so the
    // new metadata tells it and Seeked must stay silent.
    info.elapsed = 0;
    player_->setNowPlayingInfo(info);
    ASSERT_TRUE(spinUntil([&] { return changes == 2; }, 5000));
    playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("status")});
    QCoreApplication::processEvents();

    // The two changes are the first song and the second; a tick or the seek showing up as a
    // property change would raise the count.
    EXPECT_EQ(changes, 2) << "the ticks announced a change";
    EXPECT_EQ(seeked, std::vector<qlonglong>{100'000'000});
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-seeks"));
}

TEST_F(MprisNowPlayingIntegrationTest, ShuffleLoopAndVolumeAreReadAndSentWhereTheSourceHasThem)
{
    player_->setNowPlayingInfo(song());
    // A mode that is given a value counts as one the source has, so readers may write it. The next
    // test leaves modes out and expects such writes to be turned down.
    player_->setModes({.shuffle = false, .loop = SystemNowPlaying::Loop::none, .volume = 0.8});
    std::vector<bool> shuffles;
    std::vector<SystemNowPlaying::Loop> loops;
    std::vector<double> volumes;
    QObject::connect(player_.get(), &SystemNowPlaying::shuffleRequested, [&](bool on) { shuffles.push_back(on); });
    QObject::connect(player_.get(), &SystemNowPlaying::loopRequested,
                     [&](SystemNowPlaying::Loop loop) { loops.push_back(loop); });
    QObject::connect(player_.get(), &SystemNowPlaying::volumeRequested, [&](double v) { volumes.push_back(v); });
    // With a verb alone the tool prints the current value; with a value after it, as in write
    // below, it sets the property.
    const auto read = [&](const char* verb) {
        return playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QString::fromLatin1(verb)}).out;
    };
    const auto write = [&](const char* verb, const char* value) {
        const auto run = playerctl(
            {QStringLiteral("-p"), QStringLiteral("larkspin"), QString::fromLatin1(verb), QString::fromLatin1(value)});
        EXPECT_TRUE(run.finished) << verb << " " << run.err.toStdString();
    };

    EXPECT_EQ(read("shuffle"), QStringLiteral("Off"));
    EXPECT_EQ(read("loop"), QStringLiteral("None"));
    EXPECT_NEAR(read("volume").toDouble(), 0.8, 0.001);

    write("shuffle", "on");
    write("loop", "Track");
    write("loop", "Playlist");
    write("volume", "0.5");
    // The volume is written last and the tool runs one call after another, so once the volume is
    // in, the shuffle and loop requests should be in the lists as well.
    ASSERT_TRUE(spinUntil([&] { return !volumes.empty(); }, 5000));
    EXPECT_EQ(shuffles, std::vector<bool>{true});
    // Both loop writes have to come through in order. The published mode is still none at that
    // point, so neither of them is a repeat of the current state.
    EXPECT_EQ(loops, (std::vector<SystemNowPlaying::Loop>{SystemNowPlaying::Loop::track,
                                                          SystemNowPlaying::Loop::playlist}));
    // Exact comparison works here because 0.5 has an exact binary form.
    EXPECT_EQ(volumes, std::vector<double>{0.5});

    // Nothing changes until the source says so; then readers see it.
    EXPECT_EQ(read("shuffle"), QStringLiteral("Off"));
    // Plays the part of the source that has carried out the requests. The loop is set to track
    // although playlist was asked for last, which shows that readers get what the source reports
    // and not what was requested.
    player_->setModes({.shuffle = true, .loop = SystemNowPlaying::Loop::track, .volume = 0.5});
    EXPECT_EQ(read("shuffle"), QStringLiteral("On"));
    EXPECT_EQ(read("loop"), QStringLiteral("Track"));
    EXPECT_NEAR(read("volume").toDouble(), 0.5, 0.001);
}

TEST_F(MprisNowPlayingIntegrationTest, ModesTheSourceLacksStayAsTheyAreAndReadersAreToldSo)
{
    QDBusConnection reader = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-test-reader"));
    SignalReader properties(player_->busName(), kPropertiesInterface, reader);
    // Collects the properties of all announcements in one map, where a later value replaces an
    // earlier one. It therefore shows which properties were announced, but not how often.
    QVariantMap announced;
    QObject::connect(&properties, &SignalReader::PropertiesChanged,
                     [&announced](const QString&, const QVariantMap& changed, const QStringList&) {
                         announced.insert(changed);
                     });
    player_->setNowPlayingInfo(song());
    // The volume is the only mode this source has.
    player_->setModes({.volume = 0.4});
    int requests = 0;
    QObject::connect(player_.get(), &SystemNowPlaying::shuffleRequested, [&] { ++requests; });
    QObject::connect(player_.get(), &SystemNowPlaying::loopRequested, [&] { ++requests; });
    QObject::connect(player_.get(), &SystemNowPlaying::volumeRequested, [&] { ++requests; });
    // The announcement of the set-up itself has to arrive before the map is cleared. Otherwise it
    // could come in late and be taken for the answer to the writes below.
    ASSERT_TRUE(spinUntil([&] { return announced.contains(QStringLiteral("Volume")); }, 5000));
    announced.clear();

    // A source without shuffle cannot follow this, so no request may go out. Instead the unchanged
    // value is announced again, which lets a client that already shows the new one correct itself.
    playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("shuffle"), QStringLiteral("on")});
    playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("loop"), QStringLiteral("Track")});
    // A loop text the interface does not have, sent as it is.
    QDBusMessage set = QDBusMessage::createMethodCall(player_->busName(), QString::fromLatin1(MprisNowPlaying::objectPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    // Set takes the interface, the property and a variant. The text is wrapped in QDBusVariant
    // because a bare string would be sent as a string and not match that signature.
    set << QStringLiteral("org.mpris.MediaPlayer2.Player") << QStringLiteral("LoopStatus")
        << QVariant::fromValue(QDBusVariant(QStringLiteral("Sometimes")));
    reader.asyncCall(set);

    // The announcements repeat values that have not changed, so their arrival is itself the proof
    // that the player answered the refused writes.
    ASSERT_TRUE(spinUntil([&] { return announced.contains(QStringLiteral("Shuffle"))
                                       && announced.contains(QStringLiteral("LoopStatus")); },
                          5000));
    EXPECT_EQ(announced.value(QStringLiteral("Shuffle")), QVariant(false));
    EXPECT_EQ(announced.value(QStringLiteral("LoopStatus")), QVariant(QStringLiteral("None")));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("shuffle")}).out,
              QStringLiteral("Off"));

    // Without a volume the player reads as full and keeps it.
    player_->setModes({});
    playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("volume"), QStringLiteral("0.5")});
    QCoreApplication::processEvents();
    // Still 0 after the volume write, since the empty modes above took away the one mode this
    // source had.
    EXPECT_EQ(requests, 0);
    EXPECT_NEAR(playerctl({QStringLiteral("-p"), QStringLiteral("larkspin"), QStringLiteral("volume")}).out.toDouble(),
                1.0, 0.001);
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-reader"));
}

TEST_F(MprisNowPlayingIntegrationTest, SecondInstanceTakesAnInstanceNameBesideTheFirst)
{
    // A well-known bus name belongs to one connection at a time. The second player needs its own
    // connection to compete for the name as another running program would.
    QDBusConnection other = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("mpris-test-second"));
    {
        // The inner scope ends the second player before its connection is closed. No log callback
        // is passed, so that argument may be left out.
        MprisNowPlaying second(clock_, other);
        ASSERT_TRUE(second.isPublished());
        EXPECT_EQ(player_->busName(), QStringLiteral("org.mpris.MediaPlayer2.larkspin"));
        // The name with the process id is used only when the plain one is taken. Both players
        // share a process id here, yet the names differ because the first holds the plain one.
        EXPECT_EQ(second.busName(), QStringLiteral("org.mpris.MediaPlayer2.larkspin.instance%1")
                                        .arg(QCoreApplication::applicationPid()));
        const auto list = playerctl({QStringLiteral("-l")});
        EXPECT_TRUE(list.out.split('\n').contains(QStringLiteral("larkspin.instance%1")
                                                      .arg(QCoreApplication::applicationPid())))
            << list.out.toStdString();
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-second"));
}

TEST(MprisNowPlayingWithoutBus, StaysInertAndLogsOnce)
{
    // Nothing listens at this path, so the connection attempt fails and leaves an unconnected
    // object, the state the player has to cope with.
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/larkspin-test-bus"),
                                                         QStringLiteral("mpris-test-none"));
    ASSERT_FALSE(none.isConnected());
    ManualClock clock;
    QStringList logs;
    {
        MprisNowPlaying first(clock, none, [&](const QString& m) { logs << m; });
        // Both players write to the same list, and a single line is expected at the end. The
        // notice is thus given once for the two together, not once per player.
        MprisNowPlaying second(clock, none, [&](const QString& m) { logs << m; });
        EXPECT_FALSE(first.isPublished());
        EXPECT_TRUE(first.busName().isEmpty());
        SystemNowPlaying::Info info;
        info.title = QStringLiteral("Anything");
        // Publishing without a bus must neither fail nor add a second line to the log.
        first.setNowPlayingInfo(info);
    }
    // Checked first because the next line reads the entry.
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("mpris unavailable"))) << logs[0].toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("mpris-test-none"));
}

} // namespace
} // namespace larkspin

#include "MprisNowPlayingIntegrationTest.moc"
