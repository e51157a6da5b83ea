/*
 * Paints a Qt Quick scene graph subtree with QPainter, in two ways. paintStageNodes() walks the
 * nodes and draws each image or rectangle directly. StageFlatPieces first lists those leaves with
 * their transform, clips and opacity, then keeps a rendered piece per leaf and redraws it only
 * when its key changes, so a mere fade composes existing pieces again. Both take an image node's
 * pixels from the caller's lookup by texture and share drawLeaf().
 */
#include "ui/desktoplyrics/StageNodePainting.h"

#include <QPainter>
#include <QSGClipNode>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QSGTransformNode>

#include <utility>

namespace larkspin {

// The result depends on the order of the calls, so the same values mixed in another order give
// another signature.
void mixSignature(std::size_t& h, std::size_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

void mixSignatureReal(std::size_t& h, double v)
{
    mixSignature(h, std::hash<double>{}(v));
}

void mixSignatureRect(std::size_t& h, const QRectF& r)
{
    for (const double v : {r.x(), r.y(), r.width(), r.height()})
        mixSignatureReal(h, v);
}

namespace {

void mixTransform(std::size_t& h, const QTransform& t)
{
    for (const double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
        mixSignatureReal(h, v);
}

// A node that draws, with what it draws from; none for any other node.
struct Leaf {
    QSGImageNode* image = nullptr;
    QSGRectangleNode* rectangle = nullptr;
    QImage source;

    // Valid only for a leaf that tests true; an empty one has neither node to ask.
    QRectF rect() const { return image ? image->rect() : rectangle->rect(); }
    // An image node whose texture has no picture in the lookup does not count as a leaf.
    explicit operator bool() const { return rectangle || (image && !source.isNull()); }
};

Leaf leafOf(QSGNode* node, const StageImageOf& imageOf)
{
    Leaf leaf;
    // Other node types cannot be either of the two drawn kinds, so the casts are spared.
    if (node->type() != QSGNode::GeometryNodeType)
        return leaf;
    if (auto* image = dynamic_cast<QSGImageNode*>(node)) {
        leaf.image = image;
        leaf.source = imageOf(image->texture());
    } else {
        leaf.rectangle = dynamic_cast<QSGRectangleNode*>(node);
    }
    return leaf;
}

// Draws one leaf where the painter's transform and clips put it.
void drawLeaf(QPainter& painter, const Leaf& leaf)
{
    if (leaf.image) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, leaf.image->filtering() == QSGTexture::Linear);
        painter.drawImage(leaf.image->rect(), leaf.source, leaf.image->sourceRect());
    } else {
        painter.fillRect(leaf.rectangle->rect(), leaf.rectangle->color());
    }
}

} // namespace

void paintStageNodes(QPainter& painter, QSGNode* node, double opacity, const StageImageOf& imageOf)
{
    switch (node->type()) {
    case QSGNode::TransformNodeType:
        painter.save();
        // Combined with the transform already set, so nested nodes add up; restore() undoes it for
        // the siblings that follow.
        painter.setTransform(static_cast<QSGTransformNode*>(node)->matrix().toTransform(), true);
        for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
            paintStageNodes(painter, child, opacity, imageOf);
        painter.restore();
        return;
    case QSGNode::ClipNodeType:
        painter.save();
        // Intersecting keeps an outer clip in force inside an inner one.
        painter.setClipRect(static_cast<QSGClipNode*>(node)->clipRect().toRect(), Qt::IntersectClip);
        for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
            paintStageNodes(painter, child, opacity, imageOf);
        painter.restore();
        return;
    case QSGNode::OpacityNodeType:
        opacity *= static_cast<QSGOpacityNode*>(node)->opacity();
        // Nothing below a fully transparent node can show, so its whole subtree is skipped.
        if (opacity <= 0)
            return;
        break;
    default:
        if (const Leaf leaf = leafOf(node, imageOf)) {
            // The painter's opacity is replaced, not multiplied, which is why the product of the
            // ancestors' opacities comes down as an argument.
            painter.setOpacity(opacity);
            drawLeaf(painter, leaf);
        }
        break;
    }
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
        paintStageNodes(painter, child, opacity, imageOf);
}

namespace {

// The leaves in the order they paint, each with the transform, clips and
// opacity the painting gives it; every leaf counts, shown or not, so that a
// leaf keeps its piece's index while another fades out and in.
struct Walk {
    // A clip keeps the transform it was met under, since transforms further down the tree do not
    // move it.
    struct Clip {
        QTransform transform;
        QRect rect;
    };
    struct Visit {
        Leaf leaf;
        QTransform transform;
        std::vector<Clip> clips;
        double opacity;
    };

    const StageImageOf& imageOf;
    std::vector<Visit> visits;

