/*
 * Asks logind over D-Bus for this process's session and keeps two of its properties as one set of
 * facts. The constructor starts a chain of asynchronous calls; the first that returns an object
 * path leads to follow, whose property follower then drives update. The facts stay empty when the
 * bus is not connected or both calls fail.
 */
#include "platform/linux/LogindLoginSession.h"

#include "platform/linux/DBusPropertyFollower.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace larkspin {

namespace {

constexpr int kSessionCallTimeoutMs = 5000;

// A missing key gives an invalid QVariant, which fails the type test just as a value of another
// type does; nothing is converted to a Boolean.
std::optional<bool> boolean(const QVariantMap& values, const char* name)
{
    const QVariant value = values.value(QString::fromLatin1(name));
    return value.userType() == QMetaType::Bool ? std::optional(value.toBool()) : std::nullopt;
}

} // namespace

LogindLoginSession::LogindLoginSession(const QDBusConnection& bus, QObject* parent) : LoginSession(parent), bus_(bus)
{
    if (!bus_.isConnected()) {
        return;
    }
    const auto pid = static_cast<uint>(QCoreApplication::applicationPid());
    findSession(QStringLiteral("GetSessionByPID"), QVariant::fromValue(pid), [this] {
        findSession(QStringLiteral("GetSession"), QString::fromLatin1(autoSession), [] {});
    });
}

void LogindLoginSession::findSession(const QString& method, const QVariant& argument, std::function<void()> fallback)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(managerPath),
                                                       QString::fromLatin1(managerInterface), method);
    call << argument;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kSessionCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, fallback = std::move(fallback)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const QDBusMessage reply = done->reply();
                // The signature test guarantees exactly one argument, an object path, for
                // constFirst to read. An error or a timeout comes as another message type and runs
                // the fallback.
                if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("o")) {
                    follow(reply.arguments().constFirst().value<QDBusObjectPath>().path());
                } else {
                    fallback();
                }
            });
}

void LogindLoginSession::follow(const QString& sessionPath)
{
    properties_ = new DBusPropertyFollower(bus_, QString::fromLatin1(service), sessionPath,
                                           QString::fromLatin1(sessionInterface), this);
    connect(properties_, &DBusPropertyFollower::valuesChanged, this, &LogindLoginSession::update);
}

void LogindLoginSession::update()
{
    std::optional<Facts> now;
    if (const auto& values = properties_->values()) {
        const auto active = boolean(*values, "Active");
        const auto locked = boolean(*values, "LockedHint");
        if (active && locked) {
            now = Facts{.active = *active, .locked = *locked};
        }
    }
    // Losing the properties clears facts_ without a signal, so the same values coming back count
    // as a change and are announced again. facts_ is set before the emit, so a slot that calls
    // facts() sees the new state.
    const bool announce = now && now != facts_;
    facts_ = now;
    if (announce) {
        emit factsChanged(*now);
    }
}

} // namespace larkspin
