#include "ui/desktoplyrics/DesktopLyricsStageScene.h"

#include "ui/desktoplyrics/DesktopLyricsStageDrawing.h"
#include "ui/desktoplyrics/StageNodePainting.h"

#include "motion/FramePolicy.h"

#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGRectangleNode>
#include <QSGTexture>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

namespace larkspin {

namespace StageDrawing = DesktopLyricsStageDrawing;

namespace {

// Big enough for a smooth wash when stretched over a stage, small enough to
// be re-made whenever a colour crossfade moves.
constexpr int kGradientSide = 128;
constexpr double kFeatherOpacity = 0.5;

enum class TextureKind { plain, tinted, rounded };
using TextureKey = std::tuple<TextureKind, qint64, QRgb, int, int, int>;

QRectF imageSource(const QImage& image, const QRectF& unit)
{
    // Unit coordinates are y up, as the layer's, and the image is y down.
    const double w = image.width();
    const double h = image.height();
    return {unit.x() * w, (1 - unit.y() - unit.height()) * h, unit.width() * w, unit.height() * h};
}

QSGClipNode* newClip()
{
    auto* clip = new QSGClipNode;
    clip->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4));
    clip->setFlag(QSGNode::OwnsGeometry);
    clip->setIsRectangular(true);
    return clip;
}

void setClipRect(QSGClipNode* clip, const QRectF& rect)
{
    if (clip->clipRect() == rect)
        return;
    clip->setClipRect(rect);
    // The geometry stands in where the renderer cannot scissor (a tilted clip).
    QSGGeometry::updateRectGeometry(clip->geometry(), rect);
    clip->markDirty(QSGNode::DirtyGeometry);
}

void setMatrix(QSGTransformNode* node, const QMatrix4x4& m)
{
    if (node->matrix() != m)
        node->setMatrix(m);
}

void setOpacity(QSGOpacityNode* node, double opacity)
{
    if (node->opacity() != opacity)
        node->setOpacity(opacity);
}

// The node holding a layer's children's nodes. Not a plain node: the software
// renderer places a changed node from what it noted of the node's parent when
// it last walked there, and it notes nothing of plain nodes, so a child of one
// that only moved or faded would be placed as if at the scene's root (upside
// down, a line's pieces apart). An identity transform is noted like any other.
QSGNode* newChildrenNode()
{
    return new QSGTransformNode;
}

void removeAndDelete(QSGNode* node)
{
    if (!node)
        return;
    if (QSGNode* parent = node->parent())
        parent->removeChildNode(node);
    delete node;
}

void moveChildren(QSGNode* from, QSGNode* to)
{
    while (QSGNode* child = from->firstChild()) {
        from->removeChildNode(child);
        to->appendChildNode(child);
    }
}

double shownOpacity(const LayerNode& layer, const LayerValues& values)
{
    return layer.hidden || std::isnan(values.opacity) ? 0 : std::clamp(values.opacity, 0.0, 1.0);
}

const Animation* pendingFade(const LayerNode& layer, double t)
{
    const Animation* fade = nullptr;
    for (const auto& [key, a] : layer.animations()) {
        if (a.kind == Animation::Kind::fade && !a.hasEnded(t))
            fade = &a;
    }
    return fade;
}

// What a layer's own drawing is made of; the nodes are made again only when
// this changes. What moves per frame (the fill's edge, a mask's place,
// gradient colours) is not part of it.
struct ContentKey {
    enum class Kind { plain, tintedMask, fill };
    Kind kind = Kind::plain;
    QRectF bounds;
    QRgb colour = 0; // background, or the tint of a mask
    bool hasColour = false;
    double radius = 0;
    qint64 image = 0; // contents, or the mask's
    QRectF source;
    bool gradient = false;
    QRectF maskBounds;

    bool operator==(const ContentKey&) const = default;
};

} // namespace

struct DesktopLyricsStageScene::Textures {
    explicit Textures(QQuickWindow& w) : window(w) {}

    std::shared_ptr<QSGTexture> make(const QImage& image)
    {
        if (image.isNull())
            return nullptr;
        QSGTexture* texture = window.createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
        if (!texture)
            return nullptr;
        ++made;
        texture->setFiltering(QSGTexture::Linear);
        // A line drawn as a picture paints its images itself.
        images.emplace(texture, image);
        return std::shared_ptr<QSGTexture>(texture, [this](QSGTexture* gone) {
            images.erase(gone);
            delete gone;
        });
    }

    // The image a texture was made from; a null one for a texture made elsewhere.
    QImage imageOf(const QSGTexture* texture) const
    {
        const auto found = images.find(texture);
        return found == images.end() ? QImage() : found->second;
    }

    std::shared_ptr<QSGTexture> get(const TextureKey& key, const std::function<QImage()>& image)
    {
        std::weak_ptr<QSGTexture>& slot = cache[key];
        if (std::shared_ptr<QSGTexture> alive = slot.lock())
            return alive;
        std::shared_ptr<QSGTexture> texture = make(image());
        slot = texture;
        return texture;
    }

    // Textures no node shows any more are gone already; their entries too.
    void purge()
    {
        std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
    }

    QQuickWindow& window;
    std::map<TextureKey, std::weak_ptr<QSGTexture>> cache;
    std::unordered_map<const QSGTexture*, QImage> images;
    int made = 0;
    int pictures = 0;
};

