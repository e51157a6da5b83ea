/*
 * Keeps a picture of another item, taken with Qt Quick's asynchronous grab and published as a URL.
 * Changes of source, size, key or scene go through retake, which lets one grab run at a time; take
 * starts it and arrived publishes the result. Changes during a grab only set again_, so however
 * many there are, they lead to a single further grab.
 */
#include "ui/lyrics/LyricRowPicture.h"

#include <QQuickItemGrabResult>
#include <QQuickWindow>

#include <utility>

namespace larkspin {

LyricRowPicture::LyricRowPicture(QQuickItem* parent) : QQuickItem(parent)
{
}

LyricRowPicture::~LyricRowPicture() = default;

void LyricRowPicture::setSource(QQuickItem* source)
{
    if (source_ == source) {
        return;
    }
    source_ = source;
    emit sourceChanged();
    if (!source_) {
        // Nothing to show: a source given again later starts from no picture.
        shown_.reset();
        url_ = QUrl();
        emit urlChanged();
        if (ready_) {
            ready_ = false;
            emit readyChanged();
        }
        return;
    }
    retake();
}

void LyricRowPicture::setPictureSize(QSize size)
{
    if (pictureSize_ == size) {
        return;
    }
    pictureSize_ = size;
    emit pictureSizeChanged();
    retake();
}

void LyricRowPicture::setKey(const QString& key)
{
    // The key is not passed to the grab; a new value only tells that the source looks different
    // and needs a new picture.
    if (key_ == key) {
        return;
    }
    key_ = key;
    emit keyChanged();
    retake();
}

void LyricRowPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watchWindow(value.window);
        retake();
    }
}

void LyricRowPicture::watchWindow(QQuickWindow* window)
{
    QObject::disconnect(windowShown_);
    if (window) {
        windowShown_ = connect(window, &QWindow::visibleChanged, this, [this](bool shown) {
            // take does nothing in a hidden window, so an item still without a picture tries again
            // once the window shows.
            if (shown && !shown_) {
                retake();
            }
        });
    }
}

void LyricRowPicture::retake()
{
    if (pending_) {
        again_ = true;
        return;
    }
    take();
}

void LyricRowPicture::take()
{
    again_ = false;
    if (!source_ || !window() || !window()->isVisible() || pictureSize_.isEmpty() || source_->width() <= 0 ||
        source_->height() <= 0) {
        return;
    }
    // The grab finishes later; holding the result in pending_ keeps it alive until then and marks
    // a grab as running.
    pending_ = source_->grabToImage(pictureSize_);
    if (!pending_) {
        return;
    }
    connect(pending_.data(), &QQuickItemGrabResult::ready, this, &LyricRowPicture::arrived);
}

void LyricRowPicture::arrived()
{
    // Emptied before anything else, since take may store the next grab in pending_.
    QSharedPointer<QQuickItemGrabResult> taken = std::exchange(pending_, {});
    if (again_) {
        // What the source shows changed while this one was taken: keep the
        // picture shown until the newer one arrives.
        take();
        return;
    }
    if (!taken || taken->image().isNull()) {
        return;
    }
    // The URL resolves only while its grab result lives, so shown_ holds that result for as long
    // as the URL is published.
    shown_ = taken;
    url_ = shown_->url();
    emit urlChanged();
    if (!ready_) {
        ready_ = true;
        emit readyChanged();
    }
}

} // namespace larkspin
