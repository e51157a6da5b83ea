#pragma once

#include "platform/SystemMajorVersion.h"

namespace larkspin {

// This system's releases are not numbered the way the milestones count, so
// no milestone names one (and none is sent).
class StandinSystemMajorVersion final : public SystemMajorVersion {
public:
    std::optional<int> majorVersion() const override { return std::nullopt; }
};

} // namespace larkspin
