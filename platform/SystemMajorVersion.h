#pragma once

#include <optional>

namespace larkspin {

// The major version of the desktop system the usage milestones are counted
// by; none where the system has no such numbering.
class SystemMajorVersion {
public:
    virtual ~SystemMajorVersion() = default;
    virtual std::optional<int> majorVersion() const = 0;
};

} // namespace larkspin
