#include "ui/lyrics/LyricWipeNode.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>

#include <algorithm>
#include <cmath>

namespace larkspin {

namespace {

QSGImageNode* imageNode(QQuickWindow& window, bool ownsTexture = true)
{
    QSGImageNode* node = window.createImageNode();
    node->setOwnsTexture(ownsTexture);
    // Under a scaled row the copies are sampled as the painted line was, texel
    // by texel, which keeps its glyphs as sharp.
    node->setFiltering(QSGTexture::Nearest);
    return node;
}

// `node` showing texture columns `source` at `rect`. The software renderer
// takes every placing as a move, so a place the node has is not given again.
void place(QSGImageNode& node, const QRectF& source, const QRectF& rect)
{
    if (node.sourceRect() == source && node.rect() == rect) {
        return;
    }
    node.setSourceRect(source);
    node.setRect(rect);
}

// `node` showing texture columns `from` to `to` of `height` rows, one texel to
// a device pixel.
void showColumns(QSGImageNode& node, double from, double to, double height, double ratio)
{
    if (to <= from) {
        place(node, QRectF(), QRectF());
        return;
    }
    place(node, QRectF(from, 0, to - from, height), QRectF(from / ratio, 0, (to - from) / ratio, height / ratio));
}

} // namespace

LyricWipeNode::LyricWipeNode(QQuickWindow& window) : dim_(imageNode(window)), strip_(imageNode(window))
{
    appendChildNode(dim_);
    appendChildNode(strip_);
}

void LyricWipeNode::setCopies(QQuickWindow& window, const QImage& dim, const QImage& bright, double ratio)
{
    pixels_ = QSizeF(dim.size());
    ratio_ = ratio > 0 ? ratio : 1;
    dim_->setTexture(window.createTextureFromImage(dim));
    // The bands take the new texture before the old one goes; a band joins
    // the tree with its texture, which the software renderer reads at once.
    std::unique_ptr<QSGTexture> texture(window.createTextureFromImage(bright));
    const auto bands = std::size_t(std::ceil(pixels_.width() / kBandColumns));
    if (bands != bands_.size()) {
        for (QSGImageNode* band : bands_) {
            removeChildNode(band);
            delete band;
        }
        bands_.clear();
        for (std::size_t i = 0; i < bands; ++i) {
            bands_.push_back(imageNode(window, false));
            bands_.back()->setTexture(texture.get());
            insertChildNodeBefore(bands_.back(), strip_);
        }
    } else {
        for (QSGImageNode* band : bands_) {
            band->setTexture(texture.get());
        }
    }
    brightTexture_ = std::move(texture);
    if (!strip_->texture()) {
        // The software renderer reads every image node's texture, shown or not.
        QImage clear(1, 1, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        strip_->setTexture(window.createTextureFromImage(clear));
        showColumns(*strip_, 0, 0, 0, ratio_);
    }
    showColumns(*dim_, 0, pixels_.width(), pixels_.height(), ratio_);
}

void LyricWipeNode::showBright(double cut)
{
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const double from = double(i) * kBandColumns;
        // A band wholly past the cut shows nothing.
        showColumns(*bands_[i], from, std::min({from + kBandColumns, cut, pixels_.width()}), pixels_.height(), ratio_);
    }
}

void LyricWipeNode::setEdge(QQuickWindow& window, const LyricWipePolicy::Edge& edge, const QImage& strip)
{
    const double cut = std::clamp(double(edge.opaqueEnd), 0.0, pixels_.width());
    showColumns(*dim_, 0, pixels_.width(), pixels_.height(), ratio_);
    showBright(cut);
    if (strip.isNull()) {
        showColumns(*strip_, 0, 0, 0, ratio_);
        return;
    }
    strip_->setTexture(window.createTextureFromImage(strip));
    // The strip's own texture, from its first column, placed at the cut.
    place(*strip_, QRectF(0, 0, strip.width(), strip.height()),
          QRectF(cut / ratio_, 0, strip.width() / ratio_, pixels_.height() / ratio_));
}

void LyricWipeNode::showBrightAlone()
{
    showColumns(*dim_, 0, 0, 0, ratio_);
    showBright(pixels_.width());
    showColumns(*strip_, 0, 0, 0, ratio_);
}

} // namespace larkspin