// The nodes of one layer: transform → opacity → gate → body (a clip under
// masksToBounds) → [own drawing, children, the old picture of a fade]. A
// layer placed in real perspective hands the renderer one picture of what
// lies behind its gate instead (see syncPicture): the gate's nodes then wait
// out of the scene, kept up to date all the same.
struct DesktopLyricsStageScene::Drawing {
    ~Drawing()
    {
        // While a picture stands in for it, the gate is out of the scene and
        // nobody's child.
        if (pictureNode)
            delete gate;
    }

    std::weak_ptr<LayerNode> layer;
    const LayerNode* key = nullptr;
    QSGTransformNode* transform = nullptr;
    QSGOpacityNode* opacity = nullptr;
    // Always at opacity 1: what a picture is painted from.
    QSGOpacityNode* gate = nullptr;
    // The gate, or a clip below it under masksToBounds.
    QSGNode* body = nullptr;
    bool clipped = false;
    // The layer's own drawing, in the body before the children.
    std::vector<QSGNode*> content;
    QSGNode* childrenNode = nullptr;
    std::vector<std::unique_ptr<Drawing>> children;

    // A fade: the children's nodes as they were, drawn over the new ones.
    QSGOpacityNode* oldPicture = nullptr;
    std::vector<std::unique_ptr<Drawing>> oldChildren;
    double fadeBegin = std::numeric_limits<double>::quiet_NaN();
    bool drawn = false;

    std::optional<ContentKey> contentKey;
    std::vector<std::shared_ptr<QSGTexture>> textures;
    // Parts of the own drawing that change per frame.
    QSGImageNode* gradientNode = nullptr;
    QList<QColor> gradientColours;
    std::shared_ptr<QSGTexture> gradientTexture;
    QSGTransformNode* maskPlace = nullptr;
    QSGTransformNode* featherMaskPlace = nullptr;
    QSGOpacityNode* fillOpacity = nullptr;
    QSGClipNode* solidClip = nullptr;
    QSGClipNode* featherClip = nullptr;

    // Drawn as one picture: the picture's node (in a flip, under the opacity
    // node, in the gate's place), and what the picture was painted from.
    QSGTransformNode* pictureHolder = nullptr;
    QSGImageNode* pictureNode = nullptr;
    std::shared_ptr<QSGTexture> pictureTexture;
    // What the picture was painted from: every value exactly, the same with
    // opacities to their levels, and the place.
    std::size_t pictureSignature = 0;
    std::size_t pictureLevels = 0;
    QMatrix4x4 picturePlace;
    // While the layer moves: its nodes painted once in its own plane (the
    // extent in its points, what they were painted from), drawn through each
    // new place in one go.
    QImage flat;
    QRectF flatRect;
    std::size_t flatLevels = 0;
    StageFlatPieces flatPieces;

    // Takes the nodes out of the scene and deletes them; the textures go
    // with the drawing.
    void discardNodes()
    {
        removeAndDelete(transform);
        transform = nullptr;
    }
};

