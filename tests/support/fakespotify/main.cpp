// A stand-in for the Spotify desktop client's media-player object, for tests
// on a private session bus. It owns the client's bus name, answers the player
// methods and properties, and takes its script from standard input, one
// command a line, fields separated by tabs:
//   track <trackid> <title> <artist> <album> <artUrl> <length in µs>
//   status Playing|Paused|Stopped
//   position <µs>          noposition
//   volume <0..1>
//   stubborn on|off        (play and pause calls leave the status alone)
//   silent on|off          (calls are taken and never answered)
//   release                claim      (give up or take the bus name again)
// Every change is announced with PropertiesChanged. It prints "ready" once it
// owns the name, "released"/"claimed" after those commands, and one line
// "call <Method> <arguments>" for every method the player receives. Started
// with --no-script it reads no input and runs until it is stopped, as a
// client started by the application does.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace {

// The bus name is what a client looks up; kRoot, its prefix, is also the name of an interface on
// the object, next to kPlayer and kProperties.
const QString kName = QStringLiteral("org.mpris.MediaPlayer2.spotify");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Flushed line by line: standard output to a pipe is block-buffered, and a test waiting for
// "ready" would otherwise not see it.
void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Holds one player state that two sides change: bus calls through handleMessage() and script lines
// through command(). Being a virtual object, it receives raw messages and has to build the replies
// itself.
class FakePlayer final : public QDBusVirtualObject {
public:
    explicit FakePlayer(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }

    // Logs the call first, then checks for silence, then dispatches by interface, so a test sees a
    // call even when it gets no answer. Returning false leaves the message to Qt as unhandled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        const QList<QVariant> args = message.arguments();
        QStringList shown;
        for (const QVariant& a : args) {
            // QVariant::toString() gives an empty string for these two D-Bus types, so they are
            // unwrapped first.
            if (a.typeId() == qMetaTypeId<QDBusObjectPath>()) {
                shown << a.value<QDBusObjectPath>().path();
            } else if (a.typeId() == qMetaTypeId<QDBusVariant>()) {
                shown << a.value<QDBusVariant>().variant().toString();
            } else {
                shown << a.toString();
            }
        }
        const QString member = message.member();
        // Property reads are not logged, but writes are: setting the volume prints "call Set
        // org.mpris.MediaPlayer2.Player Volume 0.8".
        if (message.interface() != kProperties || member == QLatin1String("Set")) {
            say(QStringLiteral("call ") + member + (shown.isEmpty() ? QString() : QLatin1Char(' ') + shown.join(QLatin1Char(' '))));
        }
        if (silent_) {
            // Tells Qt not to reply on its own once this returns; the message is kept so that
            // "silent off" can answer it. Property reads are held as well.
            message.setDelayedReply(true);
            held_ << message;
            return true;
        }
        if (message.interface() == kProperties) {
            return properties(message, args);
        }
        if (message.interface() == kPlayer) {
            // Acts before replying, so the signals go out ahead of the reply. Methods that
            // player() does not know get an empty reply too.
            player(member, args);
            bus_.send(message.createReply());
            return true;
        }
        if (message.interface() == kRoot) {
            bus_.send(message.createReply());
            return true;
        }
        return false;
    }

    // value() gives an empty string for a missing field, so blank, short or unknown lines do no
    // harm to the indexing.
    void command(const QStringList& f)
    {
        const QString& c = f.value(0);
        // The command word and six fields; a shorter line is ignored, though fields may be empty.
        if (c == QLatin1String("track") && f.size() >= 7) {
            QVariantMap m;
            // A leading slash sends the id as an object path, other text as a plain string, and an
            // empty field leaves it out.
            if (f[1].startsWith(QLatin1Char('/'))) {
                m[QStringLiteral("mpris:trackid")] = QVariant::fromValue(QDBusObjectPath(f[1]));
            } else if (!f[1].isEmpty()) {
                m[QStringLiteral("mpris:trackid")] = f[1];
            }
            m[QStringLiteral("xesam:title")] = f[2];
            // "A;B" becomes a list of two artists.
            m[QStringLiteral("xesam:artist")] = f[3].split(QLatin1Char(';'));
            m[QStringLiteral("xesam:album")] = f[4];
            if (!f[5].isEmpty()) {
                m[QStringLiteral("mpris:artUrl")] = f[5];
            }
            m[QStringLiteral("mpris:length")] = f[6].toLongLong();
            // Replaces the whole map, so an art address from the previous track does not linger.
            metadata_ = m;
            changed(QStringLiteral("Metadata"), metadata_);
        } else if (c == QLatin1String("status")) {
            setStatus(f.value(1));
        } else if (c == QLatin1String("position")) {
            // Position changes send no signal; a client has to read the property to see them.
            position_ = f.value(1).toLongLong();
        } else if (c == QLatin1String("noposition")) {
            position_.reset();
        } else if (c == QLatin1String("volume")) {
            volume_ = f.value(1).toDouble();
            changed(QStringLiteral("Volume"), volume_);
        } else if (c == QLatin1String("stubborn")) {
            stubborn_ = f.value(1) == QLatin1String("on");
        } else if (c == QLatin1String("silent")) {
            silent_ = f.value(1) == QLatin1String("on");
            if (!silent_) {
                // Held calls are answered with an error in the order they came and are never
                // carried out. The list is emptied before the replies go out.
                for (const QDBusMessage& m : std::exchange(held_, {})) {
                    bus_.send(m.createErrorReply(QDBusError::Failed, QStringLiteral("late")));
                }
            }
        } else if (c == QLatin1String("release")) {
            // Only the name goes; the object and its state stay on the connection, so "claim"
            // brings back the same player.
            bus_.unregisterService(kName);
            say(QStringLiteral("released"));
        } else if (c == QLatin1String("claim")) {
            bus_.registerService(kName);
            say(QStringLiteral("claimed"));
        }
    }

