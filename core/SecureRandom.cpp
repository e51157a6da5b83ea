#include "core/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace larkspin::SecureRandom {

bool fill(std::span<std::byte> out)
{
    std::size_t done = 0;
    while (done < out.size()) {
        // A large request can come back short or be interrupted by a signal;
        // keep asking until the buffer is full.
        const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return false; // never expected; refuse rather than spin
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace larkspin::SecureRandom