namespace {

using Drawing = DesktopLyricsStageScene::Drawing;
using Textures = DesktopLyricsStageScene::Textures;

struct SyncContext {
    QQuickWindow& window;
    Textures& textures;
    // Layers in perspective are drawn as pictures (software renderer only).
    bool paintsPictures;
    double t;
    // Where the root's y-up bounds lie in the item.
    QMatrix4x4 rootPlace;
    const LayerNode* root = nullptr;
};

std::unique_ptr<Drawing> newDrawing(const LayerPtr& layer)
{
    auto d = std::make_unique<Drawing>();
    d->layer = layer;
    d->key = layer.get();
    d->transform = new QSGTransformNode;
    d->opacity = new QSGOpacityNode;
    d->gate = new QSGOpacityNode;
    d->body = d->gate;
    d->childrenNode = newChildrenNode();
    d->transform->appendChildNode(d->opacity);
    d->opacity->appendChildNode(d->gate);
    d->body->appendChildNode(d->childrenNode);
    return d;
}

void discardAll(std::vector<std::unique_ptr<Drawing>>& drawings)
{
    for (auto& d : drawings)
        d->discardNodes();
    drawings.clear();
}

// An image node showing `source` of the texture over `rect`, inside a flip:
// images are y down and layers y up, so row 0 goes to the rect's top.
QSGTransformNode* newImageNode(QQuickWindow& window, QSGTexture* texture, const QRectF& rect, const QRectF& source,
                               QSGImageNode** image = nullptr)
{
    QSGImageNode* node = window.createImageNode();
    node->setOwnsTexture(false);
    node->setFiltering(QSGTexture::Linear);
    node->setTexture(texture);
    node->setRect(rect);
    node->setSourceRect(source);
    auto* flip = new QSGTransformNode;
    QMatrix4x4 m;
    m.translate(0, float(rect.top() + rect.bottom()));
    m.scale(1, -1);
    flip->setMatrix(m);
    flip->appendChildNode(node);
    if (image)
        *image = node;
    return flip;
}

void setBody(Drawing& d, bool clipped)
{
    if (d.clipped == clipped)
        return;
    if (clipped) {
        QSGClipNode* clip = newClip();
        moveChildren(d.gate, clip);
        d.gate->appendChildNode(clip);
        d.body = clip;
    } else {
        QSGNode* clip = d.body;
        d.gate->removeChildNode(clip);
        moveChildren(clip, d.gate);
        delete clip;
        d.body = d.gate;
    }
    d.clipped = clipped;
}

void addContent(Drawing& d, QSGNode* node)
{
    d.body->insertChildNodeBefore(node, d.childrenNode);
    d.content.push_back(node);
}

void clearContent(Drawing& d)
{
    for (QSGNode* node : d.content)
        removeAndDelete(node);
    d.content.clear();
    d.textures.clear();
    d.gradientNode = nullptr;
    d.gradientColours.clear();
    d.gradientTexture.reset();
    d.maskPlace = d.featherMaskPlace = nullptr;
    d.fillOpacity = nullptr;
    d.solidClip = d.featherClip = nullptr;
}

// The gradient layer of a word fill: the only child, a plain gradient.
const LayerNode* fillGradientOf(const LayerNode& layer)
{
    if (layer.children().size() != 1)
        return nullptr;
    const LayerNode& g = *layer.children().front();
    if (!g.gradient || !g.contents.isNull() || !g.children().empty() || g.mask || g.backgroundColour.isValid())
        return nullptr;
    return &g;
}

bool drawsOwnPicture(const LayerNode& layer)
{
    return layer.backgroundColour.isValid() || !layer.contents.isNull() || layer.gradient;
}

// What a word fill shows at t: its bands in the masked layer, and the
// gradient layer's own opacity.
struct Fill {
    StageDrawing::FillBands bands;
    double opacity = 1;
};

std::optional<Fill> fillAt(const LayerNode& layer, double t)
{
    if (!layer.mask || layer.mask->contents.isNull() || drawsOwnPicture(layer))
        return std::nullopt;
    const LayerNode* g = fillGradientOf(layer);
    if (!g)
        return std::nullopt;
    const LayerValues values = presentedValues(*g, t);
    const QRectF placed = toParentMatrix(*g, values).mapRect(g->bounds);
    const std::optional<StageDrawing::FillBands> bands = StageDrawing::fillBands(placed, *g->gradient, values.gradientColours);
    if (!bands)
        return std::nullopt;
    return Fill{*bands, shownOpacity(*g, values)};
}

bool tintsMask(const LayerNode& layer)
{
    return layer.mask && !layer.mask->contents.isNull() && layer.backgroundColour.isValid()
           && layer.contents.isNull() && !layer.gradient && layer.children().empty();
}

ContentKey contentKeyOf(const LayerNode& layer, const std::optional<Fill>& fill)
{
    ContentKey key;
    key.bounds = layer.bounds;
    if (fill || tintsMask(layer)) {
        key.kind = fill ? ContentKey::Kind::fill : ContentKey::Kind::tintedMask;
        key.colour = fill ? fill->bands.colour.rgba() : layer.backgroundColour.rgba();
        key.hasColour = true;
        key.image = layer.mask->contents.cacheKey();
        key.source = layer.mask->contentsRect;
        key.maskBounds = layer.mask->bounds;
        return key;
    }
    // Any other mask is not drawn: the layer shows unmasked.
    key.hasColour = layer.backgroundColour.isValid();
    key.colour = key.hasColour ? layer.backgroundColour.rgba() : 0;
    key.radius = key.hasColour ? layer.cornerRadius : 0;
    key.image = layer.contents.isNull() ? 0 : layer.contents.cacheKey();
    key.source = layer.contentsRect;
    key.gradient = bool(layer.gradient);
    return key;
}

// The mask's image tinted with `colour`, placed as the mask lies in the layer.
QSGTransformNode* tintedMaskNode(const SyncContext& c, Drawing& d, const LayerNode& mask, QRgb colour)
{
    const QImage& image = mask.contents;
    std::shared_ptr<QSGTexture> texture =
        c.textures.get({TextureKind::tinted, image.cacheKey(), colour, 0, 0, 0},
                       [&] { return StageDrawing::tinted(image, QColor::fromRgba(colour)); });
    auto* place = new QSGTransformNode;
    if (texture) {
        place->appendChildNode(newImageNode(c.window, texture.get(), mask.bounds, imageSource(image, mask.contentsRect)));
        d.textures.push_back(std::move(texture));
    }
    return place;
}

void buildContent(const SyncContext& c, Drawing& d, const LayerNode& layer, const LayerValues& values,
                  const ContentKey& key)
{
    clearContent(d);
    switch (key.kind) {
    case ContentKey::Kind::tintedMask:
        d.maskPlace = tintedMaskNode(c, d, *layer.mask, key.colour);
        addContent(d, d.maskPlace);
        return;
    case ContentKey::Kind::fill: {
        d.fillOpacity = new QSGOpacityNode;
        d.solidClip = newClip();
        d.maskPlace = tintedMaskNode(c, d, *layer.mask, key.colour);
        d.solidClip->appendChildNode(d.maskPlace);
        d.fillOpacity->appendChildNode(d.solidClip);
        auto* half = new QSGOpacityNode;
        half->setOpacity(kFeatherOpacity);
        d.featherClip = newClip();
        d.featherMaskPlace = tintedMaskNode(c, d, *layer.mask, key.colour);
        d.featherClip->appendChildNode(d.featherMaskPlace);
        half->appendChildNode(d.featherClip);
        d.fillOpacity->appendChildNode(half);
        addContent(d, d.fillOpacity);
        return;
    }
    case ContentKey::Kind::plain:
        break;
    }
    if (key.hasColour && key.radius > 0) {
        const double pixels = std::max(1.0, layer.contentsScale);
        const QSize size(std::max(1, int(std::ceil(key.bounds.width() * pixels))),
                         std::max(1, int(std::ceil(key.bounds.height() * pixels))));
        const int radius = int(std::lround(key.radius * pixels));
        std::shared_ptr<QSGTexture> texture =
            c.textures.get({TextureKind::rounded, 0, key.colour, size.width(), size.height(), radius}, [&] {
                return StageDrawing::roundedRectangle(size, radius, QColor::fromRgba(key.colour));
            });
        if (texture) {
            addContent(d, 
                newImageNode(c.window, texture.get(), key.bounds, QRectF(QPointF(), QSizeF(size))));
            d.textures.push_back(std::move(texture));
        }
    } else if (key.hasColour) {
        QSGRectangleNode* rect = c.window.createRectangleNode();
        rect->setRect(key.bounds);
        rect->setColor(QColor::fromRgba(key.colour));
        addContent(d, rect);
    }
    if (key.gradient) {
        d.gradientColours = values.gradientColours;
        d.gradientTexture = c.textures.make(StageDrawing::gradientImage(*layer.gradient, d.gradientColours, kGradientSide));
        if (d.gradientTexture) {
            addContent(d, newImageNode(c.window, d.gradientTexture.get(), key.bounds,
                                                    QRectF(0, 0, kGradientSide, kGradientSide), &d.gradientNode));
        }
    }
    if (key.image) {
        const QImage& image = layer.contents;
        std::shared_ptr<QSGTexture> texture =
            c.textures.get({TextureKind::plain, image.cacheKey(), 0, 0, 0, 0}, [&] { return image; });
        if (texture) {
            addContent(d, newImageNode(c.window, texture.get(), key.bounds, imageSource(image, key.source)));
            d.textures.push_back(std::move(texture));
        }
    }
}

// What moves within the own drawing from frame to frame.
void updateContent(const SyncContext& c, Drawing& d, const LayerNode& layer, const LayerValues& values,
                   const std::optional<Fill>& fill)
{
    if (d.maskPlace) {
        const QMatrix4x4 place = toParentMatrix(*layer.mask, presentedValues(*layer.mask, c.t));
        setMatrix(d.maskPlace, place);
        if (d.featherMaskPlace)
            setMatrix(d.featherMaskPlace, place);
    }
    if (fill && d.fillOpacity) {
        setOpacity(d.fillOpacity, fill->opacity);
        setClipRect(d.solidClip, fill->bands.solid);
        setClipRect(d.featherClip, fill->bands.feather);
    }
    if (d.gradientNode && values.gradientColours != d.gradientColours) {
        std::shared_ptr<QSGTexture> texture =
            c.textures.make(StageDrawing::gradientImage(*layer.gradient, values.gradientColours, kGradientSide));
        if (texture) {
            d.gradientColours = values.gradientColours;
            d.gradientNode->setTexture(texture.get());
            d.gradientTexture = std::move(texture);
        }
    }
}

double shownLevel(double opacity, bool levels)
{
    return levels ? FramePolicy::stepped(opacity, 0, FramePolicy::opacityLevel) : opacity;
}

// What a picture is painted from changed: a walk over the gate's nodes, in
// the order they draw, with every value the software renderer reads.
// `levels`: opacities count to the level they show, not exactly.
void signOf(std::size_t& h, QSGNode* node, bool levels)
{
    mixSignature(h, std::hash<const void*>{}(node));
    switch (node->type()) {
    case QSGNode::TransformNodeType: {
        const float* m = static_cast<QSGTransformNode*>(node)->matrix().constData();
        for (int i = 0; i < 16; ++i)
            mixSignatureReal(h, m[i]);
        break;
    }
    case QSGNode::OpacityNodeType:
        mixSignatureReal(h, shownLevel(static_cast<QSGOpacityNode*>(node)->opacity(), levels));
        break;
    case QSGNode::ClipNodeType:
        mixSignatureRect(h, static_cast<QSGClipNode*>(node)->clipRect());
        break;
    case QSGNode::GeometryNodeType:
        if (auto* image = dynamic_cast<QSGImageNode*>(node)) {
            mixSignature(h, std::hash<const void*>{}(image->texture()));
            mixSignatureRect(h, image->rect());
            mixSignatureRect(h, image->sourceRect());
        } else if (auto* rect = dynamic_cast<QSGRectangleNode*>(node)) {
            mixSignatureRect(h, rect->rect());
            mixSignature(h, rect->color().rgba());
        }
        break;
    default:
        break;
    }
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
        signOf(h, child, levels);
    mixSignature(h, 0x5eed); // the end of a node's children
}

// Where the drawables below a node lie, mapped by `place`.
void drawnBounds(QSGNode* node, const QTransform& place, QRectF& bounds)
{
    QTransform here = place;
    switch (node->type()) {
    case QSGNode::TransformNodeType:
        here = static_cast<QSGTransformNode*>(node)->matrix().toTransform() * place;
        break;
    case QSGNode::OpacityNodeType:
        if (static_cast<QSGOpacityNode*>(node)->opacity() <= 0)
            return;
        break;
    case QSGNode::GeometryNodeType:
        if (auto* image = dynamic_cast<QSGImageNode*>(node)) {
            bounds |= place.mapRect(image->rect());
        } else if (auto* rect = dynamic_cast<QSGRectangleNode*>(node)) {
            bounds |= place.mapRect(rect->rect());
        }
        break;
    default:
        break;
    }
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
        drawnBounds(child, here, bounds);
}

// Puts the gate back in the scene in the picture's place.
void dropPicture(Drawing& d)
{
    if (!d.pictureNode)
        return;
    removeAndDelete(d.pictureHolder);
    d.pictureHolder = nullptr;
    d.pictureNode = nullptr;
    d.pictureTexture.reset();
    d.pictureSignature = 0;
    d.pictureLevels = 0;
    d.flat = QImage();
    d.flatPieces.clear();
    d.opacity->appendChildNode(d.gate);
}

// A layer placed in real perspective (a line tilted in the depth look) would
// send each of its images down the software renderer's projective path on
// every frame that repaints any part of it. Instead it shows one picture of
// its nodes, painted through its place once, at the screen's pixels and with
// the layer's opacity in it; the renderer then only copies the picture,
// placed by whole pixels. The pixels are the pieces': drawing over a picture
// composed in the renderer's order blends to the same colours. The picture
// is painted again only when something in it changed, its place included:
// while it waits in its slot, never. While the line moves to another slot,
// painting it on every frame would cost more than all else the stage does,
// and the springs' tails change it by less than shows: then it is painted
// again only once a corner of it would land half a device pixel away or an
// opacity in it changed by a level (FramePolicy), and once more exactly when
// it comes to rest. The picture stays within kPicturePixels; a larger one is
// not made.
constexpr double kPicturePixels = 16.0 * 1024 * 1024;

// Whether an animation of the layer changes it at t. A hold (the expiry's
// wait, a retiring line's timer) runs without changing anything, sometimes
// for a whole line: it does not keep the layers below it moving.
bool runsAt(const LayerNode& layer, double t)
{
    for (const auto& [key, a] : layer.animations()) {
        if (a.hasEnded(t) || a.begin > t)
            continue;
        if (const std::optional<double> steady = a.steadyUntil(t); steady && *steady > t)
            continue;
        return true;
    }
    return false;
}

bool runsWithin(const LayerNode& layer, double t)
{
    if (runsAt(layer, t) || (layer.mask && runsWithin(*layer.mask, t)))
        return true;
    return std::any_of(layer.children().begin(), layer.children().end(),
                       [t](const LayerPtr& child) { return runsWithin(*child, t); });
}

// Whether anything that places or draws the layer is animating at t: the
// layer, a layer above it or one within it. Once none is, the layer is at
// rest and its picture is painted exactly.
bool inMotion(const LayerNode& layer, double t)
{
    for (const LayerNode* above = layer.parent(); above; above = above->parent()) {
        if (runsAt(*above, t))
            return true;
    }
    return runsWithin(layer, t);
}

// Whether the picture painted under the place `drawn` would visibly move
// under `live`: a corner of what the gate draws, in the layer's points.
bool pictureVisiblyMoved(const Drawing& d, const QMatrix4x4& drawn, const QMatrix4x4& live, double devicePixels)
{
    QRectF local;
    drawnBounds(d.gate, QTransform(), local);
    QMatrix4x4 corner;
    corner.translate(float(local.left()), float(local.top()));
    return FramePolicy::visiblyMoved(drawn * corner, live * corner, local.size(), devicePixels);
}

// How finely a moving layer's nodes are painted flat: as finely as its
// finest image, so that drawing the flat painting through the place samples
// what drawing each image through it would.
double flatDensity(QSGNode* node, double atLeast)
{
    double density = atLeast;
    if (auto* image = dynamic_cast<QSGImageNode*>(node); image && image->rect().width() > 0)
        density = std::max(density, image->sourceRect().width() / image->rect().width());
    for (QSGNode* child = node->firstChild(); child; child = child->nextSibling())
        density = std::max(density, flatDensity(child, atLeast));
    return density;
}

StageImageOf imagesOf(const Textures& textures)
{
    return [&textures](const QSGTexture* texture) { return textures.imageOf(texture); };
}

// The layer's nodes painted in its own plane, with its opacity in them:
// painting them over each other there and the result through the place
// blends to the colours painting each through the place does. Made again
// only when what shows of them changed, from the pieces kept of its nodes;
// null when too large.
const QImage& flatOf(const SyncContext& c, Drawing& d, double opacity, std::size_t levels, double devicePixels)
{
    if (!d.flat.isNull() && d.flatLevels == levels)
        return d.flat;
    QRectF local;
    drawnBounds(d.gate, QTransform(), local);
    const double s = std::min(flatDensity(d.gate, devicePixels), 4 * devicePixels);
    // A clear pixel around it: drawn through the place, its outer pixels
    // then blend out as the nodes' edges do, instead of repeating outward.
    const QRectF rect(QPointF((std::floor(local.left() * s) - 1) / s, (std::floor(local.top() * s) - 1) / s),
                      QPointF((std::ceil(local.right() * s) + 1) / s, (std::ceil(local.bottom() * s) + 1) / s));
    const double area = rect.width() * rect.height() * s * s;
    if (!(area > 0) || !std::isfinite(area) || area > kPicturePixels) {
        d.flat = QImage();
        d.flatPieces.clear();
        return d.flat;
    }
    const QSize size(std::max(1, int(std::lround(rect.width() * s))), std::max(1, int(std::lround(rect.height() * s))));
    if (d.flat.size() != size)
        d.flat = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (d.flat.isNull())
        return d.flat;
    QTransform toFlat;
    toFlat.scale(s, -s);
    toFlat.translate(-rect.left(), -rect.bottom());
    d.flatPieces.paint(d.flat, toFlat, d.gate, opacity, imagesOf(c.textures));
    d.flatRect = rect;
    d.flatLevels = levels;
    return d.flat;
}

// The affine map that agrees with `place` at three corners of the band of
// `rect` (y up) from `bottom` to `top`: its top corners and bottom left.
QTransform bandMap(const QTransform& place, double left, double right, double bottom, double top)
{
    const QPointF p0 = place.map(QPointF(left, top));
    const QPointF p1 = place.map(QPointF(right, top));
    const QPointF p2 = place.map(QPointF(left, bottom));
    const double m11 = (p1.x() - p0.x()) / (right - left);
    const double m12 = (p1.y() - p0.y()) / (right - left);
    const double m21 = (p2.x() - p0.x()) / (bottom - top);
    const double m22 = (p2.y() - p0.y()) / (bottom - top);
    return QTransform(m11, m12, m21, m22, p0.x() - m11 * left - m21 * top, p0.y() - m12 * left - m22 * top);
}

// How far the band's affine map strays from the place: at its fourth corner
// and the middles of its sides.
double bandError(const QTransform& place, const QTransform& band, double left, double right, double bottom, double top)
{
    const double middle = (bottom + top) / 2;
    double worst = 0;
    for (const QPointF p : {QPointF(right, bottom), QPointF(left, middle), QPointF(right, middle),
                            QPointF((left + right) / 2, middle)}) {
        const QPointF d = band.map(p) - place.map(p);
        worst = std::max({worst, std::abs(d.x()), std::abs(d.y())});
    }
    return worst;
}

// Draws `image` over `rect` (y up, row 0 at the top) through `place`, a
// tilt about the horizontal axis under the perspective: every row of the
// image lands on one row of the screen, so the image goes in bands of whole
// rows, each through the affine map that strays from the place by at most
// `tolerance` (the painter's raster engine draws an affine image several
// times faster than one in perspective). Each band is the whole image
// clipped to the screen rows its rows land on, so that the samples at its
// edges blend with the next band's rows as they would without bands, and
// bands meet on the same row of pixels. Answers false for a place of any
// other kind.
bool drawInBands(QPainter& painter, const QImage& image, const QRectF& rect, const QTransform& place, double tolerance)
{
    // A point's w and its screen row may depend on its row alone.
    if (place.m13() != 0 || place.m12() != 0 || !(tolerance > 0))
        return false;
    const double rowHeight = rect.height() / image.height();
    const QTransform base = painter.transform();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rows [first, last) of the image, split until each band is close enough.
    std::vector<std::pair<int, int>> pending{{0, image.height()}};
    while (!pending.empty()) {
        const auto [first, last] = pending.back();
        pending.pop_back();
        const double top = rect.bottom() - first * rowHeight;
        const double bottom = rect.bottom() - last * rowHeight;
        const QTransform band = bandMap(place, rect.left(), rect.right(), bottom, top);
        if (last - first > 1 && bandError(place, band, rect.left(), rect.right(), bottom, top) > tolerance) {
            const int middle = (first + last) / 2;
            pending.push_back({first, middle});
            pending.push_back({middle, last});
            continue;
        }
        // The screen rows between the band's edges, whole pixels rounded
        // alike for the band above and below.
        const double edgeA = base.map(place.map(QPointF(rect.left(), top))).y();
        const double edgeB = base.map(place.map(QPointF(rect.left(), bottom))).y();
        const int fromRow = int(std::lround(std::min(edgeA, edgeB)));
        const int toRow = int(std::lround(std::max(edgeA, edgeB)));
        if (toRow <= fromRow)
            continue;
        painter.setTransform(QTransform());
        painter.setClipRect(QRect(0, fromRow, painter.device()->width(), toRow - fromRow));
        // The image's pixels to the layer's y-up points, then the band's map.
        const QTransform pixels(rect.width() / image.width(), 0, 0, -rowHeight, rect.left(), rect.bottom());
        painter.setTransform(pixels * band * base);
        painter.drawImage(QPointF(0, 0), image);
    }
    painter.setClipping(false);
    painter.setTransform(base);
    return true;
}

void syncPicture(const SyncContext& c, Drawing& d, const LayerNode& layer, bool wanted, const QMatrix4x4& place,
                 double opacity)
{
    if (!wanted) {
        dropPicture(d);
        return;
    }
    std::size_t signature = 0;
    mixSignatureReal(signature, opacity);
    for (int i = 0; i < 16; ++i)
        mixSignatureReal(signature, place.constData()[i]);
    signOf(signature, d.gate, false);
    if (d.pictureNode && signature == d.pictureSignature)
        return;
    const double k = std::max(1.0, c.window.effectiveDevicePixelRatio());
    std::size_t levels = 0;
    mixSignatureReal(levels, shownLevel(opacity, true));
    signOf(levels, d.gate, true);
    const bool moving = inMotion(layer, c.t);
    if (d.pictureNode && levels == d.pictureLevels && moving && !pictureVisiblyMoved(d, d.picturePlace, place, k))
        return;
    if (!moving) {
        d.flat = QImage();
        d.flatPieces.clear();
    }
    const QTransform projection = place.toTransform();
    QRectF drawn;
    drawnBounds(d.gate, projection, drawn);
    // The parent's points, snapped outward to the screen's pixels.
    const QRectF bounds(QPointF(std::floor(drawn.left() * k) / k, std::floor(drawn.top() * k) / k),
                        QPointF(std::ceil(drawn.right() * k) / k, std::ceil(drawn.bottom() * k) / k));
    const double area = bounds.width() * bounds.height() * k * k;
    if (!(area > 0) || !std::isfinite(area) || area > kPicturePixels) {
        dropPicture(d);
        return;
    }
    const QSize size(std::max(1, int(std::lround(bounds.width() * k))),
                     std::max(1, int(std::lround(bounds.height() * k))));
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        dropPicture(d);
        return;
    }
    picture.fill(Qt::transparent);
    {
        // Images run down: row 0 is the top of the parent's y-up points.
        QPainter painter(&picture);
        painter.scale(k, -k);
        painter.translate(-bounds.left(), -bounds.bottom());
        // At rest each node is painted through the place, exactly as it
        // always is. While moving, the flat painting (painted again only
        // when what it shows changed) goes through the place in one image,
        // in bands within a sixteenth of a device pixel of the place where
        // the place allows.
        const QImage* flat = moving ? &flatOf(c, d, opacity, levels, k) : nullptr;
        if (!flat || flat->isNull()) {
            painter.setTransform(projection, true);
            paintStageNodes(painter, d.gate, opacity, imagesOf(c.textures));
        } else if (!drawInBands(painter, *flat, d.flatRect, projection, 1.0 / 16 / k)) {
            painter.setTransform(projection, true);
            // Images run down: row 0 is the top of the layer's y-up points.
            painter.translate(0, d.flatRect.top() + d.flatRect.bottom());
            painter.scale(1, -1);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(d.flatRect, *flat);
        }
    }
    QSGTexture* texture = c.window.createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel);
    if (!texture) {
        dropPicture(d);
        return;
    }
    texture->setFiltering(QSGTexture::Linear);
    ++c.textures.pictures;
    const QRectF source(0, 0, size.width(), size.height());
    const bool added = !d.pictureNode;
    if (added) {
        d.pictureHolder = newImageNode(c.window, texture, bounds, source, &d.pictureNode);
    } else {
        d.pictureNode->setTexture(texture);
        d.pictureNode->setRect(bounds);
        d.pictureNode->setSourceRect(source);
        QMatrix4x4 flip;
        flip.translate(0, float(bounds.top() + bounds.bottom()));
        flip.scale(1, -1);
        setMatrix(d.pictureHolder, flip);
    }
    d.pictureTexture.reset(texture);
    d.pictureSignature = signature;
    d.pictureLevels = levels;
    d.picturePlace = place;
    // A node joins the scene whole: the software renderer takes it in as
    // it is when it is added.
    if (added) {
        d.opacity->removeChildNode(d.gate);
        d.opacity->appendChildNode(d.pictureHolder);
    }
}

