/*
 * Receives the extension's entry points and passes page and app messages to a SafariHandlerCore
 * living on a thread of its own. Calls are posted to that thread's event loop, so the core handles
 * them one at a time, while the toolbar click goes directly to the host. The destructor and
 * inspect() instead block until the core's thread has run their work.
 */
#include "safari-extension/SafariExtensionHandler.h"

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "safari-extension/SafariExtensionVersionPolicy.h"
#include "safari-extension/SafariHandlerCore.h"

#include <QMetaObject>
#include <QThread>

namespace larkspin {

SafariExtensionHandler::SafariExtensionHandler(SafariExtensionHost& host, Clock& clock, Settings settings)
    : m_host(host), m_settings(std::move(settings)), m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("Larkspin.SafariExtensionHandler"));
    SafariHandlerCore::Settings core;
    core.port = m_settings.port != 0 ? m_settings.port : YouTubeBridgeConstants::loopbackPort();
    core.token = m_settings.token.isEmpty() ? YouTubeBridgeConstants::token() : m_settings.token;
    core.log = m_settings.log;
    m_core = new SafariHandlerCore(host, clock, std::move(core));
    // The core is moved before the thread starts and before anything is posted, so its queued work
    // runs on the new thread.
    m_core->moveToThread(m_thread.get());
    m_thread->start();
    // The app-group store the app could also be reached through does not
    // exist on this system, so that channel stays off; said once per handler.
    log(QStringLiteral("shared defaults available=false"));
}

// Must not run on the handler's own thread, where the blocking call would wait for itself.
SafariExtensionHandler::~SafariExtensionHandler()
{
    // The core goes on its own thread, after the work already posted.
    QMetaObject::invokeMethod(m_core, [core = m_core] { delete core; }, Qt::BlockingQueuedConnection);
    // The core is gone by now, so the loop can end; wait() is needed because a QThread must not be
    // destroyed while running.
    m_thread->quit();
    m_thread->wait();
}

void SafariExtensionHandler::messageReceived(const QString& name, std::shared_ptr<SafariPage> page,
                                             std::optional<QVariantMap> userInfo)
{
    log(QStringLiteral("from page: %1").arg(name));
    // The name, page and user info are captured by value because the caller returns before the
    // lambda runs.
    QMetaObject::invokeMethod(
        m_core, [core = m_core, name, page = std::move(page), userInfo = std::move(userInfo)] {
            core->handlePageMessage(name, page, userInfo);
        },
        Qt::QueuedConnection);
}

void SafariExtensionHandler::messageReceivedFromContainingApp(const QString& name, std::optional<QVariantMap> userInfo)
{
    log(QStringLiteral("from app: %1").arg(name));
    QMetaObject::invokeMethod(
        m_core, [core = m_core, name, userInfo = std::move(userInfo)] { core->handleContainingAppMessage(name, userInfo); },
        Qt::QueuedConnection);
}

void SafariExtensionHandler::toolbarItemClicked()
{
    log(QStringLiteral("toolbar clicked"));
    m_host.activateHostApplication();
}

QString SafariExtensionHandler::extensionVersionString()
{
    return SafariExtensionVersionPolicy::versionText(QStringLiteral(LARKSPIN_SAFARI_EXTENSION_VERSION),
                                                     QStringLiteral(LARKSPIN_SAFARI_EXTENSION_BUILD));
}

void SafariExtensionHandler::inspect(const std::function<void(const SafariHandlerCore&)>& fn)
{
    // Holding fn by reference works because the caller stays blocked until it has run. Calling
    // this from the handler's thread would deadlock.
    QMetaObject::invokeMethod(m_core, [core = m_core, &fn] { fn(*core); }, Qt::BlockingQueuedConnection);
}

void SafariExtensionHandler::log(const QString& line) const
{
    if (m_settings.log) {
        m_settings.log(line);
    }
}

} // namespace larkspin
