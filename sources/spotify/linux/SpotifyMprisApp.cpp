/*
 * Talks to the Spotify desktop client over D-Bus. Commands and readings build a message with
 * playerCall or propertiesCall and send it through call, which waits for the answer as a
 * coroutine; property replies pass through plain before SpotifyMprisPolicy reads them. Bus signals
 * and a folder watch run the other way and come out as Qt signals without data, so a listener has
 * to read again. hasOwner_ joins the two sides: the name watcher and probe write it, runningNow
 * and openInFront read it. It starts false, so a client that was already running goes unnoticed
 * until probe gets its answer.
 */
#include "sources/spotify/linux/SpotifyMprisApp.h"

#include "platform/linux/InotifyFolderWatcher.h"
#include "sources/spotify/ProcStatPolicy.h"
#include "sources/spotify/linux/SpotifyMprisPolicy.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>

namespace larkspin {

namespace {

// A stat line is short; anything longer is not one.
constexpr qint64 kStatLineCap = 4096;

// The signal matches in the constructor and the outgoing calls share these strings, so what is
// listened to and what is called stay the same object and interfaces.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// A variant as it came off the bus, with the nested dictionaries and lists
// the player sends turned into plain Qt values.
QVariant plain(const QVariant& value)
{
    // A variant inside a variant is unwrapped by recursion until a plain value or a QDBusArgument
    // is left.
    if (value.typeId() == qMetaTypeId<QDBusVariant>()) {
        return plain(value.value<QDBusVariant>().variant());
    }
    if (value.typeId() != qMetaTypeId<QDBusArgument>()) {
        return value;
    }
    // Qt leaves containers it has not decoded as a QDBusArgument, and the signature decides the
    // cast. Metadata arrives this way inside the GetAll reply: the outer a{sv} is cast first, then
    // the loop turns the inner a{sv} into a map and its artist list ("as") into a QStringList.
    const QDBusArgument argument = value.value<QDBusArgument>();
    const QString signature = argument.currentSignature();
    if (signature == QLatin1String("a{sv}")) {
        QVariantMap map = qdbus_cast<QVariantMap>(argument);
        for (auto it = map.begin(); it != map.end(); ++it) {
            it.value() = plain(it.value());
        }
        return map;
    }
    if (signature == QLatin1String("as")) {
        return qdbus_cast<QStringList>(argument);
    }
    // Any other container becomes an invalid variant, which the type checks further on treat as
    // absent.
    return {};
}

} // namespace

SpotifyInstallPolicy::Environment SpotifyMprisApp::systemEnvironment()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The values are matched to the fields of Environment by position, so the order here must
    // follow the order there. An unset variable gives an empty string.
    return {env.value(QStringLiteral("PATH")), env.value(QStringLiteral("HOME")),
            env.value(QStringLiteral("XDG_DATA_HOME")), env.value(QStringLiteral("XDG_DATA_DIRS")),
            SpotifyInstallPolicy::systemExportFolders()};
}

SpotifyMprisApp::SpotifyMprisApp(QDBusConnection bus, Options options, QObject* parent)
    : SpotifyAppPlatform(parent)
    , bus_(std::move(bus))
    , options_(std::move(options))
    , files_(QStringLiteral("spotify-install-check"))
    , watcher_(new QDBusServiceWatcher(QString::fromLatin1(busName), bus_,
                                       QDBusServiceWatcher::WatchForOwnerChange, this))
{
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                // The bus reports an empty new owner when the name is given up, which is how a
                // client that quits clears the flag.
                hasOwner_ = !newOwner.isEmpty();
                emit appearanceChanged();
            });
    // Matched on the well-known name: the bus follows it to each new owner.
    bus_.connect(QString::fromLatin1(busName), kObjectPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"),
                 this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // The slot takes no arguments although the signal carries the new position; Qt D-Bus accepts a
    // slot with fewer parameters.
    bus_.connect(QString::fromLatin1(busName), kObjectPath, kPlayerInterface, QStringLiteral("Seeked"), this,
                 SLOT(onSeeked()));

    installWatch_ = new InotifyFolderWatcher(this);
    watchInstallPlaces();
    connect(installWatch_, &FolderWatcher::changed, this, [this] {
        // The watch is aimed anew before anyone is told, because the change may have been the
        // making of a folder that was so far watched through its ancestor.
        watchInstallPlaces();
        emit installPlacesChanged();
    });
}

