#pragma once

#include "bridge/YouTubeBrowser.h"
#include "core/async/Clock.h"

#include <functional>
#include <optional>

namespace larkspin {

// The browser that plays YouTube, as the system last said. Asking starts
// programs (the default browser's query) and the bridge asks at every command
// and status check: the answer holds for a while, and changes at once with
// the user's preference or a clock that went back. Main thread.
class YouTubeBrowserAnswer {
public:
    static constexpr Clock::Duration holdFor{30'000};

    // The system's answer for a preference at a time (seconds on the clock).
    using Ask = std::function<YouTubeBrowser(YouTubeBrowserPreference preference, double nowSeconds)>;

    YouTubeBrowserAnswer(Clock& clock, Ask ask);

    YouTubeBrowser now(YouTubeBrowserPreference preference);

private:
    struct Answer {
        YouTubeBrowser browser;
        YouTubeBrowserPreference preference;
        qint64 atMs = 0;
    };

    Clock& clock_;
    Ask ask_;
    std::optional<Answer> last_;
};

} // namespace larkspin
