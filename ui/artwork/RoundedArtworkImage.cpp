/*
 * Paints a cover from the engine's shared image store and then erases what lies outside a rounded
 * frame. Setting a source, or completing the component, fetches the images and keeps them, so
 * painting does no lookup. The other properties only ask for a repaint. When the frame is another
 * item, the geometry of the items up to it is watched as well, because the frame's place in this
 * item's coordinates depends on them.
 */
#include "ui/artwork/RoundedArtworkImage.h"

#include "ui/artwork/ArtworkImageProvider.h"
#include "ui/artwork/ArtworkImageStore.h"
#include "ui/artwork/ArtworkViewBackend.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>

namespace larkspin {

namespace {

// Where an image of `size` lands in `bounds`, centred: cropping fills the
// bounds and overflows, fitting stays inside them.
QRectF placed(QSizeF size, const QRectF& bounds, bool fits)
{
    // An image that is missing gets an empty rectangle, so callers need no check of their own
    // before drawing.
    if (size.isEmpty()) {
        return {};
    }
    // A 200x100 image in bounds of 100x100 at the origin lands at (0, 25) with size 100x50 when
    // fitted, and at (-50, 0) with size 200x100 when cropped.
    size.scale(bounds.size(), fits ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    return {bounds.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

} // namespace

RoundedArtworkImage::RoundedArtworkImage(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RoundedArtworkImage::setSource(const QString& source)
{
    if (source_ == source) {
        return;
    }
    source_ = source;
    // The images are swapped before the signal, so its handlers already see the new implicit size.
    reloadImages();
    emit sourceChanged();
}

void RoundedArtworkImage::setBackdropSource(const QString& source)
{
    if (backdropSource_ == source) {
        return;
    }
    backdropSource_ = source;
    reloadImages();
    emit sourceChanged();
}

void RoundedArtworkImage::setFitsOverFill(bool fits)
{
    if (fitsOverFill_ != fits) {
        fitsOverFill_ = fits;
        changed();
    }
}

void RoundedArtworkImage::setFitsContent(bool fits)
{
    if (fitsContent_ != fits) {
        fitsContent_ = fits;
        changed();
    }
}

void RoundedArtworkImage::setZoom(double zoom)
{
    if (zoom_ != zoom) {
        zoom_ = zoom;
        changed();
    }
}

void RoundedArtworkImage::setCornerRadius(double radius)
{
    if (cornerRadius_ != radius) {
        cornerRadius_ = radius;
        changed();
    }
}

void RoundedArtworkImage::setFrame(QQuickItem* frame)
{
    if (frame_ != frame) {
        frame_ = frame;
        // The watched path ends at the frame, so a new frame needs new connections.
        watchFramePath();
        changed();
    }
}

void RoundedArtworkImage::changed()
{
    update();
    emit drawingChanged();
}

QImage RoundedArtworkImage::imageFor(const QString& source) const
{
    const QString prefix = QStringLiteral("image://%1/").arg(QLatin1String(ArtworkImageProvider::providerName));
    const ArtworkViewBackend* backend = ArtworkViewBackend::of(qmlEngine(this));
    // Only addresses of the artwork provider are served, and what follows the prefix is the
    // store's key. Any other source, an item without an engine yet, or a key the store does not
    // hold gives a null image.
    if (!source.startsWith(prefix) || !backend || !backend->store()) {
        return {};
    }
    return backend->store()->image(source.mid(prefix.size())).value_or(QImage());
}

void RoundedArtworkImage::reloadImages()
{
    image_ = imageFor(source_);
    backdrop_ = imageFor(backdropSource_);
    // The implicit size follows the cover, not the backdrop, and is 0x0 while there is no cover.
    setImplicitSize(image_.width(), image_.height());
    update();
}

void RoundedArtworkImage::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    // The engine is known for certain only now.
    reloadImages();
    watchFramePath();
}

void RoundedArtworkImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void RoundedArtworkImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemParentHasChanged) {
        // The path starts at the parent, so a new parent makes the old connections stale.
        watchFramePath();
    }
}

// A move or scale of any item between this one and the frame moves the frame
// across this item's pixels: each repaints.
void RoundedArtworkImage::watchFramePath()
{
    // Connections to items that have left the path must go, or they would keep causing repaints
    // and pile up with each call.
    for (const QMetaObject::Connection& connection : frameWatch_) {
        disconnect(connection);
    }
    frameWatch_.clear();
    if (!frame_ || frame_ == this) {
        return;
    }
    const auto watch = [this](QQuickItem* item) {
        for (auto signal : {&QQuickItem::xChanged, &QQuickItem::yChanged, &QQuickItem::widthChanged,
                            &QQuickItem::heightChanged, &QQuickItem::scaleChanged, &QQuickItem::rotationChanged}) {
            frameWatch_.push_back(connect(item, signal, this, [this] { update(); }));
        }
    };
    // If the frame is not an ancestor, the walk runs to the root item, and the frame itself is
    // still watched afterwards.
    for (QQuickItem* item = parentItem(); item && item != frame_; item = item->parentItem()) {
        watch(item);
    }
    watch(frame_);
}

void RoundedArtworkImage::paint(QPainter* painter)
{
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty()) {
        return;
    }
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (fitsOverFill_) {
        if (!backdrop_.isNull()) {
            painter->drawImage(placed(backdrop_.size(), bounds, false), backdrop_);
        }
        painter->drawImage(placed(image_.size(), bounds, true), image_);
    } else if (!image_.isNull()) {
        const QRectF at = placed(image_.size(), bounds, fitsContent_);
        const QPointF centre = bounds.center();
        // The zoom scales around the centre: a cover filling 100x100 at zoom 1.12 is drawn at (-6,
        // -6) with size 112x112.
        painter->drawImage(QRectF(centre + (at.topLeft() - centre) * zoom_, at.size() * zoom_), image_);
    }

    const QQuickItem* frame = frame_ ? frame_.data() : this;
    // Without a radius nothing is cut, not even beyond the frame. The width test also keeps the
    // division below away from zero.
    if (cornerRadius_ <= 0 || frame->width() <= 0) {
        return;
    }
    const QRectF framed = frame == this ? bounds : mapRectFromItem(frame, frame->boundingRect());
    // The radius is given in the frame's units and converted to this item's. If the item is scaled
    // by 1.25 inside a 200 wide frame, the frame maps to 160 and a radius of 12 becomes 9.6, which
    // is 12 again on screen.
    const double radius = cornerRadius_ * framed.width() / frame->width();
    QPainterPath rounded;
    rounded.addRoundedRect(framed, radius, radius);
    QPainterPath outside;
    // The extra pixel on each side keeps the path's antialiased outer edge off the item's own
    // border.
    outside.addRect(bounds.adjusted(-1, -1, 1, 1));
    // This mode removes what is already painted according to the fill's alpha, so black matters
    // only for being opaque.
    painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter->fillPath(outside.subtracted(rounded), Qt::black);
}

} // namespace larkspin
