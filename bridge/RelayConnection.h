#pragma once

#include "bridge/wire/LengthPrefixedJSON.h"
#include "bridge/wire/YouTubeBridgeConstants.h"
#include "bridge/wire/YouTubeBridgeMessage.h"
#include "core/async/Clock.h"

#include <QTcpSocket>
#include <QUuid>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

namespace larkspin {

// One relay connection as the bridge keeps it.
struct RelayConnection {
    enum class Phase { pending, auditioning, admitted };
    QTcpSocket* socket = nullptr;
    FrameDecoder decoder{YouTubeBridgeConstants::kMaximumFrameBytes};
    Phase phase = Phase::pending;
    std::optional<YouTubeBridgeMessage> auditionHello;
    Clock::TimerHandle helloDeadline;
    Clock::TimerHandle auditionDeadline;
};

namespace bridgedetail {

// The relays' names for their browsers.
inline const QString kChrome = QStringLiteral("chrome");
inline const QString kSafari = QStringLiteral("safari");

inline QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The text trimmed of white space and line breaks; none when nothing is left.
inline std::optional<QString> nonEmptyTrimmed(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QString t = text->trimmed();
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// A value handed over once by a callback, awaited by one coroutine. The
// first hand-over wins; the waiter resumes inside it.
template <class T>
class OneShot {
public:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };

    std::function<void(T)> resolver() const
    {
        return [s = m_state](T value) {
            if (s->value) {
                return;
            }
            s->value = std::move(value);
            if (auto h = std::exchange(s->waiter, {})) {
                h.resume();
            }
        };
    }
    bool await_ready() const noexcept { return m_state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { m_state->waiter = h; }
    T await_resume() { return std::move(*m_state->value); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace bridgedetail

} // namespace larkspin
