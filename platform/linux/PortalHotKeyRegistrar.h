#pragma once

#include "core/async/TaskSlot.h"
#include "platform/HotKeyRegistrar.h"
#include "platform/linux/PortalShortcutsPolicy.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>

#include <cstdint>
#include <map>
#include <memory>

class QDBusServiceWatcher;

namespace larkspin {

// Global shortcuts through the desktop portal's GlobalShortcuts interface,
// where no program may grab keys itself (a Wayland session). The app keeps
// one session: every change of the wanted shortcuts, and a restart of the
// portal, makes a new session and binds the whole set again (a session is
// bound once). A registration answers ok at once; the desktop's answer comes
// later: shortcuts it left out are `lost`, and the keys it bound are its
// `boundTrigger`. Activated presses and Deactivated releases are heard from
// the portal alone, and only for the current session. Main thread.
class PortalHotKeyRegistrar final : public HotKeyRegistrar {
    Q_OBJECT
public:
    static constexpr char interface[] = "org.freedesktop.portal.GlobalShortcuts";
    // The first version with ConfigureShortcuts, where the desktop lets the
    // user choose the keys.
    static constexpr unsigned configureVersion = 2;

    // The interface's version on `bus`'s portal; nothing where no portal
    // answers or it has no global shortcuts. Waits at most `timeoutMs`.
    static std::optional<unsigned> offeredVersion(const QDBusConnection& bus, int timeoutMs = 2000);

    PortalHotKeyRegistrar(const QDBusConnection& bus, unsigned version, QObject* parent = nullptr);
    ~PortalHotKeyRegistrar() override;

    bool isSupported() const override { return true; }
    int registerHotKey(std::uint32_t id, int keyCode, int modifiers) override;
    void unregisterHotKey(std::uint32_t id) override;
    void describeHotKey(std::uint32_t id, const QString& name, const QString& description) override;
    bool desktopBindsTriggers() const override { return true; }
    QString boundTrigger(std::uint32_t id) const override { return bound_.value(id); }
    bool canConfigureTriggers() const override { return version_ >= configureVersion; }
    void configureTriggers() override;

    // The session in force; empty before the first bind or after it closed.
    const QString& sessionPath() const { return sessionPath_; }

private slots:
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);

private:
    struct Wish {
        int keyCode = 0;
        int modifiers = 0;
        bool operator==(const Wish&) const = default;
    };
    struct Name {
        QString id;
        QString description;
    };

    void scheduleBind();
    QCoro::Task<> bind(std::stop_token stop);
    // The desktop's answer to binding `asked`: what it left out is lost.
    void adoptBound(const std::map<std::uint32_t, Wish>& asked,
                    const QList<PortalShortcutsPolicy::BoundShortcut>& shortcuts);
    // Every shortcut of `asked` is lost with `status`; `remember` keeps the
    // refusal for the same chord.
    void loseAll(const std::map<std::uint32_t, Wish>& asked, int status, bool remember);
    QDBusMessage portalCall(const QString& method) const;
    QString nextToken();
    void closeSession();
    void listenToClosed(bool on);
    QString shortcutId(std::uint32_t id) const;
    std::optional<std::uint32_t> idOf(const QString& shortcutId) const;
    // The id an Activated or Deactivated signal names, when it is the
    // current session's and a bound shortcut's.
    std::optional<std::uint32_t> boundIdOf(const QDBusMessage& message) const;
    void onPortalOwnerChanged(const QString& newOwner);

    QDBusConnection bus_;
    unsigned version_;
    std::unique_ptr<QDBusServiceWatcher> ownerWatch_;
    std::map<std::uint32_t, Wish> wanted_;
    QHash<std::uint32_t, Name> names_;
    // Bound by the desktop: id → its words for the keys.
    QHash<std::uint32_t, QString> bound_;
    // Left out by the desktop for the chord asked: asking the same again
    // answers at once rather than binding (and maybe asking the user) anew.
    QHash<std::uint32_t, Wish> refused_;
    QSet<std::uint32_t> down_;
    QString sessionPath_;
    int sessions_ = 0;
    int requests_ = 0;
    bool bindPending_ = false;
    TaskSlot binding_;
};

} // namespace larkspin