private:
    QVariantMap all() const
    {
        QVariantMap p;
        p[QStringLiteral("PlaybackStatus")] = status_;
        p[QStringLiteral("Metadata")] = metadata_;
        p[QStringLiteral("Volume")] = volume_;
        // After "noposition" the key is absent, so GetAll omits it and Get answers with an error.
        if (position_) {
            p[QStringLiteral("Position")] = *position_;
        }
        p[QStringLiteral("CanPlay")] = true;
        p[QStringLiteral("CanPause")] = true;
        p[QStringLiteral("CanGoNext")] = true;
        p[QStringLiteral("CanGoPrevious")] = true;
        p[QStringLiteral("CanSeek")] = true;
        p[QStringLiteral("CanControl")] = true;
        return p;
    }

    bool properties(const QDBusMessage& message, const QList<QVariant>& args)
    {
        const QString member = message.member();
        if (member == QLatin1String("GetAll")) {
            bus_.send(message.createReply(QVariant(args.value(0).toString() == kPlayer ? all() : QVariantMap())));
            return true;
        }
        if (member == QLatin1String("Get")) {
            const QVariantMap p = all();
            const QString name = args.value(1).toString();
            if (!p.contains(name)) {
                bus_.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
                return true;
            }
            bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(p.value(name)))));
            return true;
        }
        if (member == QLatin1String("Set")) {
            // The arguments are interface, name and the wrapped value. The volume is stored as
            // given, without clamping; writes to other properties are acknowledged and change
            // nothing.
            if (args.value(1).toString() == QLatin1String("Volume")) {
                volume_ = args.value(2).value<QDBusVariant>().variant().toDouble();
                changed(QStringLiteral("Volume"), volume_);
            }
            bus_.send(message.createReply());
            return true;
        }
        return false;
    }

    // While stubborn_ is set, the play and pause names match no branch and fall through. Next and
    // Previous have no branch either, so the log line is their only trace.
    void player(const QString& member, const QList<QVariant>& args)
    {
        const bool playing = status_ == QLatin1String("Playing");
        if (member == QLatin1String("PlayPause") && !stubborn_) {
            setStatus(playing ? QStringLiteral("Paused") : QStringLiteral("Playing"));
        } else if (member == QLatin1String("Play") && !stubborn_) {
            setStatus(QStringLiteral("Playing"));
        } else if (member == QLatin1String("Pause") && !stubborn_) {
            setStatus(QStringLiteral("Paused"));
        } else if (member == QLatin1String("SetPosition")) {
            // The first argument, the track id, is not compared with the current track.
            position_ = args.value(1).toLongLong();
        } else if (member == QLatin1String("OpenUri")) {
            const QString uri = args.value(0).toString();
            // "spotify:track:abc" gives the id /com/spotify/track/abc and the title "Opened abc",
            // with a length of 200 seconds in microseconds.
            const QStringList parts = uri.split(QLatin1Char(':'));
            QVariantMap m;
            m[QStringLiteral("mpris:trackid")] =
                QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/spotify/") + parts.value(1) + QLatin1Char('/')
                                                    + parts.value(2)));
            m[QStringLiteral("xesam:title")] = QStringLiteral("Opened ") + parts.value(2);
            m[QStringLiteral("xesam:artist")] = QStringList{QStringLiteral("Fake Spotify")};
            m[QStringLiteral("mpris:length")] = qlonglong(200000000);
            metadata_ = m;
            changed(QStringLiteral("Metadata"), metadata_);
            setStatus(QStringLiteral("Playing"));
        }
    }

    // Announces the status even when it is the same as before.
    void setStatus(const QString& status)
    {
        status_ = status;
        changed(QStringLiteral("PlaybackStatus"), status_);
    }

    void changed(const QString& name, const QVariant& value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        // The signal carries the interface, the changed values and the names of invalidated
        // properties, here none.
        signal << kPlayer << QVariantMap{{name, value}} << QStringList();
        bus_.send(signal);
    }

    QDBusConnection bus_;
    QString status_ = QStringLiteral("Stopped");
    QVariantMap metadata_;
    std::optional<qlonglong> position_ = 0;
    double volume_ = 0.5;
    bool stubborn_ = false;
    bool silent_ = false;
    QList<QDBusMessage> held_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say(QStringLiteral("no session bus"));
        return 1;
    }
    FakePlayer player(bus);
    // The object is registered before the name, so a client that reacts to the name appearing
    // finds the player in place.
    if (!bus.registerVirtualObject(kPath, &player, QDBusConnection::SingleNode) || !bus.registerService(kName)) {
        say(QStringLiteral("cannot own ") + kName);
        return 1;
    }
    say(QStringLiteral("ready"));
    // Returns before standard input is watched; a closed input would otherwise end the program at
    // once.
    if (app.arguments().contains(QStringLiteral("--no-script"))) {
        return app.exec();
    }
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit(); // the test closed our input or went away
            return;
        }
        // A read may end mid-line or hold several lines. "status Pla" waits here until "ying" and
        // the newline arrive, and decoding whole lines keeps a split UTF-8 character intact.
        pending.append(buffer, n);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            player.command(line.split(QLatin1Char('\t')));
        }
    });
    return app.exec();
}
