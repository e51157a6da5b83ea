#include "ui/setup/SetupWindowPolicy.h"

#include <algorithm>
#include <cmath>

namespace larkspin::SetupWindowPolicy {

double settingsHeight(std::optional<double> stored)
{
    if (!stored || !std::isfinite(*stored) || *stored <= 0) {
        return defaultHeight;
    }
    return std::clamp(*stored, minimumHeight, maximumHeight);
}

} // namespace larkspin::SetupWindowPolicy
