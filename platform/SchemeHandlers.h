#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace larkspin {

// Which application the desktop would hand an address of a URL scheme to
// ("spotify:" links), asked before choosing between an app link and a web
// page.
class SchemeHandlers {
public:
    virtual ~SchemeHandlers() = default;

    // done runs once on the main thread with the handler's name (a desktop
    // entry on Linux), or none when no application is registered, the
    // scheme is not a plain scheme name, or the system did not answer.
    virtual void handlerFor(const QString& scheme, std::function<void(std::optional<QString>)> done) = 0;
};

} // namespace larkspin
