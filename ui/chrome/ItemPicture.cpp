#include "ui/chrome/ItemPicture.h"

#include <QQuickItemGrabResult>
#include <QQuickWindow>

#include <utility>

namespace larkspin {

ItemPicture::ItemPicture(QQuickItem* parent) : QQuickItem(parent)
{
}

ItemPicture::~ItemPicture() = default;

void ItemPicture::setSource(QQuickItem* source)
{
    if (source_ == source) {
        return;
    }
    if (source_) {
        disconnect(source_, nullptr, this, nullptr);
    }
    source_ = source;
    emit sourceChanged();
    if (!source_) {
        // Nothing to show: a source given again later starts from no picture.
        shown_.reset();
        url_ = QUrl();
        emit urlChanged();
        setCurrent(false);
        if (ready_) {
            ready_ = false;
            emit readyChanged();
        }
        return;
    }
    // What it draws changes with its size; a source laid out after it was
    // given (its size still empty) is taken once it has one.
    connect(source_, &QQuickItem::widthChanged, this, &ItemPicture::retake);
    connect(source_, &QQuickItem::heightChanged, this, &ItemPicture::retake);
    retake();
}

QImage ItemPicture::image() const
{
    return shown_ ? shown_->image() : QImage();
}

void ItemPicture::setPictureSize(QSize size)
{
    if (pictureSize_ == size) {
        return;
    }
    pictureSize_ = size;
    emit pictureSizeChanged();
    retake();
}

void ItemPicture::setKey(const QString& key)
{
    if (key_ == key) {
        return;
    }
    key_ = key;
    emit keyChanged();
    retake();
}

void ItemPicture::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        watchWindow(value.window);
        retake();
    }
}

void ItemPicture::watchWindow(QQuickWindow* window)
{
    QObject::disconnect(windowShown_);
    if (window) {
        windowShown_ = connect(window, &QWindow::visibleChanged, this, [this](bool shown) {
            if (shown && !shown_) {
                retake();
            }
        });
    }
}

void ItemPicture::setCurrent(bool current)
{
    if (current_ != current) {
        current_ = current;
        emit currentChanged();
    }
}

void ItemPicture::retake()
{
    setCurrent(false);
    if (pending_) {
        again_ = true;
        return;
    }
    take();
}

void ItemPicture::take()
{
    again_ = false;
    if (!source_ || !window() || !window()->isVisible() || pictureSize_.isEmpty() || source_->width() <= 0 ||
        source_->height() <= 0) {
        return;
    }
    pending_ = source_->grabToImage(pictureSize_);
    if (!pending_) {
        return;
    }
    connect(pending_.data(), &QQuickItemGrabResult::ready, this, &ItemPicture::arrived);
}

void ItemPicture::arrived()
{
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
    shown_ = taken;
    url_ = shown_->url();
    emit urlChanged();
    setCurrent(true);
    if (!ready_) {
        ready_ = true;
        emit readyChanged();
    }
}

} // namespace larkspin
