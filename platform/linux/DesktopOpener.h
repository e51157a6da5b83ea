#pragma once

#include "platform/Opener.h"

namespace larkspin {

// The desktop's handlers (xdg-open, or the desktop portal inside a sandbox).
class DesktopOpener final : public Opener {
public:
    bool open(const QUrl& address) override;
};

} // namespace larkspin
