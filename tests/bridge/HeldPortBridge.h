#pragma once

#include "bridge/YouTubeBridgePolicy.h"
#include "bridge/YouTubeSafariExtensionBridge.h"
#include "core/AppNotifications.h"
#include "core/async/ManualClock.h"
#include "tests/support/FreePort.h"

#include <QStringList>
#include <QTcpServer>

#include <memory>

namespace larkspin::test {

// A bridge on the manual clock whose port a listener of the test holds, as
// when a second copy of the app runs from another home. The bridge's log
// lines are kept; start() is the test's.
struct HeldPortBridge {
    HeldPortBridge()
        : port(freeLoopbackPort())
    {
        held = holder.listen(QHostAddress::LocalHost, port);
        YouTubeSafariExtensionBridge::Settings settings;
        settings.port = port;
        settings.log = [this](const QString& line) { lines << line; };
        bridge = std::make_unique<YouTubeSafariExtensionBridge>(clock, hub, settings);
    }

    // Lets the port go and gives the bridge its next retry. False when
    // another program on the machine took the freed port first (an
    // outgoing connection may be handed it), which says nothing of the
    // bridge.
    bool release()
    {
        holder.close();
        clock.advance(YouTubeBridgePolicy::listenerRetryCeiling);
        if (bridge->isListening()) {
            return true;
        }
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, port);
    }

    // The bridge's words while the port is held.
    QString inUseText() const
    {
        return QStringLiteral("Larkspin's connection port (%1) is in use by another app. Retrying…").arg(port);
    }

    QTcpServer holder;
    quint16 port;
    // False when another program took the port meanwhile.
    bool held = false;
    ManualClock clock;
    AppNotifications hub;
    QStringList lines;
    std::unique_ptr<YouTubeSafariExtensionBridge> bridge;
};

} // namespace larkspin::test
