#include "bridge/YouTubeBrowserAnswer.h"

namespace larkspin {

YouTubeBrowserAnswer::YouTubeBrowserAnswer(Clock& clock, Ask ask)
    : clock_(clock)
    , ask_(std::move(ask))
{
}

YouTubeBrowser YouTubeBrowserAnswer::now(YouTubeBrowserPreference preference)
{
    const qint64 now = clock_.nowMs();
    // An answer taken at 10,000 ms serves up to 39,999 and is asked again at 40,000. The null test
    // must stay first, as the others read last_.
    if (!last_ || last_->preference != preference || now - last_->atMs >= holdFor.count() || now < last_->atMs) {
        last_ = Answer{ask_(preference, static_cast<double>(now) / 1000.0), preference, now};
    }
    return last_->browser;
}

} // namespace larkspin