void syncLayer(const SyncContext& c, Drawing& d, const LayerNode& layer, bool isRoot);

void syncChildren(const SyncContext& c, Drawing& d, const LayerNode& layer)
{
    const std::vector<LayerPtr>& kids = layer.children();
    bool same = d.children.size() == kids.size();
    for (std::size_t i = 0; same && i < kids.size(); ++i)
        same = d.children[i]->key == kids[i].get() && !d.children[i]->layer.expired();
    if (same) {
        for (std::size_t i = 0; i < kids.size(); ++i)
            syncLayer(c, *d.children[i], *kids[i], false);
        return;
    }
    // Drawings of layers that are gone wait until the new ones are made, so
    // that a line rebuilt from the same images takes over their textures.
    std::unordered_map<const LayerNode*, std::unique_ptr<Drawing>> kept;
    std::vector<std::unique_ptr<Drawing>> gone;
    for (auto& child : d.children) {
        if (!child->layer.expired())
            kept.emplace(child->key, std::move(child));
        else
            gone.push_back(std::move(child));
    }
    d.children.clear();
    d.childrenNode->removeAllChildNodes();
    for (const LayerPtr& kid : kids) {
        const auto it = kept.find(kid.get());
        std::unique_ptr<Drawing> child;
        if (it != kept.end()) {
            child = std::move(it->second);
            kept.erase(it);
        } else {
            child = newDrawing(kid);
        }
        // Nodes join the scene whole, with their state set: the software
        // renderer takes a new subtree's matrices as they are when it is added.
        syncLayer(c, *child, *kid, false);
        d.childrenNode->appendChildNode(child->transform);
        d.children.push_back(std::move(child));
    }
    // What no longer shows: its nodes left the scene above.
    for (auto& [key, left] : kept)
        gone.push_back(std::move(left));
    for (auto& left : gone) {
        delete left->transform;
        left->transform = nullptr;
    }
}

