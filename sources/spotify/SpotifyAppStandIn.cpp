#include "sources/spotify/SpotifyAppStandIn.h"

#include <QTimer>

namespace larkspin {

void SpotifyAppStandIn::refreshIfStale(int, std::function<void()> done)
{
    refresh(std::move(done));
}

void SpotifyAppStandIn::refresh(std::function<void()> done)
{
    // A read finishes after the call returns, as a real one does.
    QTimer::singleShot(0, this, [done = std::move(done)] {
        if (done) {
            done();
        }
    });
}

} // namespace larkspin
