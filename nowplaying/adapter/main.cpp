// larkspin-nowplaying-adapter: the desktop's now-playing entry for the app.
//
//   larkspin-nowplaying-adapter get [--now] [--no-artwork]
//       prints one JSON object for the current media player on the session
//       bus, or "null" when there is none
//   larkspin-nowplaying-adapter send <number>
//       sends a remote command to that player (0 play, 1 pause, 2 play/pause,
//       4 next, 5 previous) and prints a one-line JSON reply
//
// The current player is the first one playing, else the first one, in the
// order of their bus names; the app's own players ("larkspin" and its second
// instances) are never picked. Exit status 0 on success, 1 when the bus or the
// player fails, 2 for a command line it does not take; errors go to stderr.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

constexpr char namePrefix[] = "org.mpris.MediaPlayer2.";
constexpr char ownName[] = "org.mpris.MediaPlayer2.larkspin";
constexpr char objectPath[] = "/org/mpris/MediaPlayer2";
constexpr char playerInterface[] = "org.mpris.MediaPlayer2.Player";
// A player that does not answer within this is skipped, so one hung player
// never holds the whole read past the caller's limit.
constexpr int callTimeoutMs = 400;

struct Player {
    QString busName;
    QVariantMap properties; // of the Player interface
};

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void printError(const QString& message)
{
    std::fprintf(stderr, "larkspin-nowplaying-adapter: %s\n", message.toLocal8Bit().constData());
}

bool isOwnName(const QString& name)
{
    const QString own = QString::fromLatin1(ownName);
    return name == own || name.startsWith(own + QLatin1Char('.'));
}

std::optional<QStringList> playerNames(const QDBusConnection& bus)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    const QDBusReply<QStringList> reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (!reply.isValid()) {
        printError(QStringLiteral("cannot list bus names: ") + reply.error().message());
        return std::nullopt;
    }
    QStringList names;
    for (const QString& name : reply.value()) {
        if (name.startsWith(QLatin1String(namePrefix)) && !isOwnName(name)) {
            names << name;
        }
    }
    names.sort();
    return names;
}