// The first time a fade is seen, what the children showed at the last frame
// becomes the old picture, drawn over the new children until the fade ends.
void syncFade(const SyncContext& c, Drawing& d, const LayerNode& layer)
{
    const Animation* fade = pendingFade(layer, c.t);
    if (!fade) {
        if (d.oldPicture) {
                    removeAndDelete(d.oldPicture);
            d.oldPicture = nullptr;
            d.oldChildren.clear();
        }
        return;
    }
    if (fade->begin != d.fadeBegin) {
        d.fadeBegin = fade->begin;
        if (d.drawn) {
                    auto* old = new QSGOpacityNode;
            d.body->removeChildNode(d.childrenNode);
            old->appendChildNode(d.childrenNode);
            if (d.oldPicture) {
                d.body->removeChildNode(d.oldPicture);
                old->appendChildNode(d.oldPicture);
            }
            for (auto& child : d.children)
                d.oldChildren.push_back(std::move(child));
            d.children.clear();
            d.childrenNode = newChildrenNode();
            d.body->appendChildNode(d.childrenNode);
            d.body->appendChildNode(old);
            d.oldPicture = old;
        }
    }
    if (d.oldPicture)
        setOpacity(d.oldPicture, 1 - transitionProgress(layer, c.t).value_or(0));
}

