#include "ui/chrome/SeasonalOneShot.h"

namespace larkspin {

SeasonalOneShot::SeasonalOneShot(Clock& clock, std::function<void()> changed)
    : clock_(clock)
    , changed_(std::move(changed))
{
}

void SeasonalOneShot::start(Clock::Duration length, Clock::Duration cleanUpAfter)
{
    start_ = clock_.now();
    // The handle is ours: destroying this object cancels the clean-up, so
    // `this` is alive whenever it runs.
    cleanUp_ = clock_.after(cleanUpAfter, [this, length] {
        if (start_ && clock_.now() - *start_ >= length) {
            start_.reset();
            changed_();
        }
    });
    changed_();
}

std::optional<double> SeasonalOneShot::elapsed() const
{
    if (!start_) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(clock_.now() - *start_).count();
}

} // namespace larkspin
