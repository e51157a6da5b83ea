/*
 * Takes one cover view from its inputs to the images its layers draw. A changed path, link or
 * reload key, the end of QML construction and coming on screen all lead to loadImage(), which
 * clears, skips or starts a load. The answer passes a generation check and then replaces current_
 * directly or fades in through next_, which a timer later moves into current_. A failed primary
 * load tries the fallback link, then a timed retry that starts again at loadImage(). Each slot
 * owns the store ids of its layers, so they must be released before the slot is overwritten.
 */
#include "ui/artwork/ArtworkViewModel.h"

#include "logging/LogService.h"
#include "core/async/Clock.h"
#include "ui/artwork/ArtworkImageProvider.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewBackend.h"

#include <QPointer>
#include <QQmlEngine>

namespace larkspin {

namespace {

using ArtworkViewPolicy::LoadInputs;
using Done = std::function<void(ArtworkViewModel&, std::optional<QImage>)>;

// Runs one load to its end; the view may be gone or want something else by
// then, which `done` (guarded by the load's generation) sorts out.
QCoro::Task<> awaitImage(QPointer<ArtworkViewModel> self, ArtworkImageLoader loader, QString path,
                         QString link, Done done)
{
    // The coroutine holds its arguments by value, so the loader and the callback outlive the wait
    // even when the view does not.
    std::optional<QImage> image = co_await loader(std::move(path), std::move(link));
    // A null image counts as a failed load, so `done` gets either a usable cover or nothing.
    if (image && image->isNull()) {
        image.reset();
    }
    if (self) {
        done(*self, std::move(image));
    }
}

void logArtwork(const QString& message)
{
    LogService::shared().log(message, QStringLiteral("artwork"));
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

struct ArtworkViewModel::Timers {
    Clock::TimerHandle swap;
    Clock::TimerHandle retry;
};

ArtworkViewModel::ArtworkViewModel(QObject* parent)
    : QObject(parent), timers_(std::make_unique<Timers>())
{
}

// Without a QML engine to call classBegin(), complete_ keeps its initial true, so
// setOnScreen(true) is enough to start loading.
ArtworkViewModel::ArtworkViewModel(ArtworkImageLoader loader, Clock& clock,
                                   std::shared_ptr<ArtworkImageStore> store, QObject* parent)
    : QObject(parent), loader_(std::move(loader)), clock_(&clock), store_(std::move(store)),
      timers_(std::make_unique<Timers>())
{
}

ArtworkViewModel::~ArtworkViewModel()
{
    // The store is shared and can outlive the view, so ids left in it would keep their images in
    // memory.
    releaseLayers(current_);
    releaseLayers(next_);
}

void ArtworkViewModel::classBegin()
{
    // Holds loads back while QML assigns the initial properties; otherwise path, link and reload
    // key could each start a load of their own.
    complete_ = false;
}

void ArtworkViewModel::componentComplete()
{
    complete_ = true;
    // A loader passed to the constructor is kept. If there is no backend either, loader_ stays
    // empty, active() stays false and no load starts.
    if (!loader_) {
        if (auto* backend = ArtworkViewBackend::of(qmlEngine(this))) {
            loader_ = backend->loader();
            clock_ = &backend->clock();
            store_ = backend->store();
        } else {
            logArtwork(QStringLiteral("artwork view: no artwork backend on this engine"));
        }
    }
    if (active()) {
        loadImage(true);
    }
}

// MARK: inputs

void ArtworkViewModel::setArtPath(const QString& value)
{
    if (artPath_ == value) {
        return;
    }
    artPath_ = value;
    emit inputsChanged();
    // Not forced: if trimming leaves the request key as it was, the cover on screen is kept.
    if (active()) {
        loadImage(false);
    }
}

void ArtworkViewModel::setArtURL(const QString& value)
{
    if (artURL_ == value) {
        return;
    }
    artURL_ = value;
    emit inputsChanged();
    // While a path is set, the request key does not contain the link, so a changed link alone does
    // not reload a cover already shown.
    if (active()) {
        loadImage(false);
    }
}

void ArtworkViewModel::setReloadKey(const QString& value)
{
    if (reloadKey_ == value) {
        return;
    }
    reloadKey_ = value;
    emit inputsChanged();
    // Forced, so the cover is loaded again even if trimming leaves the request key equal to the
    // one shown; only a load already running for that key is left to finish.
    if (active()) {
        loadImage(true);
    }
}

void ArtworkViewModel::setAnimateSwap(bool value)
{
    if (animateSwap_ != value) {
        animateSwap_ = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setFallbackURL(const QString& value)
{
    // Read when a primary load fails, so a change here starts no load.
    if (fallbackURL_ != value) {
        fallbackURL_ = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setMaxRetryAttempts(int value)
{
    // Negative values count as 0, which turns retries off.
    value = std::max(0, value);
    if (maxRetryAttempts_ != value) {
        maxRetryAttempts_ = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setClearMarker(const QString& value)
{
    if (clearMarker_ != value) {
        clearMarker_ = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setPresentsBlurred(bool value)
{
    if (flags_.presentsBlurred == value) {
        return;
    }
    flags_.presentsBlurred = value;
    emit inputsChanged();
    // The slots keep the decoded image, so a changed flag only derives the layers again, without a
    // load. The flag must be stored first because rebuildLayers() reads it, and both slots are
    // rebuilt because a cross-fade may be showing both.
    rebuildLayers(current_);
    rebuildLayers(next_);
    emit displayChanged();
}

void ArtworkViewModel::setFitsContent(bool value)
{
    // Only the QML fill mode reads it; the layer images stay the same.
    if (flags_.fitsContent != value) {
        flags_.fitsContent = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setTrimsLetterbox(bool value)
{
    if (flags_.trimsLetterbox == value) {
        return;
    }
    flags_.trimsLetterbox = value;
    emit inputsChanged();
    rebuildLayers(current_);
    rebuildLayers(next_);
    emit displayChanged();
}

void ArtworkViewModel::setTilesWideImages(bool value)
{
    if (flags_.tilesWideImages == value) {
        return;
    }
    flags_.tilesWideImages = value;
    emit inputsChanged();
    rebuildLayers(current_);
    rebuildLayers(next_);
    emit displayChanged();
}

void ArtworkViewModel::setReduceMotion(bool value)
{
    if (reduceMotion_ != value) {
        reduceMotion_ = value;
        emit inputsChanged();
    }
}

void ArtworkViewModel::setOnScreen(bool value)
{
    if (onScreen_ == value) {
        return;
    }
    onScreen_ = value;
    emit inputsChanged();
    // Before completion only the value is recorded; componentComplete() starts the load.
    if (!complete_) {
        return;
    }
    if (onScreen_) {
        if (active()) {
            // disappear() cancelled the load and both timers, so coming back forces a load even if
            // the cover is already shown.
            loadImage(true);
        }
    } else {
        disappear();
    }
}

int ArtworkViewModel::crossfadeDuration() const
{
    return reduceMotion_ ? 0 : int(ArtworkViewPolicy::kCrossfadeDuration.count());
}

// MARK: loading

LoadInputs ArtworkViewModel::currentInputs() const
{
    return ArtworkViewPolicy::inputs(artPath_, artURL_, reloadKey_, clearMarker_);
}

void ArtworkViewModel::loadImage(bool force)
{
    const LoadInputs in = currentInputs();
    if (in.clearsArtwork) {
        clearArtwork();
        return;
    }
    if (in.source.isEmpty()) {
        // Nothing to load; a cover on screen stays.
        cancelLoad();
        timers_->swap.cancel();
        pendingRequestKey_.clear();
        setLoading(false);
        if (!current_.image && !next_.image) {
            // Drops the transition keys that clearArtwork() leaves in the emptied slots.
            current_ = Slot{};
            next_ = Slot{};
            crossfadeProgress_ = 0;
            emit displayChanged();
        }
        return;
    }
    if (shouldSkipLoad(in.requestKey, force)) {
        // Either the wanted cover is already shown and nothing is awaited, or a load for the same
        // key is still running and its answer will serve this call too.
        if (current_.imageKey == in.requestKey && current_.image) {
            setLoading(false);
        } else {
            logArtwork(QStringLiteral("artwork view: skip key=%1 pending=%2 task=%3 cur=%4 next=%5 fade=%6")
                           .arg(ArtworkViewPolicy::shortKey(in.requestKey),
                                ArtworkViewPolicy::shortKey(pendingRequestKey_), flag(loadActive_),
                                flag(current_.image.has_value()), flag(next_.image.has_value()),
                                QString::number(crossfadeProgress_, 'f', 1)));
        }
        return;
    }
    startPrimaryLoad(in);
}

// `force` overrides only the test for a cover already shown; a running load for the same key is
// not started twice. pendingRequestKey_ can outlast its load, after a cancellation for example, so
// loadActive_ has to be checked with it.
bool ArtworkViewModel::shouldSkipLoad(const QString& nextRequestKey, bool force) const
{
    if (!force && current_.imageKey == nextRequestKey && current_.image) {
        return true;
    }
    return pendingRequestKey_ == nextRequestKey && loadActive_;
}

void ArtworkViewModel::clearArtwork()
{
    // A waiting retry is left alone: it no longer matches the inputs when it fires.
    cancelLoad();
    timers_->swap.cancel();
    pendingRequestKey_.clear();
    const QString currentTransition = current_.transitionKey;
    const QString nextTransition = next_.transitionKey;
    clearSlot(current_);
    clearSlot(next_);
    current_.transitionKey = currentTransition;
    next_.transitionKey = nextTransition;
    crossfadeProgress_ = 0;
    emit displayChanged();
    setLoading(false);
}

void ArtworkViewModel::startPrimaryLoad(const LoadInputs& in)
{
    // The key and the loading state must be set before launchLoad(), since the answer may arrive
    // inside that call: primaryLoaded() compares the key, and a later setLoading(true) would undo
    // its false.
    pendingRequestKey_ = in.requestKey;
    setLoading(true);
    timers_->swap.cancel();
    launchLoad(in.path, in.link, [in](ArtworkViewModel& self, std::optional<QImage> image) {
        self.primaryLoaded(in, std::move(image));
    });
}

void ArtworkViewModel::primaryLoaded(const LoadInputs& in, std::optional<QImage> image)
{
    if (pendingRequestKey_ != in.requestKey) {
        return;
    }
    // Cleared before the next check, so that a dropped answer does not make later loads for this
    // key look like duplicates.
    loadActive_ = false;
    // Catches inputs that changed without starting a load, which the generation cannot show;
    // setClearMarker() can cause this.
    if (currentInputs().requestKey != in.requestKey) {
        return;
    }
    if (image) {
        resetRetries();
        Shown shown{*image, in.requestKey, in.source, in.transitionKey,
                    ArtworkViewPolicy::zoomFor(in.link, flags_.trimsLetterbox)};
        // A fade needs a new source and a new transition key. With reload key "v1" kept while the
        // link changes, the transition key stays "v1" and the cover is replaced directly; going
        // from "v1" to "v2" with the same source is also a direct replacement.
        const bool fades = current_.image && current_.sourceKey != in.source
                           && current_.transitionKey != in.transitionKey && animateSwap_;
        if (fades) {
            crossfadeTo(shown, shown.zoom);
        } else {
            replaceDirectly(shown);
        }
        return;
    }
    // With the key cleared, a loadImage() for the same inputs during the fallback load starts the
    // primary again instead of being skipped.
    pendingRequestKey_.clear();
    const QString fallback = fallbackURL_.trimmed();
    logArtwork(QStringLiteral("artwork primary load FAILED source=%1 fallback=%2").arg(in.source, fallback));
    // A fallback equal to the primary link is not tried, as the loader has just been given that
    // link.
    if (!fallback.isEmpty() && fallback != in.link) {
        loadFallback(fallback, in.requestKey, in.transitionKey);
    } else {
        scheduleArtworkRetry(in.requestKey);
    }
}

void ArtworkViewModel::loadFallback(const QString& fallbackURL, const QString& requestKeyValue,
                                    const QString& transitionKey)
{
    launchLoad(QString(), fallbackURL,
               [fallbackURL, requestKeyValue, transitionKey](ArtworkViewModel& self,
                                                             std::optional<QImage> image) {
                   self.fallbackLoaded(fallbackURL, requestKeyValue, transitionKey, std::move(image));
               });
}

void ArtworkViewModel::fallbackLoaded(const QString& fallbackURL, const QString& requestKeyValue,
                                      const QString& transitionKey, std::optional<QImage> image)
{
    if (currentInputs().requestKey != requestKeyValue) {
        return;
    }
    loadActive_ = false;
    if (!image) {
        scheduleArtworkRetry(requestKeyValue);
        return;
    }
    // The fallback is stored under the primary's request key, so an unforced load for the same
    // inputs finds it shown and is skipped. Its source is the fallback link, so the same fallback
    // arriving again does not fade.
    Shown shown{*image, requestKeyValue, fallbackURL, transitionKey,
                ArtworkViewPolicy::zoomFor(fallbackURL, flags_.trimsLetterbox)};
    // A fallback cover fades whenever it is not the link on screen.
    const bool fades = animateSwap_ && current_.image && current_.sourceKey != fallbackURL;
    if (fades) {
        timers_->swap.cancel();
        crossfadeTo(shown, reduceMotion_ ? shown.zoom
                                         : shown.zoom * ArtworkViewPolicy::kFallbackSettleFactor);
    } else {
        replaceDirectly(shown);
    }
    resetRetries();
}

void ArtworkViewModel::scheduleArtworkRetry(const QString& key)
{
    if (key.isEmpty()) {
        setLoading(false);
        return;
    }
    // Attempts are counted per request key; a failure under another key starts again from 0.
    if (retryKey_ != key) {
        retryKey_ = key;
        retryAttempts_ = 0;
    }
    // With a maximum of 2, the first and second failures each plan a retry and the third ends
    // loading. Each retry goes through the primary link and then the fallback again.
    if (retryAttempts_ >= maxRetryAttempts_ || !clock_) {
        setLoading(false);
        return;
    }
    ++retryAttempts_;
    // Loading stays true through the wait, so the view does not flicker between attempts.
    setLoading(true);
    timers_->retry = clock_->after(ArtworkViewPolicy::retryDelay(retryAttempts_), [this, key] {
        // The inputs may have moved on during the wait; the retry is then dropped.
        if (currentInputs().requestKey == key) {
            loadImage(true);
        }
    });
}

void ArtworkViewModel::resetRetries()
{
    timers_->retry.cancel();
    retryAttempts_ = 0;
    retryKey_.clear();
}

void ArtworkViewModel::cancelLoad()
{
    // The loader itself is not stopped; the new generation makes its answer count for nothing when
    // it arrives.
    ++loadGeneration_;
    loadActive_ = false;
}

void ArtworkViewModel::disappear()
{
    cancelLoad();
    timers_->swap.cancel();
    // The attempt count is kept, so a failure after coming back continues it instead of getting a
    // full set of retries.
    timers_->retry.cancel();
    setLoading(false);
}

void ArtworkViewModel::launchLoad(const QString& path, const QString& link, Done done)
{
    // Set everything before the load starts: a cached image may come back
    // before launchLoad returns.
    const quint64 generation = ++loadGeneration_;
    loadActive_ = true;
    Done guarded = [generation, done = std::move(done)](ArtworkViewModel& self,
                                                        std::optional<QImage> image) {
        if (self.loadGeneration_ == generation) {
            done(self, std::move(image));
        }
    };
    // Not kept: a dropped task still runs to its end, and a superseded
    // answer is recognised by its generation.
    awaitImage(QPointer<ArtworkViewModel>(this), loader_, path, link, std::move(guarded));
}

// MARK: showing

void ArtworkViewModel::replaceDirectly(const Shown& shown)
{
    // Copied before the slot changes, so that reportAspect() can tell a new cover from the same
    // one.
    const std::optional<QImage> before = current_.image;
    timers_->swap.cancel();
    current_.imageKey = shown.requestKey;
    current_.sourceKey = shown.source;
    current_.transitionKey = shown.transitionKey;
    current_.zoom = shown.zoom;
    setSlotImage(current_, shown.image);
    clearSlot(next_);
    crossfadeProgress_ = 0;
    emit displayChanged();
    setLoading(false);
    reportAspect(before);
}

void ArtworkViewModel::crossfadeTo(const Shown& shown, double zoomStart)
{
    next_.imageKey = shown.requestKey;
    next_.sourceKey = shown.source;
    next_.transitionKey = shown.transitionKey;
    next_.zoom = shown.zoom;
    // Also releases the layers of an incoming cover that this one overtakes.
    setSlotImage(next_, shown.image);
    nextZoomStart_ = zoomStart;
    // The target; the view animates the incoming layer's opacity from 0.
    crossfadeProgress_ = 1;
    // displayChanged goes first, so the bindings already hold the incoming cover when
    // crossfadeStarted sets off the animation.
    emit displayChanged();
    emit crossfadeStarted();
    setLoading(false);
    const QString key = shown.requestKey;
    // The same length that crossfadeDuration() gives the view. With reduced motion the swap still
    // goes through the clock, with no delay.
    const auto delay = reduceMotion_ ? Clock::Duration::zero() : ArtworkViewPolicy::kCrossfadeDuration;
    timers_->swap = clock_->after(delay, [this, key] { finalizeCrossfadeIfNeeded(key); });
}

void ArtworkViewModel::finalizeCrossfadeIfNeeded(const QString& expectedKey)
{
    // Another cover may have taken next_, or it may have been cleared, since this timer was set.
    if (next_.imageKey != expectedKey) {
        return;
    }
    const std::optional<QImage> before = current_.image;
    if (next_.image) {
        // The old ids must leave the store before the move overwrites them; afterwards nothing
        // would know them.
        releaseLayers(current_);
        current_ = std::move(next_);
        // A moved-from optional still reports a value, so next_ is reset by hand. Its ids now
        // belong to current_ and must not be released here.
        next_ = Slot{};
    }
    clearSlot(next_);
    crossfadeProgress_ = 0;
    emit displayChanged();
    reportAspect(before);
}

void ArtworkViewModel::reportAspect(const std::optional<QImage>& before)
{
    if (!current_.image) {
        return;
    }
    // An equal cache key means the same image data, whose ratio has not changed.
    if (before && before->cacheKey() == current_.image->cacheKey()) {
        return;
    }
    const QSizeF size = current_.image->deviceIndependentSize();
    if (size.width() > 0 && size.height() > 0) {
        emit imageAspect(size.width() / size.height());
    }
}

void ArtworkViewModel::setLoading(bool value)
{
    if (isLoading_ != value) {
        isLoading_ = value;
        emit isLoadingChanged();
    }
}

// MARK: layers

void ArtworkViewModel::setSlotImage(Slot& slot, std::optional<QImage> image)
{
    slot.image = std::move(image);
    rebuildLayers(slot);
}

void ArtworkViewModel::clearSlot(Slot& slot)
{
    releaseLayers(slot);
    slot = Slot{};
}

void ArtworkViewModel::rebuildLayers(Slot& slot)
{
    // Called on slots that already have layers, so their ids are given back before new ones are
    // added.
    releaseLayers(slot);
    if (!slot.image) {
        return;
    }
    const ArtworkLayerImages layer = ArtworkLayerImages::make(*slot.image, flags_);
    // Without a store the ids stay empty, and so do the sources, but the layout flag is still
    // right.
    slot.fitsOverFill = layer.fitsOverFill;
    if (store_) {
        // Each rebuild gets a new id and so a new source URL, which makes QML fetch the picture
        // again instead of reusing the one it cached.
        slot.imageId = store_->add(layer.image);
        if (!layer.backdrop.isNull()) {
            slot.backdropId = store_->add(layer.backdrop);
        }
    }
}

void ArtworkViewModel::releaseLayers(Slot& slot)
{
    if (store_) {
        store_->remove(slot.imageId);
        store_->remove(slot.backdropId);
    }
    // Cleared so that no source names an image the store has dropped.
    slot.imageId.clear();
    slot.backdropId.clear();
    slot.fitsOverFill = false;
}

QString ArtworkViewModel::sourceFor(const QString& id) const
{
    // An empty source makes the QML image show nothing, without asking the provider for an id that
    // does not exist.
    if (id.isEmpty()) {
        return {};
    }
    return QStringLiteral("image://%1/%2").arg(QLatin1String(ArtworkImageProvider::providerName), id);
}

} // namespace larkspin