void syncLayer(const SyncContext& c, Drawing& d, const LayerNode& layer, bool isRoot)
{
    const LayerValues values = presentedValues(layer, c.t);
    // The root's bounds are the item: its place in a parent means nothing.
    // The flip goes into the places of the root's children, not above the
    // root's clip: there the software renderer on a window drew the stage
    // unflipped (seen on the real desktop; offscreen it did not).
    QMatrix4x4 place;
    if (!isRoot) {
        const QMatrix4x4 own = StageDrawing::withoutIdleDepth(toParentMatrix(layer, values));
        place = layer.parent() == c.root ? c.rootPlace * own : own;
    }
    const float* entries = place.constData();
    // A place that is not a number is nowhere: the layer is not drawn,
    // whatever a renderer would make of it.
    const bool placed = std::all_of(entries, entries + 16, [](float v) { return std::isfinite(v); });
    // A picture has the perspective in it, and sits in the parent's plane.
    const bool pictured =
        c.paintsPictures && !isRoot && placed && place.toTransform().type() == QTransform::TxProject;
    if (placed)
        setMatrix(d.transform, pictured ? QMatrix4x4() : place);
    const double opacity = placed ? shownOpacity(layer, values) : 0;
    // Nothing below an unseen layer draws: it waits as it was.
    if (opacity <= 0) {
        setOpacity(d.opacity, 0);
        return;
    }
    if (d.clipped != layer.masksToBounds)
        setBody(d, layer.masksToBounds);
    if (d.clipped)
        setClipRect(static_cast<QSGClipNode*>(d.body), layer.bounds);
    const std::optional<Fill> fill = fillAt(layer, c.t);
    const ContentKey key = contentKeyOf(layer, fill);
    if (d.contentKey != key) {
            buildContent(c, d, layer, values, key);
        d.contentKey = key;
    }
    updateContent(c, d, layer, values, fill);
    syncFade(c, d, layer);
    if (key.kind == ContentKey::Kind::fill) {
        if (!d.children.empty())
                discardAll(d.children); // the fill draws its gradient itself
    }
    else
        syncChildren(c, d, layer);
    d.drawn = true;
    syncPicture(c, d, layer, pictured, place, opacity);
    if (pictured && !d.pictureNode)
        setMatrix(d.transform, place); // no picture could be made
    // A picture has the layer's opacity in it.
    setOpacity(d.opacity, d.pictureNode ? 1 : opacity);
}

} // namespace

