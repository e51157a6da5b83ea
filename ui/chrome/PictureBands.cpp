/*
 * Draws one picture as a stack of image nodes that share a single texture. A new picture, or a
 * signal from the current one, leads to follow(), which settles shown_ and asks for a repaint; the
 * scene graph then calls updatePaintNode(), which keeps, refills or deletes the node tree. The
 * node remembers the image key and size it was built for, so a repaint with both unchanged keeps
 * the tree as it is.
 */
#include "ui/chrome/PictureBands.h"

#include "ui/chrome/ItemPicture.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <memory>

namespace larkspin {

namespace {

// The bands of one picture, over the one texture they share.
class BandsNode final : public QSGNode {
public:
    // Destroyed before the bands (QSGNode's own destructor frees them), which
    // do not own it.
    std::unique_ptr<QSGTexture> texture;
    qint64 imageKey = 0;
    QSizeF size;
};

} // namespace

PictureBands::PictureBands(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PictureBands::setPicture(ItemPicture* picture)
{
    if (picture_ == picture) {
        return;
    }
    if (picture_) {
        disconnect(picture_, nullptr, this, nullptr);
    }
    picture_ = picture;
    if (picture_) {
        connect(picture_, &ItemPicture::currentChanged, this, &PictureBands::follow);
        connect(picture_, &ItemPicture::urlChanged, this, &PictureBands::follow);
        // QPointer is cleared before destroyed() goes out, so follow() already sees no picture and
        // hides.
        connect(picture_, &QObject::destroyed, this, &PictureBands::follow);
    }
    emit pictureChanged();
    follow();
}

void PictureBands::follow()
{
    const bool shown = picture_ && picture_->current() && !picture_->image().isNull();
    if (shown_ != shown) {
        shown_ = shown;
        emit shownChanged();
    }
    update();
}

QSGNode* PictureBands::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<BandsNode*>(old);
    const QImage image = shown_ && picture_ ? picture_->image() : QImage();
    // The old node belongs to this function, so it is deleted before null tells the scene graph
    // that nothing is drawn.
    if (image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new BandsNode;
    }
    const QSizeF size(width(), height());
    if (node->imageKey == image.cacheKey() && node->size == size) {
        return node;
    }
    // A mere resize keeps the uploaded texture. After a new one the old bands point at a freed
    // texture, so the loop below must drop them before anything draws.
    if (node->imageKey != image.cacheKey()) {
        node->texture.reset(window()->createTextureFromImage(image));
        node->imageKey = image.cacheKey();
    }
    node->size = size;
    while (QSGNode* band = node->firstChild()) {
        node->removeChildNode(band);
        delete band;
    }
    const double rowHeight = size.height() / image.height();
    // For 100 image rows on an item 50 high, rowHeight is 0.5 and the bands start at rows 0, 32,
    // 64 and 96; the last has 4 rows, drawn at y 48 and 2 high.
    for (int top = 0; top < image.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, image.height() - top);
        QSGImageNode* band = window()->createImageNode();
        band->setTexture(node->texture.get());
        band->setFiltering(QSGTexture::Linear);
        band->setSourceRect(QRectF(0, top, image.width(), rows));
        band->setRect(QRectF(0, top * rowHeight, size.width(), rows * rowHeight));
        node->appendChildNode(band);
    }
    return node;
}

} // namespace larkspin
