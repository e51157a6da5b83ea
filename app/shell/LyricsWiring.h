#pragma once

#include <QList>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace larkspin {

class Clock;
class CompositeLyricsProvider;
class LRCLIBRequestGate;
class LyricsEngine;
class LyricsFeed;
class LyricsProviding;
class NowPlayingService;
class SettingsStore;

// The lyrics engine over its providers, the sources' own first (the user's
// Subsonic server: each answers only for its own songs), then LRCLIB with
// the gate that paces it, and the feed from the coordinator. Main thread.
class LyricsWiring {
public:
    struct Services {
        QNetworkAccessManager& network;
        Clock& clock;
        SettingsStore& settings;
        // Asked in this order, before LRCLIB.
        QList<std::shared_ptr<LyricsProviding>> sourceProviders;
        // The coordinator when it exists; whether YouTube plays an ad now.
        std::function<NowPlayingService*()> nowPlaying;
        std::function<bool()> adPlaying;
    };

    explicit LyricsWiring(Services services);
    ~LyricsWiring();

    LyricsEngine& engine() const { return *engine_; }
    LyricsFeed& feed() const { return *feed_; }

private:
    // Paces the LRCLIB provider's requests; outlives it.
    std::unique_ptr<LRCLIBRequestGate> lrclibGate_;
    std::unique_ptr<CompositeLyricsProvider> provider_;
    std::unique_ptr<LyricsEngine> engine_;
    std::unique_ptr<LyricsFeed> feed_;
};

} // namespace larkspin