void SpotifyMprisApp::watchInstallPlaces()
{
    // The program folders and the folders of the desktop entries. A folder
    // that does not exist yet is watched through its nearest existing
    // ancestor, and the watch moves down as the folders are made (a first
    // Flatpak install makes its whole export tree).
    const SpotifyInstallPolicy::Places places = SpotifyInstallPolicy::places(options_.environment);
    QStringList wanted = places.programFolders;
    for (const QString& entry : places.desktopEntries) {
        wanted << QFileInfo(entry).path();
    }
    QStringList folders;
    // Taken by value, since the loop below shortens it. The climb ends at an existing folder or
    // where path() returns its own input, as it does for "/". Two missing folders may end at the
    // same ancestor, hence the check for duplicates.
    for (QString folder : std::as_const(wanted)) {
        while (!QFileInfo(folder).isDir() && folder != QFileInfo(folder).path()) {
            folder = QFileInfo(folder).path();
        }
        if (!folders.contains(folder)) {
            folders << folder;
        }
    }
    installWatch_->watch(folders);
}

void SpotifyMprisApp::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated)
{
    if (interface != kPlayerInterface) {
        return;
    }
    // One message may name both properties, but the return after the first match keeps it to one
    // playerChanged. A name in the invalidated list has changed without its new value being sent,
    // so it counts too. Changes of other properties, such as the volume, are passed over.
    for (const QString& name : {QStringLiteral("PlaybackStatus"), QStringLiteral("Metadata")}) {
        if (changed.contains(name) || invalidated.contains(name)) {
            emit playerChanged();
            return;
        }
    }
}

void SpotifyMprisApp::onSeeked()
{
    emit playerChanged();
}

SpotifyMprisApp::~SpotifyMprisApp() = default;

bool SpotifyMprisApp::installedAt(const SpotifyInstallPolicy::Places& places)
{
    for (const QString& folder : places.programFolders) {
        const QFileInfo program(folder + QStringLiteral("/spotify"));
        if (program.isFile() && program.isExecutable()) {
            return true;
        }
    }
    for (const QString& entry : places.desktopEntries) {
        if (QFileInfo(entry).isFile()) {
            return true;
        }
    }
    return false;
}

QCoro::Task<SpotifyAppProbe> SpotifyMprisApp::probe(bool checkInstalled)
{
    // Taken before the first wait: the object may be gone when it ends.
    const QPointer<SpotifyMprisApp> self(this);
    // Copies of the bus and the time-out live in the coroutine's frame, so the code after the
    // first wait can do without this object.
    const QDBusConnection bus = bus_;
    const int timeoutMs = options_.callTimeoutMs;
    SpotifyAppProbe result;
    if (checkInstalled) {
        const SpotifyInstallPolicy::Places places = SpotifyInstallPolicy::places(options_.environment);
        // The file checks block, so they run on the queue, with the places copied into the lambda.
        // Without checkInstalled, result.installed keeps its default.
        result.installed = co_await files_.run([places] { return installedAt(places); });
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << QString::fromLatin1(busName);
    const QDBusMessage reply = co_await call(bus, timeoutMs, ask);
    // No owner is an error reply; so is a bus that does not answer.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        bool ok = false;
        const qint64 pid = reply.arguments().constFirst().toLongLong(&ok);
        if (ok && pid > 0) {
            result.pid = pid;
        }
    }
    // Only a proper reply updates the flag. A time-out or an error leaves it as the name watcher
    // last set it.
    if (self && reply.type() == QDBusMessage::ReplyMessage) {
        self->hasOwner_ = result.pid.has_value();
    }
    co_return result;
}

