#include "app/shell/LyricsWiring.h"

#include "app/shell/LyricsFeed.h"
#include "lyrics/CompositeLyricsProvider.h"
#include "lyrics/LRCLIBProvider.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "lyrics/LyricsEngine.h"
#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicLyricsProvider.h"

#include <QNetworkAccessManager>

namespace larkspin {

LyricsWiring::LyricsWiring(Services services)
{
    LRCLIBProvider::Options lrclib;
    lrclib.appID = LRCLIBProvider::configuredAppID().trimmed();
    auto subsonicClient = std::make_shared<SubsonicClient>(services.subsonic, services.clock);
    lrclibGate_ = std::make_unique<LRCLIBRequestGate>(services.clock);
    provider_ = std::make_unique<CompositeLyricsProvider>(QList<std::shared_ptr<LyricsProviding>>{
        std::make_shared<SubsonicLyricsProvider>(std::move(subsonicClient)),
        std::make_shared<LRCLIBProvider>(services.network, *lrclibGate_, services.clock, lrclib)});
    engine_ = std::make_unique<LyricsEngine>(*provider_, services.clock);
    feed_ = std::make_unique<LyricsFeed>(*engine_, services.settings, std::move(services.nowPlaying),
                                         std::move(services.adPlaying));
}

LyricsWiring::~LyricsWiring() = default;

} // namespace larkspin
