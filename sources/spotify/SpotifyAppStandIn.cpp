#include "sources/spotify/SpotifyAppStandIn.h"

#include "core/async/NextTurn.h"

#include <QMetaObject>

namespace larkspin {

void SpotifyAppStandIn::refreshIfStale(int, std::function<void()> done)
{
    refresh(std::move(done));
}

void SpotifyAppStandIn::refresh(std::function<void()> done)
{
    // A read finishes after the call returns, as a real one does.
    onNextTurn(this, [done = std::move(done)] {
        if (done) {
            done();
        }
    });
}

} // namespace larkspin
