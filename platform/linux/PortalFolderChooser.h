#pragma once

#include "platform/FolderChooser.h"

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
    static constexpr char service[] = "org.freedesktop.portal.Desktop";
    static constexpr char path[] = "/org/freedesktop/portal/desktop";
    static constexpr char interface[] = "org.freedesktop.portal.FileChooser";
    static constexpr char requestInterface[] = "org.freedesktop.portal.Request";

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

// The Response of one request object, as a signal to await.
class PortalResponseWatch final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void onResponse(uint response, const QVariantMap& results);

signals:
    void answered(uint response, const QVariantMap& results);
};

} // namespace larkspin
