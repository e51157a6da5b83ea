/*
 * Follows the artwork of the playing song and keeps its colours. follow() builds a key from the
 * artwork's sources and, when it changes, drops the old colours and starts a read; read() waits
 * for the resolver, checks that its key is still current, stores the colours and calls changed_.
 * The key thus serves both to skip repeated work and to reject late results.
 */
#include "desktoplyrics/DesktopLyricsCoverColours.h"

#include "artwork/AccentColorResolver.h"
#include "core/Normalizer.h"
#include "core/async/TaskSlot.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "library/YouTubeAddress.h"

#include <QColor>
#include <QCoroTask>

#include <algorithm>

namespace larkspin {

namespace {

// Holds its own copies of the strings, since it is suspended at each co_await. An absent or
// invalid average and absent samples each leave their colour unset without spoiling the other.
QCoro::Task<DesktopLyricsCinema::CoverColours> readCoverColours(AccentColorResolver& resolver, QString key,
                                                                QString artPath, QString artURL)
{
    DesktopLyricsCinema::CoverColours colours;
    const std::optional<QColor> average = co_await resolver.resolveColor(key, artPath, artURL);
    const std::optional<std::vector<ColorSample>> samples = co_await resolver.coverSamples(key, artPath, artURL);
    if (average && average->isValid()) {
        const QColor rgb = average->toRgb();
        colours.average = DesktopLyricsColour{rgb.redF(), rgb.greenF(), rgb.blueF()};
    }
    if (samples) {
        QList<DesktopLyricsColour> list;
        list.reserve(qsizetype(samples->size()));
        for (const ColorSample& sample : *samples) {
            list.append({sample.red, sample.green, sample.blue});
        }
        colours.vivid = DesktopLyricsCoverColours::coverAccent(list);
    }
    co_return colours;
}

} // namespace

DesktopLyricsCoverColours::DesktopLyricsCoverColours(AccentColorResolver* resolver, std::function<void()> changed,
                                                     QObject* parent)
    : QObject(parent), resolver_(resolver), changed_(std::move(changed)), task_(std::make_unique<TaskSlot>())
{
}

DesktopLyricsCoverColours::~DesktopLyricsCoverColours() = default;

std::optional<DesktopLyricsColour> DesktopLyricsCoverColours::coverAccent(const QList<DesktopLyricsColour>& samples)
{
    if (samples.isEmpty()) {
        return std::nullopt;
    }
    // A swatch found at 0.35 ends the search, so 0.12 matters only for covers with nothing
    // brighter to offer.
    for (const double minimumBrightness : {0.35, 0.12}) {
        if (const auto swatch = DesktopLyricsCinema::mostSaturatedSwatch(samples, minimumBrightness)) {
            return swatch;
        }
    }
    return DesktopLyricsColour{0.36, 0.52, 0.96};
}

void DesktopLyricsCoverColours::follow(const PlayerState& state)
{
    QString artURL = state.artURL;
    if (artURL.isEmpty()) {
        if (const std::optional<QString> videoID = Normalizer::extractVideoID(state.url)) {
            artURL = YouTubeAddress::thumbnailURL(*videoID);
        }
    }
    const QString key = state.refreshURL + QLatin1Char('|') + state.artPath + QLatin1Char('|') + artURL;
    if (key == key_) {
        return;
    }
    key_ = key;
    // The owner is not told of this; changed_ runs only when new colours arrive.
    colours_ = {};
    task_->cancel();
    // No artwork at all: the key is only separators and spaces.
    const bool noArtwork = std::all_of(key.cbegin(), key.cend(),
                                       [](QChar c) { return c == QLatin1Char('|') || c == QLatin1Char(' '); });
    if (noArtwork || !resolver_) {
        return;
    }
    // The read can finish after this object is destroyed, so it gets a guarded pointer rather than
    // this.
    const QPointer<DesktopLyricsCoverColours> self(this);
    AccentColorResolver* resolver = resolver_;
    // Captured by reference, so replace() has to call the lambda before follow() returns.
    task_->replace([&](std::stop_token stop) { return read(self, resolver, key, state.artPath, artURL, std::move(stop)); });
}

void DesktopLyricsCoverColours::reset()
{
    task_->cancel();
    // Keys built by follow() hold two separators, so none equals an empty one: the same artwork is
    // read afresh next time, and a late result is refused.
    key_.clear();
    colours_ = {};
}

QCoro::Task<void> DesktopLyricsCoverColours::read(QPointer<DesktopLyricsCoverColours> self,
                                                  AccentColorResolver* resolver, QString key, QString artPath,
                                                  QString artURL, std::stop_token stop)
{
    const DesktopLyricsCinema::CoverColours colours = co_await readCoverColours(*resolver, key, artPath, artURL);
    // Cancelling only requests a stop, so a finished read must check for itself whether it is
    // still wanted.
    if (stop.stop_requested() || !self || self->key_ != key) {
        co_return;
    }
    self->colours_ = colours;
    self->changed_();
}

} // namespace larkspin
