#pragma once

#include "platform/DesktopPicture.h"

namespace larkspin {

// A desktop whose picture this system cannot read.
class StandinDesktopPicture final : public DesktopPicture {
public:
    using DesktopPicture::DesktopPicture;

    std::optional<QString> pictureFile(const QString&) const override { return std::nullopt; }
};

} // namespace larkspin
