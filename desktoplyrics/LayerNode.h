#pragma once

#include "desktoplyrics/LayerAnimation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The desktop lyrics' stage as a tree of plain layers: geometry, a transform
// kept as the components the stage animates, opacities, colours and images,
// each with the animations that run on it. Nothing here draws; the stage's
// item turns the presented values into scene-graph nodes. Coordinates are
// y-up inside a layer, as the stage's geometry rules are written, and the
// item flips them once.
namespace larkspin {

class LayerNode;
using LayerPtr = std::shared_ptr<LayerNode>;

// A transform as translation, then rotation about x, then a uniform scale,
// each applied to the result of the next: the scale acts first on the
// content, the translation last. One animation changes one component.
struct LayerTransform {
    double translationX = 0;
    double translationY = 0;
    double translationZ = 0;
    double rotationX = 0; // radians
    double scale = 1;

    QMatrix4x4 matrix() const;
    bool operator==(const LayerTransform&) const = default;
};

// The values animations change, model or presented.
struct LayerValues {
    double opacity = 1;
    double positionX = 0;
    double positionY = 0;
    double zPosition = 0;
    LayerTransform transform;
    QList<QColor> gradientColours;

    double scalar(LayerProperty property) const;
    void setScalar(LayerProperty property, double value);
};

// A gradient painted over the layer's bounds; its colours are animatable
// and live in LayerValues. Points are in unit coordinates of the bounds.
struct LayerGradient {
    enum class Kind { axial, radial };
    Kind kind = Kind::axial;
    QList<double> locations;
    QPointF start{0.5, 0};
    QPointF end{0.5, 1};
};

class LayerNode {
public:
    static LayerPtr create() { return std::make_shared<LayerNode>(); }
    LayerNode() = default;
    LayerNode(const LayerNode&) = delete;
    LayerNode& operator=(const LayerNode&) = delete;
    ~LayerNode();

    LayerValues model;
    QRectF bounds;
    QPointF anchorPoint{0.5, 0.5};
    // Applied to the children about this layer's anchor point (the depth
    // perspective of the stack).
    QMatrix4x4 sublayerTransform;
    QColor backgroundColour; // invalid: none
    double cornerRadius = 0;
    bool masksToBounds = false;
    bool hidden = false;
    // Drawn once into a texture; the image's cacheKey identifies it.
    QImage contents;
    QRectF contentsRect{0, 0, 1, 1};
    double contentsScale = 1;
    std::optional<LayerGradient> gradient;
    // Shows this layer only where the mask's alpha is; the mask is not a child.
    LayerPtr mask;

    // The rectangle the layer covers in its parent when untransformed;
    // setting it sets the bounds' size and the position by the anchor point.
    QRectF frame() const;
    void setFrame(const QRectF& frame);

    LayerNode* parent() const { return parent_; }
    const std::vector<LayerPtr>& children() const { return children_; }
    // Takes the child from any other parent first. A layer is never added
    // to itself or below itself: such a call changes nothing and answers
    // false.
    bool addChild(const LayerPtr& child);
    bool insertChild(qsizetype index, const LayerPtr& child);
    void removeFromParent();

    // A new animation replaces the one under its key, whose completion runs
    // unfinished; animations apply in the order they were added.
    void addAnimation(const QString& key, Animation animation);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    const Animation* animation(const QString& key) const;
    const std::vector<std::pair<QString, Animation>>& animations() const { return animations_; }

private:
    friend void removeEndedAnimations(LayerNode& root, double mediaTime);
    friend void desktopLyricsRemoveAllAnimations(LayerNode& root);

    std::vector<Animation::Completion> takeAllAnimations();
    bool isAncestorOrSelf(const LayerNode* node) const;

    LayerNode* parent_ = nullptr;
    std::vector<LayerPtr> children_;
    std::vector<std::pair<QString, Animation>> animations_;
};

// Takes a point of the layer's bounds to its parent's bounds as drawn,
// with the layer's `presented` values: the transform acts about the anchor
// point, which lies at the position (and zPosition); then the parent's
// sublayer transform acts about the parent's anchor point. The two compose
// in 3D; the result is flattened onto the parent's plane (z dropped, the
// perspective kept), so a chain of these is what each level draws. A
// layer without a parent (the root, a mask) has no sublayer transform
// applied.
QMatrix4x4 toParentMatrix(const LayerNode& node, const LayerValues& presented);

// What the layer shows at media time t: the model values with every
// animation that runs (or holds its start before it begins) applied.
LayerValues presentedValues(const LayerNode& node, double mediaTime);
// One value by key path; nothing for a key path that names no animatable
// number ("colors" is read with presentedValues).
std::optional<double> presented(const LayerNode& node, QStringView keyPath, double mediaTime);
// The share of a fade transition on the layer that has run at t, while one
// runs: the item draws the old picture at 1 - share over the new one.
std::optional<double> transitionProgress(const LayerNode& node, double mediaTime);

// Removes, across the tree, the animations that have ended by t, so that
// the model values show; their completions run once, after the tree is
// walked, so they may change it.
void removeEndedAnimations(LayerNode& root, double mediaTime);

// Removes every animation of the layer, then of each sublayer, depth first
// in child order; completions run unfinished once the tree is walked.
void desktopLyricsRemoveAllAnimations(LayerNode& root);
// The animation keys on the layer and all layers below it.
qsizetype desktopLyricsAnimationCount(const LayerNode& root);

} // namespace larkspin
