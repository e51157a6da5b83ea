#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspin::test {

// A loopback port whose dials stay in flight for as long as this lives: it
// listens with room for one waiting connection and fills that room itself,
// so the kernel drops every later connection's first packet and the dialler
// keeps waiting to retry. Unlike a port nothing listens on, whose refusal can
// come back on the dialler's next turn, it holds a dial still however busy
// the machine is. port() is 0 where it could not be set up.
class StalledLoopbackPort {
public:
    StalledLoopbackPort()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(listener_, 0) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler_ >= 0 && ::connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~StalledLoopbackPort()
    {
        for (int fd : {filler_, listener_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    StalledLoopbackPort(const StalledLoopbackPort&) = delete;
    StalledLoopbackPort& operator=(const StalledLoopbackPort&) = delete;

    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

} // namespace larkspin::test
