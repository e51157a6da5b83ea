#pragma once

#include <QUrl>

namespace larkspin {

// Hands an address to the desktop's handler for its scheme: web pages to the
// default browser, "mailto" to the mail program.
class Opener {
public:
    virtual ~Opener() = default;

    // True when a handler took the address.
    virtual bool open(const QUrl& address) = 0;
};

} // namespace larkspin
