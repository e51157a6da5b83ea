#pragma once

#include "ui/artwork/ArtworkImageLoader.h"
#include "ui/artwork/ArtworkLayerImages.h"
#include "ui/artwork/ArtworkViewPolicy.h"

#include <QImage>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>

#include <memory>
#include <optional>

namespace larkspin {

class ArtworkImageStore;
class Clock;

// The state behind one cover view: loads the cover for the caller's path,
// link and identity, tries the second link once, retries with growing delays,
// swaps covers directly or through a cross-fade, and reports each new cover's
// width-to-height ratio. ArtworkView.qml creates one per view; tests drive it
// directly with a fake loader and a ManualClock.
class ArtworkViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)

    // Inputs.
    Q_PROPERTY(QString artPath READ artPath WRITE setArtPath NOTIFY inputsChanged)
    Q_PROPERTY(QString artURL READ artURL WRITE setArtURL NOTIFY inputsChanged)
    Q_PROPERTY(QString reloadKey READ reloadKey WRITE setReloadKey NOTIFY inputsChanged)
    Q_PROPERTY(bool animateSwap READ animateSwap WRITE setAnimateSwap NOTIFY inputsChanged)
    Q_PROPERTY(QString fallbackURL READ fallbackURL WRITE setFallbackURL NOTIFY inputsChanged)
    Q_PROPERTY(int maxRetryAttempts READ maxRetryAttempts WRITE setMaxRetryAttempts NOTIFY inputsChanged)
    Q_PROPERTY(QString clearMarker READ clearMarker WRITE setClearMarker NOTIFY inputsChanged)
    Q_PROPERTY(bool presentsBlurred READ presentsBlurred WRITE setPresentsBlurred NOTIFY inputsChanged)
    Q_PROPERTY(bool fitsContent READ fitsContent WRITE setFitsContent NOTIFY inputsChanged)
    Q_PROPERTY(bool trimsLetterbox READ trimsLetterbox WRITE setTrimsLetterbox NOTIFY inputsChanged)
    Q_PROPERTY(bool tilesWideImages READ tilesWideImages WRITE setTilesWideImages NOTIFY inputsChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputsChanged)
    // True while the view is on screen in a visible window; loads, retries
    // and swaps run only then.
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY inputsChanged)

    // What the layers draw ("image://larkspinartwork/<id>" sources).
    Q_PROPERTY(bool hasCurrentImage READ hasCurrentImage NOTIFY displayChanged)
    Q_PROPERTY(QString currentSource READ currentSource NOTIFY displayChanged)
    Q_PROPERTY(QString currentBackdropSource READ currentBackdropSource NOTIFY displayChanged)
    Q_PROPERTY(bool currentFitsOverFill READ currentFitsOverFill NOTIFY displayChanged)
    Q_PROPERTY(double currentZoomScale READ currentZoomScale NOTIFY displayChanged)
    Q_PROPERTY(bool hasNextImage READ hasNextImage NOTIFY displayChanged)
    Q_PROPERTY(QString nextSource READ nextSource NOTIFY displayChanged)
    Q_PROPERTY(QString nextBackdropSource READ nextBackdropSource NOTIFY displayChanged)
    Q_PROPERTY(bool nextFitsOverFill READ nextFitsOverFill NOTIFY displayChanged)
    Q_PROPERTY(double nextZoomScale READ nextZoomScale NOTIFY displayChanged)
    // Where the incoming cover's zoom starts (a fallback cover settles from
    // slightly larger); equal to nextZoomScale otherwise.
    Q_PROPERTY(double nextZoomStart READ nextZoomStart NOTIFY displayChanged)
    // Target opacity of the incoming cover (the view animates towards it).
    Q_PROPERTY(double crossfadeProgress READ crossfadeProgress NOTIFY displayChanged)
    Q_PROPERTY(int crossfadeDuration READ crossfadeDuration NOTIFY inputsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    // For QML: the loader and clock come from registerArtworkViewTypes().
    explicit ArtworkViewModel(QObject* parent = nullptr);
    ArtworkViewModel(ArtworkImageLoader loader, Clock& clock,
                     std::shared_ptr<ArtworkImageStore> store = {}, QObject* parent = nullptr);
    ~ArtworkViewModel() override;

    void classBegin() override;
    void componentComplete() override;

    QString artPath() const { return artPath_; }
    void setArtPath(const QString& value);
    QString artURL() const { return artURL_; }
    void setArtURL(const QString& value);
    QString reloadKey() const { return reloadKey_; }
    void setReloadKey(const QString& value);
    bool animateSwap() const { return animateSwap_; }
    void setAnimateSwap(bool value);
    QString fallbackURL() const { return fallbackURL_; }
    void setFallbackURL(const QString& value);
    int maxRetryAttempts() const { return maxRetryAttempts_; }
    void setMaxRetryAttempts(int value);
    QString clearMarker() const { return clearMarker_; }
    void setClearMarker(const QString& value);
    bool presentsBlurred() const { return flags_.presentsBlurred; }
    void setPresentsBlurred(bool value);
    bool fitsContent() const { return flags_.fitsContent; }
    void setFitsContent(bool value);
    bool trimsLetterbox() const { return flags_.trimsLetterbox; }
    void setTrimsLetterbox(bool value);
    bool tilesWideImages() const { return flags_.tilesWideImages; }
    void setTilesWideImages(bool value);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool value);
    bool onScreen() const { return onScreen_; }
    void setOnScreen(bool value);

    bool hasCurrentImage() const { return current_.image.has_value(); }
    QString currentSource() const { return sourceFor(current_.imageId); }
    QString currentBackdropSource() const { return sourceFor(current_.backdropId); }
    bool currentFitsOverFill() const { return current_.fitsOverFill; }
    double currentZoomScale() const { return current_.zoom; }
    bool hasNextImage() const { return next_.image.has_value(); }
    QString nextSource() const { return sourceFor(next_.imageId); }
    QString nextBackdropSource() const { return sourceFor(next_.backdropId); }
    bool nextFitsOverFill() const { return next_.fitsOverFill; }
    double nextZoomScale() const { return next_.zoom; }
    double nextZoomStart() const { return nextZoomStart_; }
    double crossfadeProgress() const { return crossfadeProgress_; }
    int crossfadeDuration() const;
    bool isLoading() const { return isLoading_; }

    // For tests and callers in C++.
    const std::optional<QImage>& currentImage() const { return current_.image; }
    const std::optional<QImage>& nextImage() const { return next_.image; }
    QString currentImageKey() const { return current_.imageKey; }
    QString currentSourceKey() const { return current_.sourceKey; }
    QString nextImageKey() const { return next_.imageKey; }
    QString pendingRequestKey() const { return pendingRequestKey_; }
    bool isLoadRunning() const { return loadActive_; }
    int retryAttempts() const { return retryAttempts_; }