namespace {

// A renderer on a graphics card draws perspective for free, and a picture
// painted again on every frame of a move would only cost it uploads.
bool windowDrawsInSoftware(QQuickWindow& window)
{
    const QSGRendererInterface* renderer = window.rendererInterface();
    const QSGRendererInterface::GraphicsApi api = renderer ? renderer->graphicsApi() : QQuickWindow::graphicsApi();
    return api == QSGRendererInterface::Software;
}

} // namespace

DesktopLyricsStageScene::DesktopLyricsStageScene(QQuickWindow& window)
    : window_(window)
    , textures_(std::make_unique<Textures>(window))
    , paintsPictures_(windowDrawsInSoftware(window))
{
}

DesktopLyricsStageScene::~DesktopLyricsStageScene()
{
    // Nodes first: they show the textures the drawings hold.
    while (QSGNode* child = firstChild())
        removeAndDelete(child);
    root_.reset();
}

int DesktopLyricsStageScene::texturesMade() const
{
    return textures_->made;
}

int DesktopLyricsStageScene::picturesPainted() const
{
    return textures_->pictures;
}

void DesktopLyricsStageScene::sync(const LayerPtr& root, double mediaTime)
{
    std::unique_ptr<Drawing> gone;
    if (root_ && (root_->key != root.get() || root_->layer.expired()))
        gone = std::move(root_);
    if (!root) {
        if (gone)
            gone->discardNodes();
        return;
    }
    const bool added = !root_;
    if (added)
        root_ = newDrawing(root);
    // The layers are y up: flip once so that the root's bounds fill the item.
    QMatrix4x4 flip;
    flip.translate(float(-root->bounds.left()), float(root->bounds.bottom()));
    flip.scale(1, -1);
    const SyncContext context{window_, *textures_, paintsPictures_, mediaTime, flip, root.get()};
    syncLayer(context, *root_, *root, true);
    if (gone)
        gone->discardNodes();
    if (added)
        appendChildNode(root_->transform);
    textures_->purge();
}

} // namespace larkspin
