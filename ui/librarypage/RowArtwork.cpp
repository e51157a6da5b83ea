/*
 * Loads a row's cover and publishes it as an image address that QML can draw. A change of either
 * address, or the end of QML set-up, leads to restart(), which drops the old image and replaces
 * the running task. run() tries the artwork, then the thumbnail, and show() puts the image in the
 * shared store. The row owns its store entry and must remove it.
 */
#include "ui/librarypage/RowArtwork.h"

#include "ui/artwork/ArtworkImageProvider.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewBackend.h"

#include <QQmlEngine>
#include <QUrl>

namespace larkspin {

RowArtwork::RowArtwork(QObject* parent)
    : QObject(parent)
{
}

RowArtwork::~RowArtwork()
{
    // The task captures this, so it is cancelled before the members go. The store may be unset if
    // the row was never attached.
    task_.cancel();
    if (store_ && !imageID_.isEmpty()) {
        store_->remove(imageID_);
    }
}

void RowArtwork::attach(ArtworkImageLoader loader, std::shared_ptr<ArtworkImageStore> store)
{
    loader_ = std::move(loader);
    store_ = std::move(store);
    // Until this is set, the setters only record addresses, so the first load starts with both in
    // place.
    complete_ = true;
    restart();
}

void RowArtwork::componentComplete()
{
    if (const ArtworkViewBackend* backend = ArtworkViewBackend::of(qmlEngine(this))) {
        attach(backend->loader(), backend->store());
    }
}

void RowArtwork::setArtURL(const QString& url)
{
    if (url == artURL_) {
        return;
    }
    artURL_ = url;
    emit inputsChanged();
    restart();
}

void RowArtwork::setThumbnailURL(const QString& url)
{
    if (url == thumbnailURL_) {
        return;
    }
    thumbnailURL_ = url;
    emit inputsChanged();
    restart();
}

void RowArtwork::restart()
{
    if (!complete_ || !loader_) {
        return;
    }
    // The old cover goes at once; the placeholder shows until the new one loads.
    clear();
    const QString art = artURL_;
    const QString thumbnail = thumbnailURL_;
    task_.replace([this, art, thumbnail](std::stop_token stop) { return run(art, thumbnail, stop); });
}

QCoro::Task<> RowArtwork::run(QString art, QString thumbnail, std::stop_token stop)
{
    if (art.isEmpty()) {
        // A cancelled run leaves the loading flag as it was, so the run that replaces it has to
        // clear it here.
        setLoading(false);
        co_return;
    }
    setLoading(true);
    // A file URL gives its local path; other addresses give an empty string.
    const auto pathOf = [](const QString& address) {
        const QUrl url(address);
        return url.isLocalFile() ? url.toLocalFile() : QString();
    };
    std::optional<QImage> image = co_await loader_(pathOf(art), art);
    if (stop.stop_requested()) {
        co_return; // cancelled: another address owns the row now
    }
    const QString fallback = thumbnail.trimmed();
    // The thumbnail is tried only if the first load gave nothing and it is a different address:
    // artwork "a" with thumbnail " a " is not loaded twice.
    if (!image && !fallback.isEmpty() && fallback != art) {
        image = co_await loader_(pathOf(fallback), fallback);
        if (stop.stop_requested()) {
            co_return;
        }
    }
    if (image && !image->isNull()) {
        show(*image);
    }
    setLoading(false);
}

void RowArtwork::show(const QImage& image)
{
    // Removes the previous store entry before its id is overwritten, or that entry could no longer
    // be removed.
    clear();
    imageID_ = store_->add(image);
    source_ = QStringLiteral("image://") + QLatin1String(ArtworkImageProvider::providerName) + QLatin1Char('/') +
              imageID_;
    emit sourceChanged();
}

void RowArtwork::clear()
{
    if (!imageID_.isEmpty()) {
        store_->remove(imageID_);
        imageID_.clear();
    }
    if (!source_.isEmpty()) {
        source_.clear();
        emit sourceChanged();
    }
}

void RowArtwork::setLoading(bool loading)
{
    if (loading_ != loading) {
        loading_ = loading;
        emit loadingChanged();
    }
}

} // namespace larkspin
