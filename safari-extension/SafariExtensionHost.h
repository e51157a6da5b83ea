#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

// One web page as Safari hands it to its extension. The object is the
// page's identity: two objects are two pages, even for one tab.
class SafariPage {
public:
    virtual ~SafariPage() = default;
    // A named message to the page's script; returns at once.
    virtual void dispatchMessageToScript(const QString& name, const std::optional<QVariantMap>& userInfo) = 0;
};

class SafariTab {
public:
    virtual ~SafariTab() = default;
    // The tab's pages; none or an empty list when Safari gives none.
    virtual void getPages(std::function<void(std::optional<QList<std::shared_ptr<SafariPage>>>)> done) = 0;
    virtual void getActivePage(std::function<void(std::shared_ptr<SafariPage>)> done) = 0;
};

class SafariWindow {
public:
    virtual ~SafariWindow() = default;
    virtual void getAllTabs(std::function<void(QList<std::shared_ptr<SafariTab>>)> done) = 0;
};

// What the Safari extension program asks of Safari: the walk over every
// window, tab and page, and bringing the containing app forward. Every
// completion may run on a thread of Safari's choosing, once.
class SafariExtensionHost {
public:
    virtual ~SafariExtensionHost() = default;
    virtual void getAllWindows(std::function<void(QList<std::shared_ptr<SafariWindow>>)> done) = 0;
    // Activates the containing app with all its windows.
    virtual void activateHostApplication() = 0;
};

} // namespace larkspin
