#pragma once

#include "sources/youtube/YouTubeSearchFallbackPolicy.h"

#include <mutex>

namespace larkspin {

// The running application's one search allowance. The request layer feeds it
// from any answer, search records its outcome, and quick search reads it;
// every access is one short step under the lock, with nothing else done
// while it is held.
class YouTubeSearchAllowance {
public:
    using Allowance = YouTubeSearchFallbackPolicy::Allowance;

    Allowance state() const
    {
        const std::lock_guard guard(lock_);
        return state_;
    }

    // Applies one rule of Allowance under the lock.
    template <typename Change>
    void update(Change&& change)
    {
        const std::lock_guard guard(lock_);
        change(state_);
    }

    // Sign-in and sign-out start from nothing.
    void reset() { update([](Allowance& state) { state = Allowance{}; }); }

private:
    mutable std::mutex lock_;
    Allowance state_;
};

} // namespace larkspin
