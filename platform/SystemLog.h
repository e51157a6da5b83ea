#pragma once

#include <QString>

namespace larkspin {

// The system's own log. The category is public; the message is treated as
// private by implementations that can mark it so.
class SystemLog {
public:
    virtual ~SystemLog() = default;

    // Safe to call from any thread.
    virtual void write(const QString& category, const QString& message) = 0;
};

} // namespace larkspin
