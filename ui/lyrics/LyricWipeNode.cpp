#include "ui/lyrics/LyricWipeNode.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>

namespace larkspin {

namespace {

QSGImageNode* imageNode(QQuickWindow& window)
{
    QSGImageNode* node = window.createImageNode();
    node->setOwnsTexture(true);
    // Under a scaled row the copies are sampled as the painted line was, texel
    // by texel, which keeps its glyphs as sharp.
    node->setFiltering(QSGTexture::Nearest);
    return node;
}

// `node` showing texture columns `from` to `to` of `height` rows, one texel to
// a device pixel.
void showColumns(QSGImageNode& node, double from, double to, double height, double ratio)
{
    if (to <= from) {
        node.setRect(QRectF());
        node.setSourceRect(QRectF());
        return;
    }
    node.setSourceRect(QRectF(0, 0, to - from, height));
    node.setRect(QRectF(from / ratio, 0, (to - from) / ratio, height / ratio));
}

} // namespace

LyricWipeNode::LyricWipeNode(QQuickWindow& window)
    : dim_(imageNode(window)), bright_(imageNode(window)), strip_(imageNode(window))
{
    appendChildNode(dim_);
    appendChildNode(bright_);
    appendChildNode(strip_);
}

void LyricWipeNode::setCopies(QQuickWindow& window, const QImage& dim, const QImage& bright, double ratio)
{
    pixels_ = QSizeF(dim.size());
    ratio_ = ratio > 0 ? ratio : 1;
    dim_->setTexture(window.createTextureFromImage(dim));
    bright_->setTexture(window.createTextureFromImage(bright));
    if (!strip_->texture()) {
        // The software renderer reads every image node's texture, shown or not.
        QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        strip_->setTexture(window.createTextureFromImage(clear));
        showColumns(*strip_, 0, 0, 0, ratio_);
    }
    showColumns(*dim_, 0, pixels_.width(), pixels_.height(), ratio_);
}

void LyricWipeNode::setEdge(QQuickWindow& window, const LyricWipePolicy::Edge& edge, const QImage& strip)
{
    const double cut = std::clamp(double(edge.opaqueEnd), 0.0, pixels_.width());
    showColumns(*dim_, 0, pixels_.width(), pixels_.height(), ratio_);
    showColumns(*bright_, 0, cut, pixels_.height(), ratio_);
    if (strip.isNull()) {
        showColumns(*strip_, 0, 0, 0, ratio_);
        return;
    }
    strip_->setTexture(window.createTextureFromImage(strip));
    // The strip's own texture, from its first column, placed at the cut.
    strip_->setSourceRect(QRectF(0, 0, strip.width(), strip.height()));
    strip_->setRect(QRectF(cut / ratio_, 0, strip.width() / ratio_, pixels_.height() / ratio_));
}

void LyricWipeNode::showBrightAlone()
{
    showColumns(*dim_, 0, 0, 0, ratio_);
    showColumns(*bright_, 0, pixels_.width(), pixels_.height(), ratio_);
    showColumns(*strip_, 0, 0, 0, ratio_);
}

} // namespace larkspin
