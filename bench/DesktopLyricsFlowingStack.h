#pragma once

// The desktop lyrics' five-line stack in the middle of an advance, built by
// hand as the renderer builds it: shared by the benches of its presented
// values and of the stage item that draws it.
#include "desktoplyrics/LayerNode.h"

#include <cmath>

namespace larkspin::bench {

inline Animation spring(LayerProperty property, double from, double to, double begin,
                 const DesktopLyricsCinema::Spring& physics = DesktopLyricsCinema::lineSpring,
                 double duration = 0.533)
{
    Animation a = Animation::spring(property, from, to, physics);
    a.begin = begin;
    a.duration = duration;
    a.fillBackwards = true;
    return a;
}

// A five-line stack in the middle of an advance: every line springs to its
// slot, tilts and sharpens, and every piece of every line fills and lifts.
inline LayerPtr flowingStack()
{
    LayerPtr stack = LayerNode::create();
    for (int line = 0; line < 5; ++line) {
        const double stagger = 0.04 * std::abs(line - 2);
        LayerPtr container = LayerNode::create();
        container->addAnimation(QStringLiteral("position.y"), spring(LayerProperty::positionY, 300, 240, stagger));
        container->addAnimation(QStringLiteral("transform.scale"), spring(LayerProperty::scale, 0.82, 1, stagger));
        container->addAnimation(QStringLiteral("transform.translation.z"),
                                spring(LayerProperty::translationZ, -14, 44, stagger + 0.04,
                                       DesktopLyricsCinema::depthSpring, 0.651));
        container->addAnimation(QStringLiteral("transform.rotation.x"),
                                spring(LayerProperty::rotationX, 0.087, 0, stagger + 0.04,
                                       DesktopLyricsCinema::depthSpring, 0.651));
        container->addAnimation(QStringLiteral("opacity"), spring(LayerProperty::opacity, 0.48, 1, stagger));
        LayerPtr soft = LayerNode::create();
        soft->mask = LayerNode::create();
        soft->addAnimation(QStringLiteral("opacity"), spring(LayerProperty::opacity, 0.3, 0, stagger));
        LayerPtr sharp = LayerNode::create();
        sharp->addAnimation(QStringLiteral("opacity"), spring(LayerProperty::opacity, 0.7, 1, stagger));
        container->addChild(soft);
        container->addChild(sharp);
        LayerPtr row = LayerNode::create();
        sharp->addChild(row);
        for (int piece = 0; piece < 12; ++piece) {
            LayerPtr holder = LayerNode::create();
            LayerPtr base = LayerNode::create();
            LayerPtr fillHolder = LayerNode::create();
            fillHolder->mask = LayerNode::create();
            LayerPtr gradient = LayerNode::create();
            Animation lift = Animation::basic(LayerProperty::translationY, 0, 3);
            lift.begin = 0.1 * piece;
            lift.duration = 0.3;
            lift.curve = TimingCurve::easeOut();
            lift.fillBackwards = true;
            holder->addAnimation(QStringLiteral("lift"), lift);
            base->addAnimation(QStringLiteral("opacity"), spring(LayerProperty::opacity, 1, 0.68, 0));
            Animation fill = Animation::keyframes(LayerProperty::positionX, {-40, -10, 20, 50}, {0, 0.3, 0.7, 1});
            fill.begin = 0.1 * piece;
            fill.duration = 0.3;
            fill.fillBackwards = true;
            gradient->addAnimation(QStringLiteral("fill"), fill);
            fillHolder->addChild(gradient);
            holder->addChild(base);
            holder->addChild(fillHolder);
            row->addChild(holder);
        }
        stack->insertChild(0, container);
    }
    return stack;
}

// Each layer of the tree, and its mask, in drawing order.
template<typename Visit>
inline void walk(const LayerNode& node, Visit& visit)
{
    visit(node);
    if (node.mask)
        visit(*node.mask);
    for (const LayerPtr& child : node.children())
        walk(*child, visit);
}

} // namespace larkspin::bench
