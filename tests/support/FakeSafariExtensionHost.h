/*
 * Serves a tree of windows, tabs and pages, set by the test, to code that walks it through
 * callbacks. Each level hands out wrapper objects for the next, built from copies of the layout,
 * down to the page objects the test itself holds, so what the walker sends can be read back from
 * those. All completions go through the host's single queue, while messages to a page are recorded
 * on the sender's thread. The wrappers refer back to the host for that queue, so the host must
 * outlive them.
 */
#pragma once

#include "core/async/SerialQueue.h"
#include "safari-extension/SafariExtensionHost.h"

#include <QList>

#include <functional>
#include <mutex>

namespace larkspin::test {

// One page of the fake Safari: records every message the extension sends
// it, from whatever thread, and may answer through `onMessage`.
class FakeSafariPage final : public SafariPage {
public:
    struct Message {
        QString name;
        std::optional<QVariantMap> userInfo;
    };

    void dispatchMessageToScript(const QString& name, const std::optional<QVariantMap>& userInfo) override
    {
        std::function<void(const Message&)> answer;
        {
            // The lock covers only the recording and the copy of the handler. The handler runs
            // after it is released, so it may call messages() or clear() on this page; std::mutex
            // is not recursive, and calling it under the lock would deadlock.
            const std::lock_guard lock(m_mutex);
            m_messages.append({name, userInfo});
            answer = onMessage;
        }
        if (answer) {
            answer({name, userInfo});
        }
    }

    QList<Message> messages() const
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }
    QList<Message> messagesNamed(const QString& name) const
    {
        QList<Message> named;
        // Works on the copy messages() returns and takes no lock here, since messages() already
        // locks the same mutex.
        for (const auto& m : messages()) {
            if (m.name == name) {
                named.append(m);
            }
        }
        return named;
    }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_messages.clear();
    }

    // Set before the page is in use.
    std::function<void(const Message&)> onMessage;

private:
    mutable std::mutex m_mutex;
    QList<Message> m_messages;
};

// Safari as a test lays it out: windows of tabs of pages. The walk's
// completions run on a thread of the fake's own, as Safari's do.
class FakeSafariExtensionHost final : public SafariExtensionHost {
public:
    struct Tab {
        QList<std::shared_ptr<FakeSafariPage>> pages;
        // Answered when `pages` is empty.
        std::shared_ptr<FakeSafariPage> activePage;
    };

    void getAllWindows(std::function<void(QList<std::shared_ptr<SafariWindow>>)> done) override
    {
        QList<std::shared_ptr<SafariWindow>> windows;
        {
            const std::lock_guard lock(m_mutex);
            // Each window gets its own copy of its tabs, so a later setWindows() changes the next
            // walk and not one under way.
            for (const auto& tabs : m_windows) {
                windows.append(std::make_shared<Window>(*this, tabs));
            }
        }
        m_queue.async([done = std::move(done), windows] { done(windows); });
    }
    void activateHostApplication() override
    {
        const std::lock_guard lock(m_mutex);
        ++m_activations;
    }

    void setWindows(QList<QList<Tab>> windows)
    {
        const std::lock_guard lock(m_mutex);
        m_windows = std::move(windows);
    }
    int activations() const
    {
        const std::lock_guard lock(m_mutex);
        return m_activations;
    }
    // Waits until the walks started so far have delivered.
    void waitForWalks() { m_queue.waitForIdle(); }

private:
    class TabObject final : public SafariTab {
    public:
        TabObject(FakeSafariExtensionHost& owner, Tab tab) : m_owner(owner), m_tab(std::move(tab)) {}
        void getPages(std::function<void(std::optional<QList<std::shared_ptr<SafariPage>>>)> done) override
        {
            // Copied element by element, because a list of derived pointers does not convert to a
            // list of base pointers.
            QList<std::shared_ptr<SafariPage>> pages(m_tab.pages.cbegin(), m_tab.pages.cend());
            // The answer is a list in every case: a tab without pages delivers an empty list, not
            // an empty optional.
            m_owner.m_queue.async([done = std::move(done), pages] { done(pages); });
        }
        // Delivers activePage as the test set it, null included, without looking at `pages`.
        void getActivePage(std::function<void(std::shared_ptr<SafariPage>)> done) override
        {
            m_owner.m_queue.async([done = std::move(done), page = m_tab.activePage] { done(page); });
        }

    private:
        FakeSafariExtensionHost& m_owner;
        Tab m_tab;
    };

    class Window final : public SafariWindow {
    public:
        Window(FakeSafariExtensionHost& owner, QList<Tab> tabs) : m_owner(owner), m_tabs(std::move(tabs)) {}
        void getAllTabs(std::function<void(QList<std::shared_ptr<SafariTab>>)> done) override
        {
            QList<std::shared_ptr<SafariTab>> tabs;
            for (const auto& tab : m_tabs) {
                tabs.append(std::make_shared<TabObject>(m_owner, tab));
            }
            m_owner.m_queue.async([done = std::move(done), tabs] { done(tabs); });
        }

    private:
        FakeSafariExtensionHost& m_owner;
        QList<Tab> m_tabs;
    };

    mutable std::mutex m_mutex;
    QList<QList<Tab>> m_windows;
    int m_activations = 0;
    // Declared last, so it is destroyed first, while the mutex and the window list still exist.
    SerialQueue m_queue{QStringLiteral("FakeSafari")};
};

} // namespace larkspin::test
