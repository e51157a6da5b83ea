/*
 * Records in the user defaults whether a stage is live, so that the next start can tell if the
 * last run ended with one up, and reads the accent colours of the playing cover. markStageLive
 * writes the flag and its time on each change, checkLastExit judges them at the next start, and
 * recordCleanExit wipes the flag and the count. On the colour side, refreshAccent starts a read
 * when the artwork key changes, and runAccent keeps the result only while that key is still
 * current, then evaluates again.
 */
#include "desktoplyrics/DesktopLyricsController.h"

#include "artwork/AccentColorResolver.h"
#include "core/Normalizer.h"
#include "core/UserDefaults.h"
#include "core/async/TaskSlot.h"
#include "desktoplyrics/DesktopLyricsColourRules.h"
#include "library/YouTubeAddress.h"
#include "settings/SettingsStore.h"

#include <QColor>
#include <QCoroTask>

namespace larkspin {

namespace {

// A stage that went live this long before the next launch at most counts as
// having taken the last run down with it.
constexpr double uncleanWindow = 600;
// With a stored count of 1, one more recent exit makes 2, which switches the lyrics off.
constexpr int uncleanExitsToSwitchOff = 2;

// The strings are taken by value because the coroutine outlives its caller's locals across each
// co_await. The resolver is only referenced, so it has to outlive the read.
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
        colours.vivid = DesktopLyricsController::coverAccent(list);
    }
    co_return colours;
}

} // namespace

// Tries the samples at brightness 0.35 first and at 0.12 only if nothing passes, so a dark cover
// still yields one of its own colours before the fixed blue is used.
std::optional<DesktopLyricsColour> DesktopLyricsController::coverAccent(const QList<DesktopLyricsColour>& samples)
{
    if (samples.isEmpty()) {
        return std::nullopt;
    }
    for (const double minimumBrightness : {0.35, 0.12}) {
        if (const auto swatch = DesktopLyricsCinema::mostSaturatedSwatch(samples, minimumBrightness)) {
            return swatch;
        }
    }
    return DesktopLyricsColour{0.36, 0.52, 0.96};
}

// Has to run before markStageLive(true) in a run: that call overwrites the stored time, and this
// run's own stage would then be judged as the last run's.
void DesktopLyricsController::checkLastExit()
{
    UserDefaults& d = s_.defaults;
    const QString liveKey = QString::fromLatin1(stageLiveKey);
    const QString sinceKey = QString::fromLatin1(stageLiveSinceKey);
    const QString countKey = QString::fromLatin1(uncleanExitsKey);
    if (!d.boolValue(liveKey, false)) {
        return;
    }
    const std::optional<double> since =
        d.contains(sinceKey) ? std::optional<double>(d.doubleValue(sinceKey, qQNaN())) : std::nullopt;
    const int stored = int(d.doubleValue(countKey, 0));
    const double nowSeconds = now();
    int count = 0;
    bool switchOff = false;
    // Live since 1000 and started at 1500 gives 500 seconds, which counts; started at 1700 it does
    // not, and the count falls back to 0. A missing, non-finite or future time is treated the same
    // way as an old one.
    if (since && std::isfinite(*since) && *since <= nowSeconds && nowSeconds - *since <= uncleanWindow) {
        count = stored + 1;
        if (count >= uncleanExitsToSwitchOff) {
            switchOff = true;
            count = 0;
        }
    }
    // Cleared whatever the verdict, so that one exit is never counted twice.
    d.setBool(liveKey, false);
    if (count != stored) {
        d.setDouble(countKey, count);
    }
    // Written at once: the next crash must find what this run decided.
    d.sync();
    log(QStringLiteral("desktop: last run ended with a stage live, unclean exits=%1").arg(count));
    // The count is already back at 0 here, so a user who turns the lyrics on again gets the full
    // allowance.
    if (switchOff && s_.settings.desktopLyrics().isOn) {
        DesktopLyricsSettings off = s_.settings.desktopLyrics();
        off.isOn = false;
        s_.settings.setDesktopLyrics(off);
        log(QStringLiteral("desktop: switched off after %1 unclean exits").arg(uncleanExitsToSwitchOff));
    }
}

// Repeated calls with the same value change nothing, so the stored time stays that of the first
// stage to go live, not of the latest call.
void DesktopLyricsController::markStageLive(bool live)
{
    if (live == stageLive_) {
        return;
    }
    stageLive_ = live;
    if (live) {
        s_.defaults.setDouble(QString::fromLatin1(stageLiveSinceKey), now());
    }
    s_.defaults.setBool(QString::fromLatin1(stageLiveKey), live);
    // An unsynced write would die with the crash it is there to notice.
    s_.defaults.sync();
}

void DesktopLyricsController::recordCleanExit()
{
    s_.defaults.setBool(QString::fromLatin1(stageLiveKey), false);
    s_.defaults.setDouble(QString::fromLatin1(uncleanExitsKey), 0);
    s_.defaults.sync();
}

// Cheap to call often: an unchanged artwork key returns before anything is cancelled or read.
void DesktopLyricsController::refreshAccent()
{
    const PlayerState state = s_.playback.displayState ? s_.playback.displayState() : PlayerState();
    QString artURL = state.artURL;
    if (artURL.isEmpty()) {
        if (const std::optional<QString> videoID = Normalizer::extractVideoID(state.url)) {
            artURL = YouTubeAddress::thumbnailURL(*videoID);
        }
    }
    const QString key = state.refreshURL + QLatin1Char('|') + state.artPath + QLatin1Char('|') + artURL;
    if (key == accentKey_) {
        return;
    }
    // Stored before the read starts, since runAccent compares against it. The old colours go at
    // once, so a new song does not wear the previous cover's.
    accentKey_ = key;
    coverColours_ = {};
    accentTask_->cancel();
    // With no artwork the key is just "||", which strips down to nothing, and no read is started.
    QString bare = key;
    while (!bare.isEmpty() && (bare.front() == QLatin1Char('|') || bare.front() == QLatin1Char(' '))) {
        bare.remove(0, 1);
    }
    while (!bare.isEmpty() && (bare.back() == QLatin1Char('|') || bare.back() == QLatin1Char(' '))) {
        bare.chop(1);
    }
    if (bare.isEmpty() || !s_.accent) {
        return;
    }
    AccentColorResolver* resolver = s_.accent;
    const QPointer<DesktopLyricsController> self(this);
    // The lambda captures locals by reference, so it must be called before this method returns;
    // runAccent then holds its own copies.
    accentTask_->replace([&](std::stop_token stop) {
        return runAccent(self, resolver, key, state.artPath, artURL, std::move(stop));
    });
}

QCoro::Task<void> DesktopLyricsController::runAccent(QPointer<DesktopLyricsController> self,
                                                     AccentColorResolver* resolver, QString key, QString artPath,
                                                     QString artURL, std::stop_token stop)
{
    const DesktopLyricsCinema::CoverColours colours = co_await readCoverColours(*resolver, key, artPath, artURL);
    // After the wait the controller may be gone or the artwork changed. The stop request is tested
    // first, and self before its key is touched.
    if (stop.stop_requested() || !self || self->accentKey_ != key) {
        co_return;
    }
    self->coverColours_ = colours;
    self->evaluate();
}

} // namespace larkspin