QCoro::Task<QDBusMessage> SpotifyMprisApp::call(QDBusConnection bus, int timeoutMs, QDBusMessage message)
{
    // Static and with its parameters by value, so the frame holds all it needs while it waits. A
    // time-out or a refusal comes back as an error message, which is why callers look at the
    // reply's type. The probe's question to the bus itself goes this way too.
    co_return co_await bus.asyncCall(message, timeoutMs);
}

QDBusMessage SpotifyMprisApp::playerCall(const QString& method) const
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(busName), kObjectPath, kPlayerInterface, method);
}

QDBusMessage SpotifyMprisApp::propertiesCall(const QString& method) const
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(busName), kObjectPath, kPropertiesInterface, method);
}

QCoro::Task<std::optional<QVariantMap>> SpotifyMprisApp::playerProperties(QDBusConnection bus, int timeoutMs,
                                                                         QDBusMessage getAll)
{
    // GetAll takes the interface name as its one argument; callers hand in the bare message from
    // propertiesCall.
    getAll << kPlayerInterface;
    const QDBusMessage reply = co_await call(bus, timeoutMs, getAll);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return std::nullopt;
    }
    const QVariant properties = plain(reply.arguments().constFirst());
    // A first argument that is no a{sv} does not come out of plain as a map, and is treated like
    // no answer.
    if (properties.typeId() != QMetaType::QVariantMap) {
        co_return std::nullopt;
    }
    co_return properties.toMap();
}

QCoro::Task<std::optional<SpotifyAppNowPlaying>> SpotifyMprisApp::readNowPlaying()
{
    const std::optional<QVariantMap> properties =
        co_await playerProperties(bus_, options_.callTimeoutMs, propertiesCall(QStringLiteral("GetAll")));
    if (!properties) {
        co_return std::nullopt;
    }
    // None means that the client did not answer; a map that did arrive is left to
    // SpotifyAppPolicy::reading to accept or refuse.
    co_return SpotifyAppPolicy::reading(SpotifyMprisPolicy::rawReading(*properties));
}

QCoro::Task<void> SpotifyMprisApp::transport(SpotifyTransportVerb verb)
{
    QString method;
    switch (verb) {
    case SpotifyTransportVerb::playPause:
        method = QStringLiteral("PlayPause");
        break;
    case SpotifyTransportVerb::play:
        method = QStringLiteral("Play");
        break;
    case SpotifyTransportVerb::pause:
        method = QStringLiteral("Pause");
        break;
    case SpotifyTransportVerb::next:
        method = QStringLiteral("Next");
        break;
    case SpotifyTransportVerb::previous:
        method = QStringLiteral("Previous");
        break;
    }
    co_await call(bus_, options_.callTimeoutMs, playerCall(method));
}

QCoro::Task<void> SpotifyMprisApp::setPosition(double seconds)
{
    // The position is set on the track playing now, named by its id.
    const QDBusConnection bus = bus_;
    const int timeoutMs = options_.callTimeoutMs;
    // Built before the first wait, because playerCall is a member and the object may be gone
    // afterwards.
    QDBusMessage setPosition = playerCall(QStringLiteral("SetPosition"));
    const std::optional<QVariantMap> properties =
        co_await playerProperties(bus, timeoutMs, propertiesCall(QStringLiteral("GetAll")));
    if (!properties) {
        co_return;
    }
    // Without a valid object path nothing is sent, so the request ends quietly with the position
    // unchanged.
    const std::optional<QString> track =
        SpotifyMprisPolicy::trackObjectPath(properties->value(QStringLiteral("Metadata")).toMap());
    if (!track) {
        co_return;
    }
    // The wrapper makes the id travel as an object path instead of a string, the type SetPosition
    // expects. For 12.5 seconds the second argument is 12500000.
    setPosition << QVariant::fromValue(QDBusObjectPath(*track)) << SpotifyMprisPolicy::microseconds(seconds);
    co_await call(bus, timeoutMs, setPosition);
}

