#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/RealTimeWait.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace larkspin::test {

// An X server of the test's own (Xvfb on a display number it picks itself),
// with no compositor and a white root window, and on demand a tray host
// (trayer) on it. Header-only so that test mains and tests can both use it.
class VirtualDisplay {
public:
    // Empty on success, else why not.
    QString start()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            return QStringLiteral("Xvfb is not installed (scripts/install-deps installs it)");
        }
        // A test that crashes takes its X server with it.
        QProcess& server = server_.prepare(SIGTERM);
        server.setProcessChannelMode(QProcess::SeparateChannels);
        if (const QString failed = server_.start(QStringLiteral("Xvfb"),
                                                 {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                  QStringLiteral("-screen"), QStringLiteral("0"),
                                                  QStringLiteral("1440x900x24"), QStringLiteral("-nolisten"),
                                                  QStringLiteral("tcp"), QStringLiteral("-wr")});
            !failed.isEmpty()) {
            return failed;
        }
        // Xvfb writes the display's number once it takes connections.
        if (const QString failed = server_.waitUntilUp(QStringLiteral("display number on its output"),
                                                       [&server] { return server.canReadLine(); });
            !failed.isEmpty()) {
            return failed;
        }
        const QString number = QString::fromUtf8(server.readLine()).trimmed();
        name_ = QLatin1Char(':') + number;
        return {};
    }

    // Whether the tray's panel keeps its strip of the screen's top from
    // other windows (a partial strut, which the window manager takes off the
    // work area) or lies over them.
    enum class TraySpace { shared, reserved };

    // Starts trayer on the display, a 24-pixel panel at the top, and waits
    // until its panel is there. Empty on success, else why not.
    QString startTray(TraySpace space = TraySpace::shared)
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
            return QStringLiteral("trayer is not installed (scripts/install-deps installs it)");
        }
        tray_.prepare(SIGTERM).setProcessEnvironment(environment());
        QStringList arguments = {QStringLiteral("--edge"),      QStringLiteral("top"),     QStringLiteral("--align"),
                                 QStringLiteral("right"),       QStringLiteral("--widthtype"),
                                 QStringLiteral("request"),     QStringLiteral("--height"), QStringLiteral("24")};
        if (space == TraySpace::reserved) {
            arguments << QStringLiteral("--SetDockType") << QStringLiteral("true")
                      << QStringLiteral("--SetPartialStrut") << QStringLiteral("true");
        }
        if (const QString failed = tray_.start(QStringLiteral("trayer"), arguments); !failed.isEmpty()) {
            return failed;
        }
        return tray_.waitUntilUp(QStringLiteral("tray panel on the display"), [this] { return trayShown(); });
    }

    // Whether a tray host owns the screen's tray and its panel is mapped:
    // what a status item needs to be embedded and seen. Asked over the
    // test's own connection, cheap enough to ask often on a loaded machine.
    bool trayShown()
    {
        if (!connect()) {
            return false;
        }
        if (!selectionOwned("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber_))) {
            return false;
        }
        // With no window manager the panel is a child of the root window.
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) {
            return false;
        }
        bool shown = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !shown; ++i) {
            xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
            const bool mapped = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(attributes);
            if (!mapped) {
                continue;
            }
            xcb_get_property_reply_t* wmClass = xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, children[i], XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
            if (wmClass) {
                const QByteArray value(static_cast<const char*>(xcb_get_property_value(wmClass)),
                                       xcb_get_property_value_length(wmClass));
                static const char kTrayerPanel[] = "panel\0trayer";
                shown = value == QByteArray(kTrayerPanel, sizeof kTrayerPanel);
                std::free(wmClass);
            }
        }
        std::free(tree);
        return shown;
    }

    // The window managers a test can start; each keeps windows below the
    // others (_NET_WM_STATE_BELOW) and stacks them its own way.
    enum class WindowManager { openbox, xfwm4 };

    static QString programOf(WindowManager windowManager)
    {
        return windowManager == WindowManager::openbox ? QStringLiteral("openbox") : QStringLiteral("xfwm4");
    }

    // Empty when the window manager is installed, else why it cannot start:
    // openbox comes with scripts/install-deps, xfwm4 (with the settings
    // service it reads, xfconfd) only where someone installed it.
    static QString missing(WindowManager windowManager)
    {
        if (windowManager == WindowManager::openbox) {
            return QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
                       ? QStringLiteral("openbox is not installed (scripts/install-deps installs it)")
                       : QString();
        }
        if (QStandardPaths::findExecutable(QStringLiteral("xfwm4")).isEmpty()) {
            return QStringLiteral("xfwm4 is not installed (scripts/install-deps leaves it out)");
        }
        return settingsServiceFile().isEmpty()
                   ? QStringLiteral("xfwm4's settings service (xfconfd) is not installed")
                   : QString();
    }

    // Starts the window manager on the display (openbox unless told) and
    // waits until it manages the screen. One of another kind that runs is
    // stopped first. Empty on success, else why not.
    QString startWindowManager(WindowManager windowManager = WindowManager::openbox)
    {
        if (const QString why = missing(windowManager); !why.isEmpty()) {
            return why;
        }
        if (windowManager_.isRunning() && runningWindowManager_ == windowManager) {
            return {};
        }
        windowManager_.stop();
        // One stopped earlier leaves its root properties behind: they must
        // not pass for the new one's.
        deleteRootProperty("_NET_SUPPORTING_WM_CHECK");
        deleteRootProperty("_NET_CLIENT_LIST");
        deleteRootProperty("_NET_SUPPORTED");
        QProcessEnvironment env = environment();
        // openbox lists its clients once it manages them; xfwm4 lists none
        // before it has one, and names what it supports once it has taken
        // the screen.
        QByteArray managing = "_NET_CLIENT_LIST";
        QStringList arguments = {QStringLiteral("--sm-disable")};
        if (windowManager == WindowManager::xfwm4) {
            // The display's compositor is xcompmgr (startCompositor), not
            // xfwm4's own.
            arguments = {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")};
            if (const QString failed = startSettingsBus(); !failed.isEmpty()) {
                return failed;
            }
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), settingsBus_->address());
            // Nor an accessibility bus, which the private bus does not offer.
            env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
            managing = "_NET_SUPPORTED";
        }
        windowManager_.prepare(SIGTERM).setProcessEnvironment(env);
        runningWindowManager_ = windowManager;
        if (const QString failed = windowManager_.start(programOf(windowManager), arguments); !failed.isEmpty()) {
            return failed;
        }
        // A window manager names its check window on the root window as it
        // starts: a window mapped before it manages the screen may be left
        // unmanaged and unmapped.
        return windowManager_.waitUntilUp(QStringLiteral("window manager on the display"), [this, managing] {
            return rootHasProperty("_NET_SUPPORTING_WM_CHECK") && rootHasProperty(managing);
        });
    }

    void stopWindowManager() { windowManager_.stop(); }

    // Starts xcompmgr on the display and waits until it owns the screen's
    // compositing selection. Empty on success, else why not.
    QString startCompositor()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty()) {
            return QStringLiteral("xcompmgr is not installed (scripts/install-deps installs it)");
        }
        compositor_.prepare(SIGTERM).setProcessEnvironment(environment());
        if (const QString failed = compositor_.start(QStringLiteral("xcompmgr"), {}); !failed.isEmpty()) {
            return failed;
        }
        return compositor_.waitUntilUp(QStringLiteral("compositor on the display"), [this] {
            return selectionOwned("_NET_WM_CM_S" + QByteArray::number(screenNumber_));
        });
    }

    // Stops the compositor started by startCompositor(), and waits until the
    // selection is free again.
    void stopCompositor()
    {
        compositor_.stop();
        waitUntil([this] { return !selectionOwned("_NET_WM_CM_S" + QByteArray::number(screenNumber_)); }, 5000, 20);
    }

    void stop()
    {
        if (connection_) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
        compositor_.stop();
        windowManager_.stop();
        settingsBus_.reset();
        tray_.stop();
        server_.stop();
    }

    // ":N".
    QString name() const { return name_; }

    // This process's environment pointed at the display, on the X11 platform.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
        return env;
    }

    // Runs xdotool on the display and waits for it; what it printed.
    QString xdotool(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral("xdotool"), arguments);
        process.waitForFinished(kPeerBudgetMs);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // The root window's pixels in `area`, read from the server over a
    // connection of the test's own; empty when they cannot be read. Cheap
    // enough to compare pictures many times a second on a loaded machine,
    // where starting a program for each picture is not.
    QByteArray grab(const QRect& area)
    {
        if (!connect()) {
            return {};
        }
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0U);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        if (!reply) {
            return {};
        }
        QByteArray pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)), xcb_get_image_data_length(reply));
        std::free(reply);
        return pixels;
    }

