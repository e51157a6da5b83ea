/*
 * Keeps the wanted shortcuts in step with one portal session. Registering or dropping a shortcut
 * edits wanted_ and schedules a bind for the next turn. The bind closes the old session, makes a
 * new one, offers it a copy of the wanted set and sorts the answer into bound_ and lost shortcuts.
 * Portal signals are checked against sessionPath_ and bound_ before they become presses or trigger
 * changes. A bind looks at its stop token after each wait, because a newer bind, a closed session
 * or a new portal owner may have replaced the state it began with.
 */
#include "platform/linux/PortalHotKeyRegistrar.h"

#include "core/async/NextTurn.h"
#include "platform/linux/PortalRequest.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPair>

namespace larkspin {

namespace {

using ShortcutList = QList<QPair<QString, QVariantMap>>;

const QString portalService = QString::fromLatin1(DesktopPortal::service);
const QString portalPath = QString::fromLatin1(DesktopPortal::path);

} // namespace

// Blocks the calling thread on a property read, while the other portal calls of this class are
// asynchronous.
std::optional<unsigned> PortalHotKeyRegistrar::offeredVersion(const QDBusConnection& bus, int timeoutMs)
{
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(portalService, portalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(interface) << QStringLiteral("version");
    const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    // Get answers the property inside a variant, so it is unpacked once. A value of another type
    // than uint32, or a version of 0, counts as no offer.
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.userType() != QMetaType::UInt || value.toUInt() == 0) {
        return std::nullopt;
    }
    return value.toUInt();
}

PortalHotKeyRegistrar::PortalHotKeyRegistrar(const QDBusConnection& bus, unsigned version, QObject* parent)
    : HotKeyRegistrar(parent), bus_(bus), version_(version)
{
    // QtDBus can marshal the list that BindShortcuts takes only once both the pair and the list of
    // pairs are registered.
    qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
    qDBusRegisterMetaType<ShortcutList>();
    // Matched on the portal's name: QtDBus lets through only what its owner sends.
    const QString iface = QString::fromLatin1(interface);
    bus_.connect(portalService, portalPath, iface, QStringLiteral("Activated"), this,
                 SLOT(onActivated(QDBusMessage)));
    bus_.connect(portalService, portalPath, iface, QStringLiteral("Deactivated"), this,
                 SLOT(onDeactivated(QDBusMessage)));
    bus_.connect(portalService, portalPath, iface, QStringLiteral("ShortcutsChanged"), this,
                 SLOT(onShortcutsChanged(QDBusMessage)));
    ownerWatch_ = std::make_unique<QDBusServiceWatcher>(portalService, bus_, QDBusServiceWatcher::WatchForOwnerChange);
    connect(ownerWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { onPortalOwnerChanged(newOwner); });
}

PortalHotKeyRegistrar::~PortalHotKeyRegistrar()
{
    // Cancelled before the session is closed, so that no bind is still in force when its session
    // goes.
    binding_.cancel();
    closeSession();
}

int PortalHotKeyRegistrar::registerHotKey(std::uint32_t id, int keyCode, int modifiers)
{
    const Wish wish{keyCode, modifiers};
    if (const auto it = refused_.constFind(id); it != refused_.cend() && *it == wish) {
        return refusedByDesktop;
    }
    // An id is never in refused_ and wanted_ at once: loseAll moves it from wanted_ to refused_,
    // and the refusal is dropped here before the id is wanted again with another chord.
    refused_.remove(id);
    // The same chord is already bound or on its way, so the session is not rebuilt for it.
    if (const auto it = wanted_.find(id); it != wanted_.end() && it->second == wish) {
        return ok;
    }
    wanted_[id] = wish;
    scheduleBind();
    return ok;
}

void PortalHotKeyRegistrar::unregisterHotKey(std::uint32_t id)
{
    // An id that is not wanted, or was lost already, costs no new session. A remembered refusal
    // stays, so the same chord asked again is still refused at once.
    if (wanted_.erase(id) == 0) {
        return;
    }
    bound_.remove(id);
    down_.remove(id);
    scheduleBind();
}

// Schedules no bind, so a new description reaches the desktop with the next one. The name is also
// the id by which portal signals are matched, so it has to stay the same while a session that was
// bound with it is in use.
void PortalHotKeyRegistrar::describeHotKey(std::uint32_t id, const QString& name, const QString& description)
{
    names_.insert(id, Name{name, description});
}

void PortalHotKeyRegistrar::configureTriggers()
{
    if (!canConfigureTriggers() || sessionPath_.isEmpty()) {
        return;
    }
    // The reply is not awaited: keys the user changes come back through onShortcutsChanged.
    QDBusMessage call = portalCall(QStringLiteral("ConfigureShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QString() << QVariantMap();
    bus_.asyncCall(call);
}

void PortalHotKeyRegistrar::scheduleBind()
{
    // Registrations come in runs (every action at launch, a recording's
    // drop and retake): one bind takes the whole run.
    if (bindPending_) {
        return;
    }
    bindPending_ = true;
    onNextTurn(this, [this] {
        // Cleared before the bind starts, so that a change made from then on can schedule another
        // one instead of being taken for part of this run.
        bindPending_ = false;
        binding_.replace([this](std::stop_token stop) { return bind(stop); });
    });
}

QDBusMessage PortalHotKeyRegistrar::portalCall(const QString& method) const
{
    return QDBusMessage::createMethodCall(portalService, portalPath, QString::fromLatin1(interface), method);
}

// One counter serves every request of this object, so two requests never share a token and thus a
// request path: the first call gets larkspin_shortcuts1, the next larkspin_shortcuts2.
QString PortalHotKeyRegistrar::nextToken()
{
    return QStringLiteral("larkspin_shortcuts%1").arg(++requests_);
}

// Makes two or three calls: CreateSession, BindShortcuts, and ListShortcuts if the bind's answer
// has no list. It works from `asked`, a snapshot, because wanted_ may change during each wait;
// adoptBound and loseAll compare the two before they touch an entry.
QCoro::Task<> PortalHotKeyRegistrar::bind(std::stop_token stop)
{
    // Comes before the check for an empty set, so that dropping the last shortcut also ends its
    // session.
    closeSession();
    if (wanted_.empty()) {
        co_return;
    }
    const std::map<std::uint32_t, Wish> asked = wanted_;
    // A copy, so that the path for an overtaken bind can close its session after the wait without
    // using a member of this object.
    QDBusConnection bus = bus_;

    const QString createToken = nextToken();
    QDBusMessage create = portalCall(QStringLiteral("CreateSession"));
    // The session's token only has to be fresh; its path is read from the answer, not worked out
    // from the token.
    create << QVariantMap{{QStringLiteral("handle_token"), createToken},
                          {QStringLiteral("session_handle_token"),
                           QStringLiteral("larkspin_session%1").arg(++sessions_)}};
    const Result<PortalResponse> created = co_await askPortal(bus, create, createToken);
    const QString session = created && created->code == PortalResponse::done
                                ? PortalShortcutsPolicy::sessionHandle(created->results.value(
                                      QStringLiteral("session_handle")))
                                : QString();
    if (stop.stop_requested()) {
        if (!session.isEmpty()) {
            // Made for a bind that was overtaken: nobody will use it.
            bus.asyncCall(QDBusMessage::createMethodCall(portalService, session,
                                                         QString::fromLatin1(DesktopPortal::sessionInterface),
                                                         QStringLiteral("Close")));
        }
        co_return;
    }
    if (session.isEmpty()) {
        // Only a cancel (code 1) is a refusal worth remembering. A failed call or any other code
        // is reported as noConnection, and the same chord may then be tried again.
        loseAll(asked, created && created->code == PortalResponse::cancelled ? refusedByDesktop : noConnection,
                created && created->code == PortalResponse::cancelled);
        co_return;
    }
    // Set and listened on before the shortcuts are bound, so that a Closed arriving during the
    // next waits reaches onSessionClosed, which cancels this bind.
    sessionPath_ = session;
    listenToClosed(true);

    ShortcutList shortcuts;
    for (const auto& [id, wish] : asked) {
        QVariantMap details{{QStringLiteral("description"), names_.value(id).description}};
        // A chord the portal has no spelling for is still offered, without a preferred trigger,
        // which leaves the keys to the desktop.
        if (const auto trigger = PortalShortcutsPolicy::preferredTrigger(wish.keyCode, wish.modifiers)) {
            details.insert(QStringLiteral("preferred_trigger"), *trigger);
        }
        shortcuts.append({shortcutId(id), details});
    }
    const QString bindToken = nextToken();
    QDBusMessage bindCall = portalCall(QStringLiteral("BindShortcuts"));
    bindCall << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(shortcuts) << QString()
             << QVariantMap{{QStringLiteral("handle_token"), bindToken}};
    const Result<PortalResponse> bound = co_await askPortal(bus, bindCall, bindToken);
    // No Close here, unlike after the first wait: the session is already in sessionPath_, so
    // whatever stopped this bind closes or forgets it there.
    if (stop.stop_requested()) {
        co_return;
    }
    if (!bound || bound->code != PortalResponse::done) {
        const bool declined = bound && bound->code == PortalResponse::cancelled;
        loseAll(asked, declined ? refusedByDesktop : noConnection, declined);
        co_return;
    }
    std::optional<QList<PortalShortcutsPolicy::BoundShortcut>> list =
        PortalShortcutsPolicy::boundShortcuts(bound->results.value(QStringLiteral("shortcuts")));
    if (!list) {
        // Some desktops answer the bind without the list: ask for it.
        const QString listToken = nextToken();
        QDBusMessage listCall = portalCall(QStringLiteral("ListShortcuts"));
        listCall << QVariant::fromValue(QDBusObjectPath(session))
                 << QVariantMap{{QStringLiteral("handle_token"), listToken}};
        const Result<PortalResponse> listed = co_await askPortal(bus, listCall, listToken);
        if (stop.stop_requested()) {
            co_return;
        }
        if (listed && listed->code == PortalResponse::done) {
            list = PortalShortcutsPolicy::boundShortcuts(listed->results.value(QStringLiteral("shortcuts")));
        }
    }
    // No list at all means nothing is known about what was bound, so the whole set is lost without
    // a remembered refusal. An empty list is an answer: adoptBound then treats every shortcut as
    // refused.
    if (!list) {
        loseAll(asked, noConnection, false);
        co_return;
    }
    adoptBound(asked, *list);
}

// Splits `asked` by the desktop's list. With ids 1 and 2 asked and only 1 listed, bound_ holds 1
// with its trigger text, and 2 is lost as refusedByDesktop and remembered.
void PortalHotKeyRegistrar::adoptBound(const std::map<std::uint32_t, Wish>& asked,
                                       const QList<PortalShortcutsPolicy::BoundShortcut>& shortcuts)
{
    QHash<std::uint32_t, QString> bound;
    for (const PortalShortcutsPolicy::BoundShortcut& shortcut : shortcuts) {
        // idOf searches wanted_, which may have grown since the bind was asked, so ids outside
        // `asked` are dropped too; they have a bind of their own coming.
        if (const std::optional<std::uint32_t> id = idOf(shortcut.id); id && asked.count(*id)) {
            bound.insert(*id, shortcut.triggerDescription);
        }
    }
    std::map<std::uint32_t, Wish> leftOut;
    for (const auto& [id, wish] : asked) {
        if (!bound.contains(id)) {
            leftOut.emplace(id, wish);
        }
    }
    // Compared before bound_ is overwritten, and bound_ is overwritten before anything is emitted,
    // so a handler of `lost` already reads the new triggers.
    const bool changed = bound != bound_;
    bound_ = bound;
    loseAll(leftOut, refusedByDesktop, true);
    if (changed) {
        emit triggersChanged();
    }
}

void PortalHotKeyRegistrar::loseAll(const std::map<std::uint32_t, Wish>& asked, int status, bool remember)
{
    for (const auto& [id, wish] : asked) {
        // Only what is still wanted as it was asked: a later registration
        // has its own bind coming.
        const auto it = wanted_.find(id);
        if (it == wanted_.end() || it->second != wish) {
            continue;
        }
        wanted_.erase(it);
        bound_.remove(id);
        if (remember) {
            refused_.insert(id, wish);
        }
        // Emitted after the maps are updated, so a handler may register the id again from here.
        // The loop walks `asked` and not wanted_, so such a change does not disturb it.
        emit lost(id, status);
    }
}

void PortalHotKeyRegistrar::closeSession()
{
    if (sessionPath_.isEmpty()) {
        return;
    }
    // Has to come before the path is cleared, as the match is removed by that path. It also keeps
    // a Closed that follows our own Close from being taken for the desktop ending the session.
    listenToClosed(false);
    bus_.asyncCall(QDBusMessage::createMethodCall(portalService, sessionPath_,
                                                  QString::fromLatin1(DesktopPortal::sessionInterface),
                                                  QStringLiteral("Close")));
    sessionPath_.clear();
    // Releases in the old session are no longer heard. A key left in down_ would make its first
    // press in the next session look like a repeat. bound_ stays, so the trigger texts can be read
    // until the next bind answers.
    down_.clear();
}

// Works on the current sessionPath_, so it is called after the path is set and before it is
// cleared.
void PortalHotKeyRegistrar::listenToClosed(bool on)
{
    const QString iface = QString::fromLatin1(DesktopPortal::sessionInterface);
    if (on) {
        bus_.connect(portalService, sessionPath_, iface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed(QDBusMessage)));
    } else {
        bus_.disconnect(portalService, sessionPath_, iface, QStringLiteral("Closed"), this,
                        SLOT(onSessionClosed(QDBusMessage)));
    }
}

// The id by which the portal knows a shortcut: its given name, or one made from the number, so an
// unnamed 7 becomes "shortcut7".
QString PortalHotKeyRegistrar::shortcutId(std::uint32_t id) const
{
    const QString name = names_.value(id).id;
    return name.isEmpty() ? QStringLiteral("shortcut%1").arg(id) : name;
}

// Compares against the wanted ids instead of parsing the text, since a given name need not hold
// the number. Were two wanted ids to share a name, the lower one would be found, as the map is
// ordered.
std::optional<std::uint32_t> PortalHotKeyRegistrar::idOf(const QString& shortcutId) const
{
    for (const auto& [id, wish] : wanted_) {
        if (this->shortcutId(id) == shortcutId) {
            return id;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> PortalHotKeyRegistrar::boundIdOf(const QDBusMessage& message) const
{
    const QVariantList args = message.arguments();
    // The argument types are checked before the values are used, and the session must be the
    // current one, so late signals of an earlier session are ignored.
    if (sessionPath_.isEmpty() || args.size() < 2 || args.at(0).userType() != qMetaTypeId<QDBusObjectPath>()
        || args.at(0).value<QDBusObjectPath>().path() != sessionPath_ || args.at(1).userType() != QMetaType::QString) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> id = idOf(args.at(1).toString());
    // A shortcut that was offered but not bound, or was dropped while its session still stands,
    // gives nothing.
    return id && bound_.contains(*id) ? id : std::nullopt;
}

void PortalHotKeyRegistrar::onActivated(const QDBusMessage& message)
{
    const std::optional<std::uint32_t> id = boundIdOf(message);
    // A second activation without a release between is the key repeating.
    if (id && !down_.contains(*id)) {
        down_.insert(*id);
        emit pressed(*id);
    }
}

void PortalHotKeyRegistrar::onDeactivated(const QDBusMessage& message)
{
    if (const std::optional<std::uint32_t> id = boundIdOf(message)) {
        // Lets the next activation count as a press again; the release itself is not passed on.
        down_.remove(*id);
    }
}

void PortalHotKeyRegistrar::onShortcutsChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    if (sessionPath_.isEmpty() || args.size() < 2 || args.at(0).userType() != qMetaTypeId<QDBusObjectPath>()
        || args.at(0).value<QDBusObjectPath>().path() != sessionPath_) {
        return;
    }
    const auto shortcuts = PortalShortcutsPolicy::boundShortcuts(args.at(1));
    if (!shortcuts) {
        return;
    }
    bool changed = false;
    for (const PortalShortcutsPolicy::BoundShortcut& shortcut : *shortcuts) {
        const std::optional<std::uint32_t> id = idOf(shortcut.id);
        // Only the texts of shortcuts already bound are updated. One that the signal leaves out
        // keeps its text, and one that is not bound is not added, so nothing is gained or lost
        // here.
        if (id && bound_.contains(*id) && bound_.value(*id) != shortcut.triggerDescription) {
            bound_.insert(*id, shortcut.triggerDescription);
            changed = true;
        }
    }
    if (changed) {
        emit triggersChanged();
    }
}

void PortalHotKeyRegistrar::onSessionClosed(const QDBusMessage& message)
{
    if (message.path() != sessionPath_) {
        return;
    }
    // The desktop ended the session: its shortcuts no longer fire. They are
    // lost until asked again (the app asks on its next activation).
    listenToClosed(false);
    sessionPath_.clear();
    down_.clear();
    // The path, the held keys and any running bind are gone before the losses are reported, so a
    // handler that registers again starts from no session.
    binding_.cancel();
    // A copy, because loseAll erases from wanted_ while it walks the map it is given.
    const std::map<std::uint32_t, Wish> held = wanted_;
    // Not remembered as a refusal, so that asking for the same chord again makes a new bind.
    loseAll(held, refusedByDesktop, false);
}

void PortalHotKeyRegistrar::onPortalOwnerChanged(const QString& newOwner)
{
    // The session died with the portal that held it; nothing to close.
    binding_.cancel();
    if (!sessionPath_.isEmpty()) {
        listenToClosed(false);
        sessionPath_.clear();
    }
    down_.clear();
    // An empty owner means the portal has left the bus. wanted_ is kept and nothing is reported
    // lost here, so the whole set is bound again once a new owner appears.
    if (!newOwner.isEmpty() && !wanted_.empty()) {
        scheduleBind();
    }
}

} // namespace larkspin