QCoro::Task<void> SpotifyMprisApp::playTrack(const QString& uri)
{
    QDBusMessage open = playerCall(QStringLiteral("OpenUri"));
    // The address is copied into the message before the first wait, so the caller's string need
    // not live on.
    open << uri;
    co_await call(bus_, options_.callTimeoutMs, open);
}

QCoro::Task<void> SpotifyMprisApp::openPlaylist(const QString& uri)
{
    // OpenUri takes playlists and tracks alike. This is no coroutine itself; it hands on the task
    // of playTrack.
    return playTrack(uri);
}

QCoro::Task<std::optional<QString>> SpotifyMprisApp::soundVolume()
{
    const std::optional<QVariantMap> properties =
        co_await playerProperties(bus_, options_.callTimeoutMs, propertiesCall(QStringLiteral("GetAll")));
    if (!properties) {
        co_return std::nullopt;
    }
    const QVariant volume = properties->value(QStringLiteral("Volume"));
    if (volume.typeId() != QMetaType::Double) {
        co_return std::nullopt;
    }
    // The player's scale runs from 0.0 to 1.0, the caller's from 0 to 100: 0.42 becomes "42".
    co_return QString::number(volume.toDouble() * 100.0, 'f', 0);
}

QCoro::Task<void> SpotifyMprisApp::setSoundVolume(int level)
{
    QDBusMessage set = propertiesCall(QStringLiteral("Set"));
    // Set expects its value as a variant, hence the QDBusVariant around the number. The level is
    // clamped before it is scaled: 42 gives 0.42, 130 gives 1.0.
    set << kPlayerInterface << QStringLiteral("Volume")
        << QVariant::fromValue(QDBusVariant(std::clamp(level, 0, 100) / 100.0));
    co_await call(bus_, options_.callTimeoutMs, set);
}

bool SpotifyMprisApp::openInFront()
{
    if (!hasOwner_) {
        // A client started from here opens its window.
        return launchHidden();
    }
    const QDBusMessage raise =
        QDBusMessage::createMethodCall(QString::fromLatin1(busName), kObjectPath, kRoot, QStringLiteral("Raise"));
    // The reply is not waited for, so true means that the request was sent, not that the window
    // came up.
    bus_.asyncCall(raise, options_.callTimeoutMs);
    return true;
}

bool SpotifyMprisApp::launchHidden()
{
    // The client has no switch to start unseen; it starts detached, in the
    // background of whatever the user is doing, and we never raise it.
    const SpotifyInstallPolicy::Places places = SpotifyInstallPolicy::places(options_.environment);
    // A program on the search path wins over the Flatpak.
    for (const QString& folder : places.programFolders) {
        const QFileInfo program(folder + QStringLiteral("/spotify"));
        if (program.isFile() && program.isExecutable()) {
            return QProcess::startDetached(program.filePath(), {});
        }
    }
    for (const QString& entry : places.desktopEntries) {
        // Only the Flatpak's entry leads to a start here. Other desktop entries count for
        // installedAt but give false if no program was found above.
        if (entry.endsWith(QStringLiteral("/com.spotify.Client.desktop")) && QFileInfo(entry).isFile()) {
            return QProcess::startDetached(QStringLiteral("flatpak"),
                                           {QStringLiteral("run"), QStringLiteral("com.spotify.Client")});
        }
    }
    return false;
}

bool SpotifyMprisApp::processAlive(const QString& procRoot, qint64 pid, const QString& expectedName)
{
    if (pid <= 0) {
        return false;
    }
    QFile stat(procRoot + QLatin1Char('/') + QString::number(pid) + QStringLiteral("/stat"));
    // A process that has ended has no folder in the process table, so a failed open means not
    // alive.
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray line = stat.read(kStatLineCap);
    return ProcStatPolicy::isAlive(ProcStatPolicy::parse(line), pid, expectedName);
}

bool SpotifyMprisApp::processAlive(qint64 pid) const
{
    return processAlive(options_.procRoot, pid, QString::fromLatin1(processName));
}

} // namespace larkspin
