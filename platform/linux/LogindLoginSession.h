#pragma once

#include "platform/LoginSession.h"

#include <QDBusConnection>

#include <functional>

namespace larkspin {

class DBusPropertyFollower;

// This process's logind session on the system bus: its "Active" and
// "LockedHint", read at start and followed as logind announces them. The
// session is the one logind counts this process in; a process started
// outside any session (a user service) takes the one logind picks for the
// user under "auto", asked through GetSession so that its real object path,
// the one its signals come from, is followed. No facts without logind,
// without a session, or while either property is not a Boolean.
class LogindLoginSession final : public LoginSession {
    Q_OBJECT
public:
    static constexpr char service[] = "org.freedesktop.login1";
    static constexpr char managerPath[] = "/org/freedesktop/login1";
    static constexpr char managerInterface[] = "org.freedesktop.login1.Manager";
    static constexpr char sessionInterface[] = "org.freedesktop.login1.Session";
    static constexpr char autoSession[] = "auto";

    // The app passes the system bus, tests a private one.
    explicit LogindLoginSession(const QDBusConnection& bus, QObject* parent = nullptr);

    std::optional<Facts> facts() const override { return facts_; }

private:
    // Asks the manager for a session path; `fallback` runs when it has none.
    void findSession(const QString& method, const QVariant& argument, std::function<void()> fallback);
    void follow(const QString& sessionPath);
    void update();

    QDBusConnection bus_;
    DBusPropertyFollower* properties_ = nullptr;
    std::optional<Facts> facts_;
};

} // namespace larkspin
