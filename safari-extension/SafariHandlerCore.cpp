/*
 * Sets up and tears down the core's state, and gives its other methods their logging and next-turn
 * posting.
 */
#include "safari-extension/SafariHandlerCore.h"

#include "bridge/wire/YouTubeBridgeConstants.h"
#include "core/async/NextTurn.h"

#include <QTcpSocket>

namespace larkspin {

// m_appToken copies from m_settings, as the parameter has been moved from; m_settings must
// therefore stay declared before it.
SafariHandlerCore::SafariHandlerCore(SafariExtensionHost& host, Clock& clock, Settings settings)
    : m_host(host),
      m_clock(clock),
      m_settings(std::move(settings)),
      m_registry([this](const QString& line) { log(line); }),
      m_appToken(m_settings.token),
      m_decoder(YouTubeBridgeConstants::kMaximumFrameBytes)
{
}

SafariHandlerCore::~SafariHandlerCore()
{
    if (m_connection) {
        // Disconnected first, because abort() can emit signals at once, into an object being
        // destroyed.
        m_connection->disconnect(this);
        m_connection->abort();
    }
}

void SafariHandlerCore::post(std::function<void()> fn)
{
    onNextTurn(this, std::move(fn));
}

void SafariHandlerCore::log(const QString& line) const
{
    if (m_settings.log) {
        m_settings.log(line);
    }
}

} // namespace larkspin