signals:
    void inputsChanged();
    void displayChanged();
    void isLoadingChanged();
    // Width / height of each cover that becomes the current one.
    void imageAspect(double ratio);
    // An incoming cover was placed: the view fades it in from 0.
    void crossfadeStarted();

private:
    struct Slot {
        std::optional<QImage> image;
        QString imageKey;
        QString sourceKey;
        QString transitionKey;
        double zoom = 1.0;
        // What the layer draws under the current flags.
        QString imageId;
        QString backdropId;
        bool fitsOverFill = false;
    };
    struct Shown {
        QImage image;
        QString requestKey;
        QString source;
        QString transitionKey;
        double zoom = 1.0;
    };

    ArtworkViewPolicy::LoadInputs currentInputs() const;
    void loadImage(bool force);
    bool shouldSkipLoad(const QString& nextRequestKey, bool force) const;
    void clearArtwork();
    void startPrimaryLoad(const ArtworkViewPolicy::LoadInputs& in);
    void primaryLoaded(const ArtworkViewPolicy::LoadInputs& in, std::optional<QImage> image);
    void loadFallback(const QString& fallbackURL, const QString& requestKeyValue,
                      const QString& transitionKey);
    void fallbackLoaded(const QString& fallbackURL, const QString& requestKeyValue,
                        const QString& transitionKey, std::optional<QImage> image);
    void scheduleArtworkRetry(const QString& key);
    void finalizeCrossfadeIfNeeded(const QString& expectedKey);
    void replaceDirectly(const Shown& shown);
    void crossfadeTo(const Shown& shown, double zoomStart);
    void resetRetries();
    void cancelLoad();
    void disappear();
    void launchLoad(const QString& path, const QString& link,
                    std::function<void(ArtworkViewModel&, std::optional<QImage>)> done);

    void setSlotImage(Slot& slot, std::optional<QImage> image);
    void clearSlot(Slot& slot);
    void rebuildLayers(Slot& slot);
    void releaseLayers(Slot& slot);
    void reportAspect(const std::optional<QImage>& before);
    void setLoading(bool value);
    QString sourceFor(const QString& id) const;
    bool active() const { return onScreen_ && complete_ && loader_; }

    ArtworkImageLoader loader_;
    Clock* clock_ = nullptr;
    std::shared_ptr<ArtworkImageStore> store_;
    bool complete_ = true;

    QString artPath_;
    QString artURL_;
    QString reloadKey_;
    bool animateSwap_ = false;
    QString fallbackURL_;
    int maxRetryAttempts_ = ArtworkViewPolicy::kMaxRetryAttempts;
    QString clearMarker_ = QString::fromLatin1(ArtworkViewPolicy::kClearMarker);
    ArtworkLayerFlags flags_;
    bool reduceMotion_ = false;
    bool onScreen_ = false;

    Slot current_;
    Slot next_;
    double nextZoomStart_ = 1.0;
    double crossfadeProgress_ = 0.0;
    QString pendingRequestKey_;
    // A newer load (or cancellation) bumps the generation; answers of older
    // generations are dropped.
    quint64 loadGeneration_ = 0;
    bool loadActive_ = false;
    // The swap that ends a cross-fade and the waiting retry (Clock timers,
    // kept out of this header).
    struct Timers;
    std::unique_ptr<Timers> timers_;
    bool isLoading_ = false;
    QString retryKey_;
    int retryAttempts_ = 0;
};

} // namespace larkspin