// Nested maps arrive as QDBusArgument; the metadata is a{sv}.
QVariantMap toMap(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

std::optional<QVariantMap> allProperties(const QDBusConnection& bus, const QString& name, const QString& interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(name, QString::fromLatin1(objectPath),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << interface;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return toMap(reply.arguments().constFirst());
}

std::optional<Player> currentPlayer(const QDBusConnection& bus)
{
    const auto names = playerNames(bus);
    if (!names) {
        return std::nullopt;
    }
    std::optional<Player> first;
    for (const QString& name : *names) {
        auto properties = allProperties(bus, name, QString::fromLatin1(playerInterface));
        if (!properties) {
            continue;
        }
        Player player{name, *properties};
        if (player.properties.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing")) {
            return player;
        }
        if (!first) {
            first = std::move(player);
        }
    }
    return first ? first : Player{};
}

// The desktop entry names the application, like a bundle identifier does;
// without one, the bus name's own part stands in (minus a per-process suffix).
QString applicationId(const QDBusConnection& bus, const QString& busName)
{
    if (const auto root = allProperties(bus, busName, QStringLiteral("org.mpris.MediaPlayer2"))) {
        const QString entry = root->value(QStringLiteral("DesktopEntry")).toString().trimmed();
        if (!entry.isEmpty()) {
            return entry;
        }
    }
    QString id = busName.mid(int(qstrlen(namePrefix)));
    if (const auto at = id.indexOf(QLatin1String(".instance")); at > 0) {
        id.truncate(at);
    }
    return id;
}

double seconds(const QVariant& microseconds)
{
    bool ok = false;
    const double value = microseconds.toDouble(&ok);
    return ok && std::isfinite(value) ? value / 1'000'000.0 : 0.0;
}

QJsonObject describe(const QDBusConnection& bus, const Player& player)
{
    const QVariantMap& p = player.properties;
    const QVariantMap metadata = toMap(p.value(QStringLiteral("Metadata")));
    const bool playing = p.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
    const double rate = p.contains(QStringLiteral("Rate")) ? p.value(QStringLiteral("Rate")).toDouble() : 1.0;

    QJsonObject entry;
    entry.insert(QStringLiteral("bundleIdentifier"), applicationId(bus, player.busName));
    entry.insert(QStringLiteral("title"), metadata.value(QStringLiteral("xesam:title")).toString());
    entry.insert(QStringLiteral("artist"),
                 metadata.value(QStringLiteral("xesam:artist")).toStringList().join(QStringLiteral(", ")));
    entry.insert(QStringLiteral("album"), metadata.value(QStringLiteral("xesam:album")).toString());
    if (const double length = seconds(metadata.value(QStringLiteral("mpris:length"))); length > 0) {
        entry.insert(QStringLiteral("duration"), length);
    }
    // Position is not in GetAll for every player; ask for it on its own then.
    QVariant position = p.value(QStringLiteral("Position"));
    if (!position.isValid()) {
        QDBusMessage call = QDBusMessage::createMethodCall(player.busName, QString::fromLatin1(objectPath),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << QString::fromLatin1(playerInterface) << QStringLiteral("Position");
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            position = reply.arguments().constFirst().value<QDBusVariant>().variant();
        }
    }
    entry.insert(QStringLiteral("elapsedTime"), std::max(seconds(position), 0.0));
    entry.insert(QStringLiteral("playing"), playing);
    entry.insert(QStringLiteral("playbackRate"), playing && std::isfinite(rate) ? rate : 0.0);
    return entry;
}

int get(const QDBusConnection& bus)
{
    const auto player = currentPlayer(bus);
    if (!player) {
        return 1;
    }
    if (player->busName.isEmpty()) {
        printLine("null");
        return 0;
    }
    printLine(QJsonDocument(describe(bus, *player)).toJson(QJsonDocument::Compact));
    return 0;
}

std::optional<QString> methodFor(int number)
{
    switch (number) {
    case 0: return QStringLiteral("Play");
    case 1: return QStringLiteral("Pause");
    case 2: return QStringLiteral("PlayPause");
    case 4: return QStringLiteral("Next");
    case 5: return QStringLiteral("Previous");
    default: return std::nullopt;
    }
}

int send(const QDBusConnection& bus, const QString& method)
{
    const auto player = currentPlayer(bus);
    if (!player || player->busName.isEmpty()) {
        printError(QStringLiteral("no media player to send to"));
        return 1;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(player->busName, QString::fromLatin1(objectPath),
                                                             QString::fromLatin1(playerInterface), method);
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        printError(QStringLiteral("%1 failed: %2").arg(method, reply.errorMessage()));
        return 1;
    }
    QJsonObject sent;
    sent.insert(QStringLiteral("sent"), method);
    sent.insert(QStringLiteral("player"), player->busName);
    printLine(QJsonDocument(sent).toJson(QJsonDocument::Compact));
    return 0;
}

int usage()
{
    printError(QStringLiteral("usage: larkspin-nowplaying-adapter get [--now] [--no-artwork] | send <number>"));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        return usage();
    }

    const QString verb = args.constFirst();
    std::optional<QString> method;
    if (verb == QLatin1String("get")) {
        for (const QString& option : args.mid(1)) {
            // Artwork is never read, and every read is of "now": both flags are accepted as they are.
            if (option != QLatin1String("--now") && option != QLatin1String("--no-artwork")) {
                return usage();
            }
        }
    } else if (verb == QLatin1String("send") && args.size() == 2) {
        bool ok = false;
        const int number = args.at(1).toInt(&ok);
        method = ok ? methodFor(number) : std::nullopt;
        if (!method) {
            return usage();
        }
    } else {
        return usage();
    }

    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        printError(QStringLiteral("no session bus: ") + bus.lastError().message());
        return 1;
    }
    return method ? send(bus, *method) : get(bus);
}
