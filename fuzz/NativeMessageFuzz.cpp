// Feeds arbitrary bytes to the host's native-message reader through an
// in-memory file, as the browser's standard output would.
#include "chrome-host/NativeMessaging.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

using namespace larkspin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("native-message-fuzz", MFD_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            close(fd);
            return 0;
        }
        written += static_cast<size_t>(n);
    }
    lseek(fd, 0, SEEK_SET);
    int delivered = 0;
    (void)NativeMessaging::readMessages(fd, [&](const QJsonObject& message) {
        delivered += message.isEmpty() ? 0 : 1;
        (void)NativeMessaging::encode(message);
    });
    close(fd);
    return 0;
}
