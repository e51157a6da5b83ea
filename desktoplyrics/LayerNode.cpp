/*
 * Keeps a tree of layers with their animations and works out what a layer shows at a given media
 * time. Model values are not touched by animations: presentedValues copies them and lays the
 * applying animations over the copy, and toParentMatrix uses such a copy to place the layer in its
 * parent. Parents own their children through shared pointers, while the link upwards is a raw
 * pointer that insertion, removal and destruction keep in step. Code that drops animations moves
 * their completions out, changes the lists, and only then calls them, so a completion meets lists
 * that are already settled.
 */
#include "desktoplyrics/LayerNode.h"

#include <QVector4D>
#include <QtMath>

#include <algorithm>
#include <iterator>

namespace larkspin {

namespace {

void runAll(std::vector<Animation::Completion>& completions, bool finished)
{
    for (Animation::Completion& completion : completions) {
        if (completion)
            completion(finished);
    }
}

// Collects parent before children. `take` is a member pointer because takeAllAnimations is
// private: the befriended caller names it and this helper only calls it. Only children are walked,
// so a layer used as a mask is not reached.
void takeTree(LayerNode& node, std::vector<Animation::Completion>& out,
              std::vector<Animation::Completion> (LayerNode::*take)())
{
    std::vector<Animation::Completion> own = (node.*take)();
    std::move(own.begin(), own.end(), std::back_inserter(out));
    for (const LayerPtr& child : node.children())
        takeTree(*child, out, take);
}

// A template so that the const and the non-const list each get their own iterator type.
template<typename Animations>
auto findKey(Animations& animations, const QString& key)
{
    return std::find_if(animations.begin(), animations.end(), [&](const auto& e) { return e.first == key; });
}

} // namespace

QMatrix4x4 LayerTransform::matrix() const
{
    // Each QMatrix4x4 call multiplies on the right, so the last call acts first on a point. With
    // scale 2, translationY 10 and no rotation, y = 3 becomes 6 and then 16. rotate() takes
    // degrees, hence the conversion.
    QMatrix4x4 m;
    m.translate(static_cast<float>(translationX), static_cast<float>(translationY), static_cast<float>(translationZ));
    m.rotate(static_cast<float>(qRadiansToDegrees(rotationX)), 1, 0, 0);
    m.scale(static_cast<float>(scale));
    return m;
}

double LayerValues::scalar(LayerProperty property) const
{
    switch (property) {
    case LayerProperty::opacity: return opacity;
    case LayerProperty::positionX: return positionX;
    case LayerProperty::positionY: return positionY;
    case LayerProperty::zPosition: return zPosition;
    case LayerProperty::translationX: return transform.translationX;
    case LayerProperty::translationY: return transform.translationY;
    case LayerProperty::translationZ: return transform.translationZ;
    case LayerProperty::rotationX: return transform.rotationX;
    case LayerProperty::scale: return transform.scale;
    case LayerProperty::gradientColours: break;
    }
    // Reached for gradientColours, which has no single number; presented() turns that property
    // away before asking.
    return 0;
}

void LayerValues::setScalar(LayerProperty property, double value)
{
    switch (property) {
    case LayerProperty::opacity: opacity = value; break;
    case LayerProperty::positionX: positionX = value; break;
    case LayerProperty::positionY: positionY = value; break;
    case LayerProperty::zPosition: zPosition = value; break;
    case LayerProperty::translationX: transform.translationX = value; break;
    case LayerProperty::translationY: transform.translationY = value; break;
    case LayerProperty::translationZ: transform.translationZ = value; break;
    case LayerProperty::rotationX: transform.rotationX = value; break;
    case LayerProperty::scale: transform.scale = value; break;
    case LayerProperty::gradientColours: break;
    }
}

// A child may outlive its parent through another shared owner, and its raw parent pointer would
// then dangle.
LayerNode::~LayerNode()
{
    for (const LayerPtr& child : children_)
        child->parent_ = nullptr;
}

// Uses only the size of the bounds, not their origin: position 50, width 20 and anchor 0.5 give a
// left edge of 40.
QRectF LayerNode::frame() const
{
    const QSizeF size = bounds.size();
    return {model.positionX - anchorPoint.x() * size.width(), model.positionY - anchorPoint.y() * size.height(),
            size.width(), size.height()};
}

// The inverse of frame(): left edge 40, width 20 and anchor 0.5 give position 50. The origin of
// the bounds is kept, and a running position animation still overrides the new model value.
void LayerNode::setFrame(const QRectF& frame)
{
    bounds.setSize(frame.size());
    model.positionX = frame.x() + anchorPoint.x() * frame.width();
    model.positionY = frame.y() + anchorPoint.y() * frame.height();
}

// Walks up from this layer, so it answers whether `node` is this layer or one above it, not the
// other way round.
bool LayerNode::isAncestorOrSelf(const LayerNode* node) const
{
    for (const LayerNode* n = this; n; n = n->parent_) {
        if (n == node)
            return true;
    }
    return false;
}

bool LayerNode::addChild(const LayerPtr& child)
{
    return insertChild(static_cast<qsizetype>(children_.size()), child);
}

bool LayerNode::insertChild(qsizetype index, const LayerPtr& child)
{
    // A cycle would make the layers own each other and the recursive walks endless.
    if (!child || isAncestorOrSelf(child.get()))
        return false;
    const LayerPtr keep = child; // removal from the old parent may drop its last owner
    keep->removeFromParent();
    // Clamped after the removal, because a child already in this layer shortens the list. With A,
    // B, C, inserting A at 3 leaves B, C, clamps to 2 and gives B, C, A.
    index = std::clamp<qsizetype>(index, 0, static_cast<qsizetype>(children_.size()));
    children_.insert(children_.begin() + index, keep);
    keep->parent_ = this;
    return true;
}

void LayerNode::removeFromParent()
{
    LayerNode* parent = parent_;
    if (!parent)
        return;
    // Cleared before the erase, while this layer is sure to exist.
    parent_ = nullptr;
    auto& siblings = parent->children_;
    const auto it = std::find_if(siblings.begin(), siblings.end(), [this](const LayerPtr& p) { return p.get() == this; });
    if (it != siblings.end())
        siblings.erase(it); // may destroy this layer: nothing after it
}

void LayerNode::addAnimation(const QString& key, Animation animation)
{
    Animation::Completion replaced;
    const auto it = findKey(animations_, key);
    if (it != animations_.end()) {
        replaced = std::move(it->second.completion);
        animations_.erase(it);
    }
    // A replaced key goes to the end rather than keeping its old place, so it now applies after
    // the others. The old completion runs below, when the new animation is already findable.
    animations_.emplace_back(key, std::move(animation));
    if (replaced)
        replaced(false);
}

void LayerNode::removeAnimation(const QString& key)
{
    const auto it = findKey(animations_, key);
    if (it == animations_.end())
        return;
    // Moved out because the erase destroys the entry; run last, it may add an animation under the
    // same key.
    Animation::Completion completion = std::move(it->second.completion);
    animations_.erase(it);
    if (completion)
        completion(false);
}

void LayerNode::removeAllAnimations()
{
    std::vector<Animation::Completion> completions = takeAllAnimations();
    runAll(completions, false);
}

// The pointer leads into the list itself, so it holds only until animations are next added or
// removed.
const Animation* LayerNode::animation(const QString& key) const
{
    const auto it = findKey(animations_, key);
    return it == animations_.end() ? nullptr : &it->second;
}

std::vector<Animation::Completion> LayerNode::takeAllAnimations()
{
    std::vector<Animation::Completion> completions;
    for (auto& entry : animations_)
        completions.push_back(std::move(entry.second.completion));
    animations_.clear();
    return completions;
}

namespace {

// Unlike frame(), this counts the origin of the bounds: origin 10, width 20 and anchor 0.5 give
// 20.
QPointF anchorInBounds(const LayerNode& node)
{
    const QRectF& b = node.bounds;
    return {b.x() + node.anchorPoint.x() * b.width(), b.y() + node.anchorPoint.y() * b.height()};
}

} // namespace

// Read the steps from the bottom up, as a point meets them: the anchor moves to the origin, the
// transform acts, the position is added, then the parent's sublayer transform acts about the
// parent's anchor.
QMatrix4x4 toParentMatrix(const LayerNode& node, const LayerValues& presented)
{
    QMatrix4x4 m;
    if (const LayerNode* parent = node.parent(); parent && !parent->sublayerTransform.isIdentity()) {
        const QPointF a = anchorInBounds(*parent);
        m.translate(static_cast<float>(a.x()), static_cast<float>(a.y()));
        m *= parent->sublayerTransform;
        m.translate(static_cast<float>(-a.x()), static_cast<float>(-a.y()));
    }
    m.translate(static_cast<float>(presented.positionX), static_cast<float>(presented.positionY),
                static_cast<float>(presented.zPosition));
    m *= presented.transform.matrix();
    const QPointF a = anchorInBounds(node);
    m.translate(static_cast<float>(-a.x()), static_cast<float>(-a.y()));
    // Row 2 yields z. It is cleared only after everything is multiplied, so depth has already fed
    // the w row that carries perspective. The flattened matrix has no inverse.
    m.setRow(2, QVector4D(0, 0, 0, 0));
    return m;
}

// Animations overwrite rather than add: if two on opacity give 0.2 and then 0.6, the result is
// 0.6. Fades are passed over because their value is a transition's progress, not a property.
LayerValues presentedValues(const LayerNode& node, double mediaTime)
{
    LayerValues values = node.model;
    for (const auto& [key, animation] : node.animations()) {
        if (animation.kind == Animation::Kind::fade || !animation.appliesAt(mediaTime))
            continue;
        if (animation.property == LayerProperty::gradientColours)
            values.gradientColours = animation.coloursAt(mediaTime);
        else
            values.setScalar(animation.property, animation.valueAt(mediaTime));
    }
    return values;
}

// Follows the same rules as presentedValues for a single property, without copying the rest; the
// two conditions must stay in agreement.
std::optional<double> presented(const LayerNode& node, QStringView keyPath, double mediaTime)
{
    const std::optional<LayerProperty> property = layerProperty(keyPath);
    if (!property || *property == LayerProperty::gradientColours)
        return std::nullopt;
    double value = node.model.scalar(*property);
    for (const auto& [key, animation] : node.animations()) {
        if (animation.kind != Animation::Kind::fade && animation.property == *property && animation.appliesAt(mediaTime))
            value = animation.valueAt(mediaTime);
    }
    return value;
}

// With several fades applying, the one added last wins; with none, the answer is empty rather than
// 0.
std::optional<double> transitionProgress(const LayerNode& node, double mediaTime)
{
    std::optional<double> progress;
    for (const auto& [key, animation] : node.animations()) {
        if (animation.kind == Animation::Kind::fade && animation.appliesAt(mediaTime))
            progress = animation.valueAt(mediaTime);
    }
    return progress;
}

namespace {

// `animationsOf` hands over the private list, which only the befriended caller can reach. erase()
// returns the next entry, so the iterator advances only when nothing was removed.
void takeEnded(LayerNode& node, double mediaTime, std::vector<Animation::Completion>& out,
               std::vector<std::pair<QString, Animation>>& (*animationsOf)(LayerNode&))
{
    auto& animations = animationsOf(node);
    for (auto it = animations.begin(); it != animations.end();) {
        if (it->second.hasEnded(mediaTime)) {
            out.push_back(std::move(it->second.completion));
            it = animations.erase(it);
        } else {
            ++it;
        }
    }
    for (const LayerPtr& child : node.children())
        takeEnded(*child, mediaTime, out, animationsOf);
}

} // namespace

void removeEndedAnimations(LayerNode& root, double mediaTime)
{
    std::vector<Animation::Completion> completions;
    takeEnded(root, mediaTime, completions, [](LayerNode& n) -> auto& { return n.animations_; });
    runAll(completions, true);
}

void desktopLyricsRemoveAllAnimations(LayerNode& root)
{
    std::vector<Animation::Completion> completions;
    takeTree(root, completions, &LayerNode::takeAllAnimations);
    runAll(completions, false);
}

// Counts animations that have ended but are not yet removed, and leaves out those on masks.
qsizetype desktopLyricsAnimationCount(const LayerNode& root)
{
    qsizetype count = static_cast<qsizetype>(root.animations().size());
    for (const LayerPtr& child : root.children())
        count += desktopLyricsAnimationCount(*child);
    return count;
}

} // namespace larkspin
