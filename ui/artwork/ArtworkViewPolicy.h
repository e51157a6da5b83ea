#pragma once

#include <QString>

#include <chrono>

// The pure rules of the cover view: which request an input set stands for,
// whether a change of cover fades, the zoom of a new cover and the retry
// delays.
namespace larkspin::ArtworkViewPolicy {

// The text the now-playing coordinator writes into an art path when the old
// cover must vanish at once.
inline constexpr char kClearMarker[] = "__LARKSPIN_CLEAR_ART__";
inline constexpr int kMaxRetryAttempts = 5;
// YouTube stills carry black bars; they are zoomed a little unless trimmed.
inline constexpr char kThumbnailDomain[] = "ytimg.com";
inline constexpr double kThumbnailZoom = 1.12;
// A fallback cover starts this much larger and settles to its zoom.
inline constexpr double kFallbackSettleFactor = 1.03;
inline constexpr std::chrono::milliseconds kCrossfadeDuration{340};
inline constexpr std::chrono::milliseconds kRetryStep{700};

// One set of inputs worked out (all texts trimmed).
struct LoadInputs {
    QString path;          // empty when it was the clear marker
    QString link;
    QString reload;
    QString source;        // path, else link
    QString requestKey;    // empty, source, or source "|" reload
    QString transitionKey; // reload, else request key
    bool clearsArtwork = false; // the marker with no link: drop the cover
};

LoadInputs inputs(const QString& artPath, const QString& artURL, const QString& reloadKey,
                  const QString& clearMarker);

QString requestKey(const QString& path, const QString& link, const QString& reload);

// 1 when trimmed; 1.12 for a YouTube still; 1 otherwise.
double zoomFor(const QString& link, bool trimsLetterbox);

// 0.7 s times the attempt number (1-based).
std::chrono::milliseconds retryDelay(int attempt);

// First 4 bytes of the SHA-1 of the text as 8 lower-case hex digits: keys in
// log lines without the paths or links they are made of.
QString shortKey(const QString& key);

} // namespace larkspin::ArtworkViewPolicy