    void walk(QSGNode* node, QTransform transform, std::vector<Clip>& clips, double opacity)
    {
        const std::size_t clipsBefore = clips.size();
        switch (node->type()) {
        case QSGNode::TransformNodeType:
            // Qt applies the left factor first: the node's own matrix, then those of its
            // ancestors.
            transform = static_cast<QSGTransformNode*>(node)->matrix().toTransform() * transform;
            break;
        case QSGNode::ClipNodeType:
            clips.push_back({transform, static_cast<QSGClipNode*>(node)->clipRect().toRect()});
            break;
        case QSGNode::OpacityNodeType:
            opacity *= static_cast<QSGOpacityNode*>(node)->opacity();
            break;
        default:
            // Taken even at zero opacity, unlike in paintStageNodes(), to hold the leaf's index.
            if (Leaf leaf = leafOf(node, imageOf))
                visits.push_back({std::move(leaf), transform, clips, opacity});
            break;
        }
        for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
            walk(child, transform, clips, opacity);
        // The vector is shared by the whole walk, so this node's clip is dropped before its
        // siblings are visited. Transform and opacity are passed by value and need no such step.
        clips.resize(clipsBefore);
    }
};

// What a leaf's piece is drawn from: everything but its opacity.
std::size_t pieceKey(const Walk::Visit& v, QSize flat)
{
    std::size_t h = 0;
    // Width and height occupy separate halves of the value, so 800 by 600 differs from 600 by 800.
    mixSignature(h, std::size_t(flat.width()) << 32 | std::size_t(flat.height()));
    mixTransform(h, v.transform);
    for (const auto& clip : v.clips) {
        mixTransform(h, clip.transform);
        mixSignatureRect(h, clip.rect);
    }
    mixSignatureRect(h, v.leaf.rect());
    if (v.leaf.image) {
        mixSignature(h, std::hash<const void*>{}(v.leaf.image->texture()));
        // QImage changes this key when its pixels are altered, so new content under the same
        // texture redraws the piece.
        mixSignature(h, std::size_t(v.leaf.source.cacheKey()));
        mixSignatureRect(h, v.leaf.image->sourceRect());
        mixSignature(h, std::size_t(v.leaf.image->filtering()));
    } else {
        mixSignature(h, v.leaf.rectangle->color().rgba());
    }
    return h;
}

// The whole pixels of the picture a leaf can reach: its rectangle and clips
// as placed, a pixel wider each way for the filter's reach.
QRect reachOf(const Walk::Visit& v, QSize flat)
{
    QRectF reach = v.transform.mapRect(v.leaf.rect());
    for (const auto& clip : v.clips)
        reach &= clip.transform.mapRect(QRectF(clip.rect));
    // Returned before the widening, which would otherwise turn an empty reach into a small piece.
    if (reach.isEmpty())
        return {};
    // A rectangle at (10.2, 5.5) of 20 by 10 covers the pixels from (10, 5) to the edges 31 and
    // 16, and widened becomes 23 by 13 at (9, 4). The picture's own area then bounds it.
    return reach.toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(QPoint(0, 0), flat);
}

} // namespace

void StageFlatPieces::paint(QImage& flat, const QTransform& toFlat, QSGNode* root, double opacity,
                            const StageImageOf& imageOf)
{
    Walk walk{imageOf, {}};
    std::vector<Walk::Clip> clips;
    walk.walk(root, toFlat, clips, opacity);
    // Pieces go with leaves by position. Surplus ones are dropped, and a leaf that moves to
    // another index finds a different key there and is drawn anew.
    pieces_.resize(walk.visits.size());
    flat.fill(Qt::transparent);
    QPainter painter(&flat);
    for (std::size_t i = 0; i < walk.visits.size(); ++i) {
        const Walk::Visit& v = walk.visits[i];
        // The piece is left as it was, so a leaf that fades back in unchanged is not redrawn.
        if (v.opacity <= 0)
            continue;
        Piece& piece = pieces_[i];
        const std::size_t key = pieceKey(v, flat.size());
        if (key != piece.key) {
            // The key is stored even when no image follows, so a leaf out of reach is not tried
            // again until something about it changes.
            piece = {key, QImage(), QPoint()};
            const QRect reach = reachOf(v, flat.size());
            if (!reach.isEmpty())
                piece.image = QImage(reach.size(), QImage::Format_ARGB32_Premultiplied);
            if (!piece.image.isNull()) {
                piece.at = reach.topLeft();
                piece.image.fill(Qt::transparent);
                // The same transforms and clips as the picture's painter
                // has for the leaf, moved by whole pixels onto the piece.
                const QTransform onto = QTransform::fromTranslate(-reach.left(), -reach.top());
                QPainter p(&piece.image);
                for (const auto& clip : v.clips) {
                    // Each clip is set under its own transform, and the painter keeps it in place
                    // when the transform changes afterwards.
                    p.setTransform(clip.transform * onto);
                    p.setClipRect(clip.rect, Qt::IntersectClip);
                }
                p.setTransform(v.transform * onto);
                // Drawn at full opacity; the leaf's own is applied when the piece is put into the
                // picture, which is why the key can leave it out.
                drawLeaf(p, v.leaf);
                ++drawn_;
            }
        }
        if (!piece.image.isNull()) {
            painter.setOpacity(v.opacity);
            painter.drawImage(piece.at, piece.image);
        }
    }
}

void StageFlatPieces::clear()
{
    // Drops the images, so the next paint() starts over; the count of pieces drawn runs on.
    pieces_.clear();
}

int StageFlatPieces::piecesDrawn() const
{
    return drawn_;
}

} // namespace larkspin
