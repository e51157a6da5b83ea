#pragma once

#include "platform/FolderChooser.h"
#include "platform/linux/PortalRequest.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace larkspin {

// The desktop's own folder chooser through the desktop portal
// (org.freedesktop.portal.FileChooser) where the session bus has one: the
// desktop draws it in its own style, in front of the app. Where no portal
// runs, or its chooser fails, `fallback` asks instead.
class PortalFolderChooser final : public FolderChooser {
public:
    static constexpr const char* service = DesktopPortal::service;
    static constexpr const char* path = DesktopPortal::path;
    static constexpr char interface[] = "org.freedesktop.portal.FileChooser";
    static constexpr const char* requestInterface = DesktopPortal::requestInterface;

    PortalFolderChooser(const QDBusConnection& bus, std::unique_ptr<FolderChooser> fallback);
    ~PortalFolderChooser() override;

    QCoro::Task<std::optional<QString>> chooseFolder(Request request) override;

private:
    // Whether a portal runs on the bus or the bus would start one.
    bool portalOnBus() const;

    QDBusConnection bus_;
    std::unique_ptr<FolderChooser> fallback_;
    int requests_ = 0;
    // Gone with the chooser: an answer that arrives later touches nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace larkspin
