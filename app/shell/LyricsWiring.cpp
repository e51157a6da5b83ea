/*
 * Builds the lyrics chain from the bottom up, gate, providers, engine and feed, in the order the
 * header declares them, so destruction runs backwards and no part outlives one it refers to.
 */
#include "app/shell/LyricsWiring.h"

#include "app/shell/LyricsFeed.h"
#include "lyrics/CompositeLyricsProvider.h"
#include "lyrics/LRCLIBProvider.h"
#include "lyrics/LRCLIBRequestGate.h"
#include "lyrics/LyricsEngine.h"

#include <QNetworkAccessManager>

namespace larkspin {

LyricsWiring::LyricsWiring(Services services)
{
    LRCLIBProvider::Options lrclib;
    lrclib.appID = LRCLIBProvider::configuredAppID().trimmed();
    lrclibGate_ = std::make_unique<LRCLIBRequestGate>(services.clock);
    QList<std::shared_ptr<LyricsProviding>> providers = std::move(services.sourceProviders);
    // Appended after the sources' own providers, which keeps LRCLIB last; with no such providers
    // it is the only entry.
    providers.append(std::make_shared<LRCLIBProvider>(services.network, *lrclibGate_, services.clock, lrclib));
    provider_ = std::make_unique<CompositeLyricsProvider>(std::move(providers));
    engine_ = std::make_unique<LyricsEngine>(*provider_, services.clock);
    feed_ = std::make_unique<LyricsFeed>(*engine_, services.settings, std::move(services.nowPlaying),
                                         std::move(services.adPlaying));
}

LyricsWiring::~LyricsWiring() = default;

} // namespace larkspin
