/*
 * Checks where a layer's points land in its parent. Each case changes one thing about a small
 * parent and child, sends one point of the child's bounds through `toParentMatrix`, divides by w
 * and compares the result with a position worked out by hand. The parent matters even though only
 * the child is passed in, because its `sublayerTransform` and `anchorPoint` shape the perspective.
 * The second test multiplies two such matrices, child first and grandchild second, to show that
 * depth does not pass from one level to the next.
 */
#include "desktoplyrics/LayerNode.h"

#include <QVector4D>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace larkspin {
namespace {

// Where the matrix puts a point of the plane, after the perspective divide.
QPointF projected(const QMatrix4x4& m, QPointF p)
{
    // A layer's content lies at z = 0, so depth comes solely from the matrix; w = 1 makes the
    // translation column count.
    const QVector4D v = m * QVector4D(float(p.x()), float(p.y()), 0, 1);
    return {v.x() / v.w(), v.y() / v.w()};
}

// A child of a 400 × 200 parent whose anchor lies at its centre.
struct Family {
    LayerPtr parent = LayerNode::create();
    LayerPtr child = LayerNode::create();

    Family()
    {
        parent->bounds = QRectF(0, 0, 400, 200);
        parent->addChild(child);
        child->bounds = QRectF(0, 0, 100, 40);
        // This is the middle of the 400 × 200 parent, so perspective about the parent's anchor
        // point leaves the child's own anchor where it is until a case moves one of them.
        child->model.positionX = 200;
        child->model.positionY = 100;
    }
};

// Makes w = 1 - z / eye. With the eye at 900, a point lifted to z = 450 gets w = 0.5, and the
// divide doubles its distance from the centre of perspective.
QMatrix4x4 perspective(double eye)
{
    QMatrix4x4 m;
    m(3, 2) = float(-1 / eye);
    return m;
}

TEST(LayerNodeMatrixTest, TheLayerToParentMatrixPlacesTheBoundsByAnchorTransformAndPerspective)
{
    struct Case {
        const char* name;
        std::function<void(Family&)> set;
        QPointF point;
        QPointF expected;
    };
    const double cos60 = std::cos(M_PI / 3);
    const Case cases[] = {
        {"the anchor point lies at the position", [](Family&) {}, {50, 20}, {200, 100}},
        {"a corner lies half the size from it", [](Family&) {}, {0, 0}, {150, 80}},
        {"an anchor at the bottom left", [](Family& f) { f.child->anchorPoint = {0, 0}; }, {100, 40}, {300, 140}},
        {"bounds with an origin move the content, not the anchor",
         [](Family& f) { f.child->bounds = QRectF(10, 10, 100, 40); }, {60, 30}, {200, 100}},
        {"a scale keeps the anchor point in place",
         [](Family& f) { f.child->model.transform.scale = 2; }, {0, 0}, {100, 60}},
        {"a translation in the transform adds to the position",
         [](Family& f) { f.child->model.transform.translationX = 7; }, {50, 20}, {207, 100}},
        {"a turn about x shortens heights about the anchor",
         [](Family& f) { f.child->model.transform.rotationX = M_PI / 3; }, {50, 40}, {200, 100 + 20 * cos60}},
        {"without perspective a lift toward the eye changes nothing",
         [](Family& f) { f.child->model.transform.translationZ = 450; }, {0, 0}, {150, 80}},
        {"under the parent's perspective a lift of half the eye distance doubles the size",
         [](Family& f) {
             f.parent->sublayerTransform = perspective(900);
             // The child now sits 100 right of the parent's centre at 200, so doubling puts it at
             // 200 + 200 = 400. At x = 200 the magnification would not show in this point.
             f.child->model.positionX = 300;
             f.child->model.transform.translationZ = 450;
         },
         {50, 20}, {400, 100}},
        {"the perspective acts about the parent's anchor point",
         [](Family& f) {
             f.parent->sublayerTransform = perspective(900);
             f.parent->anchorPoint = {0, 0};
             // Measured from the corner (0, 0), the position (300, 100) doubles in both directions
             // to (600, 200).
             f.child->model.positionX = 300;
             f.child->model.zPosition = 450;
         },
         {50, 20}, {600, 200}},
        {"a turned layer under perspective: its near edge grows",
         [](Family& f) {
             f.parent->sublayerTransform = perspective(900);
             // The corner is 50 right of and 20 above the anchor. The quarter turn changes the 20
             // of height into z = 20, so w = 880 / 900 and the 50 grows to about 51.14.
             f.child->model.transform.rotationX = M_PI / 2;
         },
         {100, 40}, {200 + 50.0 * 900 / 880, 100}},
    };
    for (const Case& c : cases) {
        // A new family for each case keeps one case's changes out of the next.
        Family f;
        c.set(f);
        const QPointF at = projected(toParentMatrix(*f.child, f.child->model), c.point);
        EXPECT_NEAR(at.x(), c.expected.x(), 1e-3) << c.name;
        EXPECT_NEAR(at.y(), c.expected.y(), 1e-3) << c.name;
    }
}

TEST(LayerNodeMatrixTest, EachLevelIsFlattenedOntoItsParentsPlane)
{
    // A grandchild lifted toward the eye inside a child turned edge-on: in
    // one 3D space the lift would turn into a shift up; flattened onto the
    // child's plane first, it is dropped.
    Family f;
    f.child->model.transform.rotationX = M_PI / 2;
    LayerPtr grandchild = LayerNode::create();
    grandchild->bounds = QRectF(0, 0, 10, 10);
    // Places the grandchild's centre (5, 5) on the child's anchor point (50, 20), so a correct
    // chain ends exactly at the child's position. A lift that survived would miss y = 100 by 30.
    grandchild->model.positionX = 50;
    grandchild->model.positionY = 20;
    grandchild->model.transform.translationZ = 30;
    f.child->addChild(grandchild);

    const QMatrix4x4 chain = toParentMatrix(*f.child, f.child->model) * toParentMatrix(*grandchild, grandchild->model);
    const QPointF at = projected(chain, {5, 5});
    EXPECT_NEAR(at.x(), 200, 1e-3);
    EXPECT_NEAR(at.y(), 100, 1e-3);
    const QVector4D z = toParentMatrix(*grandchild, grandchild->model) * QVector4D(5, 5, 0, 1);
    EXPECT_EQ(z.z(), 0) << "nothing of the lift is left in z";

    // The presented values are the ones asked about, not the model's.
    LayerValues moved = f.child->model;
    // Only the copy moves; the layer still supplies the bounds, anchor point and parent, while
    // position and transform come from the values passed in.
    moved.positionX = 210;
    EXPECT_NEAR(projected(toParentMatrix(*f.child, moved), {50, 20}).x(), 210, 1e-3);
}

} // namespace
} // namespace larkspin