private:
    // Where the session's bus learns to start xfconfd; empty when it is not
    // installed.
    static QString settingsServiceFile()
    {
        return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                      QStringLiteral("dbus-1/services/org.xfce.Xfconf.service"));
    }

    // xfwm4 will not run without its settings, which it reads from xfconfd
    // over the session bus: a bus of this display's own, which starts
    // xfconfd when asked, over a settings folder of its own, so neither the
    // user's desktop nor another test's is read or written.
    QString startSettingsBus()
    {
        if (settingsBus_) {
            return {};
        }
        settingsFolder_ = std::make_unique<QTemporaryDir>();
        const QString services = settingsFolder_->filePath(QStringLiteral("services"));
        if (!settingsFolder_->isValid() || !QDir().mkpath(services)
            || !QFile::copy(settingsServiceFile(), services + QStringLiteral("/org.xfce.Xfconf.service"))) {
            return QStringLiteral("cannot set up a folder for xfconfd");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder_->filePath(QStringLiteral("config")));
        settingsBus_ = std::make_unique<PrivateSessionBus>();
        return settingsBus_->start(services, env);
    }

    xcb_atom_t atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(name.size()), name.constData()),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    }

    bool selectionOwned(const QByteArray& selection)
    {
        if (!connect()) {
            return false;
        }
        const xcb_atom_t name = atom(selection);
        if (name == XCB_ATOM_NONE) {
            return false;
        }
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, name), nullptr);
        const bool owned = owner && owner->owner != XCB_NONE;
        std::free(owner);
        return owned;
    }

    bool rootHasProperty(const QByteArray& property)
    {
        if (!connect()) {
            return false;
        }
        const xcb_atom_t name = atom(property);
        if (name == XCB_ATOM_NONE) {
            return false;
        }
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
        const bool present = reply && reply->type != XCB_ATOM_NONE;
        std::free(reply);
        return present;
    }

    void deleteRootProperty(const QByteArray& property)
    {
        if (!connect()) {
            return;
        }
        if (const xcb_atom_t name = atom(property); name != XCB_ATOM_NONE) {
            xcb_delete_property(connection_, root_, name);
            xcb_flush(connection_);
        }
    }

    // The test's own connection to the server, opened on first use.
    bool connect()
    {
        if (connection_) {
            return true;
        }
        connection_ = xcb_connect(name_.toLatin1().constData(), &screenNumber_);
        if (xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
            return false;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber_ && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        root_ = it.data->root;
        return true;
    }

    xcb_connection_t* connection_ = nullptr;
    int screenNumber_ = 0;
    xcb_window_t root_ = 0;
    // Stopped in the reverse order: the tray host before its display.
    ChildProcess server_;
    ChildProcess tray_;
    ChildProcess windowManager_;
    WindowManager runningWindowManager_ = WindowManager::openbox;
    std::unique_ptr<QTemporaryDir> settingsFolder_;
    std::unique_ptr<PrivateSessionBus> settingsBus_;
    ChildProcess compositor_;
    QString name_;
};

// The display a display test's main started for this run, or none.
inline VirtualDisplay*& displayOfThisRun()
{
    static VirtualDisplay* display = nullptr;
    return display;
}

} // namespace larkspin::test
