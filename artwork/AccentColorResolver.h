#pragma once

#include "artwork/AccentColorPolicy.h"

#include <QColor>
#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace larkspin {

class ArtworkService;

// The one reader of covers' colours for every surface: an accent colour, the
// average luminance and the 24 x 24 samples of the cover an artwork key names,
// each worked out once per key on a queue of its own and then served from
// memory. The key must change when the artwork does: a cached answer is given
// whatever the paths say. Failures are not kept, so the next call tries again.
// Lives on the main thread; owned by the application delegate.
class AccentColorResolver {
public:
    // The caches drop the least recently used key past these bounds.
    struct Bounds {
        qsizetype colors = 4096;
        qsizetype luminances = 4096;
        // Up to 576 samples of 24 bytes a cover: 8 MiB hold at least 606 covers.
        qint64 sampleBytes = 8LL * 1024 * 1024;
    };
    struct Occupancy {
        qsizetype colors = 0;
        qsizetype luminances = 0;
        qsizetype sampleCovers = 0;
        qint64 sampleBytes = 0;
    };

    // `artwork` outlives the resolver.
    explicit AccentColorResolver(ArtworkService& artwork);
    AccentColorResolver(ArtworkService& artwork, Bounds bounds);
    AccentColorResolver(const AccentColorResolver&) = delete;
    AccentColorResolver& operator=(const AccentColorResolver&) = delete;
    // Calls still waiting then answer none.
    ~AccentColorResolver();

    // Each: none for a key that is empty once trimmed of white space and line
    // breaks (nothing is loaded), for a cover that cannot be loaded, and when
    // the cover yields no such value.
    QCoro::Task<std::optional<QColor>> resolveColor(QString key, QString artPath, QString artURL);
    QCoro::Task<std::optional<double>> averageLuminance(QString key, QString artPath, QString artURL);
    QCoro::Task<std::optional<std::vector<ColorSample>>> coverSamples(QString key, QString artPath,
                                                                      QString artURL);

    Occupancy occupancy() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace larkspin
