// The step list of the Safari stepper and the play-steps checklist, offscreen:
// when the current step moves on, the rows' fills, heights, details and the
// connector go from where they were to the new step's look over the list's
// ease-in-out instead of jumping, with the shorter one under reduce motion.
// The animations run on real time, so the checks read where they start and
// wait for where they end.
#include "tests/ui/chrome/QmlSnippet.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/chrome/Motion.h"
#include "ui/chrome/SetupTokens.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace larkspin::test {
namespace {

// Three Safari steps; `stage` 0 has the first to do, 1 the first done and
// the second to do.
const char* const stepList = R"(
OnboardingStepList {
    property int stage: 0
    function step(number, title, active, complete, line, actions) {
        return { number: number, title: title, complete: complete, active: active, secondLine: line,
                 secondLineIsDone: complete && !active, actions: actions, accessibilityValue: "" }
    }
    width: 420
    header: stage + " of 3 done"
    connectorsLit: [stage > 0, false]
    rows: stage === 0
        ? [step(1, "Move Larkspin to Applications", true, false, "Drag Larkspin there, then reopen it.",
                [{ title: "Open Applications", action: "openApplications" }]),
           step(2, "Enable the Safari extension", false, false, "", []),
           step(3, "Connect to YouTube", false, false, "", [])]
        : [step(1, "Move Larkspin to Applications", false, true, "Done", []),
           step(2, "Enable the Safari extension", true, false, "Open Safari Settings and tick the extension.",
                [{ title: "Open Safari Settings", action: "openSafariExtensions" }]),
           step(3, "Connect to YouTube", false, false, "", [])]
}
)";

class OnboardingStepListView : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        registerChromeTypes();
        Motion::shared().setReduceMotion(GetParam());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    void TearDown() override
    {
        root.reset();
        Motion::shared().setReduceMotion(false);
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;
};

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.redF() - b.redF()) < 0.01 && std::abs(a.greenF() - b.greenF()) < 0.01 &&
           std::abs(a.blueF() - b.blueF()) < 0.01 && std::abs(a.alphaF() - b.alphaF()) < 0.01;
}

TEST_P(OnboardingStepListView, ANewCurrentStepEasesIntoItsLook)
{
    root = showQmlSnippet(engine, window, stepList, {440, 600});
    auto* list = qobject_cast<QQuickItem*>(root.get());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->property("changeDuration").toInt(), GetParam() ? 140 : 300);
    const SetupPalette palette = SetupTokens::shared().palette();

    const QList<QQuickItem*> rows = visibleItems(list, QStringLiteral("stepRow"));
    ASSERT_EQ(rows.size(), 3);
    const auto fill = [&](int row) {
        return firstItemNamed(rows[row], QStringLiteral("stepBackground"))->property("color").value<QColor>();
    };
    const auto detail = [&](int row) { return firstItemNamed(rows[row], QStringLiteral("stepDetail")); };
    // The height the row comes to rest at: its text column and the padding.
    const auto restingHeight = [&](int row) { return detail(row)->parentItem()->height() + 24; };
    QQuickItem* connector = visibleItems(list, QStringLiteral("stepConnector")).value(0);
    ASSERT_TRUE(connector);
    const QColor lit(QColor::fromRgbF(palette.success.redF(), palette.success.greenF(), palette.success.blueF(), 0.6));

    // The first look is simply there.
    EXPECT_TRUE(near(fill(0), palette.fillSelected));
    EXPECT_EQ(fill(1).alpha(), 0);
    EXPECT_DOUBLE_EQ(rows[0]->height(), restingHeight(0));
    const double secondBefore = rows[1]->height();
    EXPECT_DOUBLE_EQ(detail(1)->opacity(), 0);

    list->setProperty("stage", 1);
    // The change starts from the old look: nothing jumped.
    EXPECT_EQ(fill(1).alpha(), 0);
    EXPECT_DOUBLE_EQ(rows[1]->height(), secondBefore);
    EXPECT_LT(detail(1)->opacity(), 1);
    EXPECT_TRUE(detail(1)->isVisible());

    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return near(fill(1), palette.fillSelected) && fill(0).alpha() == 0 &&
                   rows[1]->height() == restingHeight(1) && rows[0]->height() == restingHeight(0) &&
                   detail(1)->opacity() == 1 && near(connector->property("color").value<QColor>(), lit);
        },
        5000));
    EXPECT_GT(rows[1]->height(), secondBefore) << "the new current step shows its detail and button";
    EXPECT_EQ(detail(0)->property("text").toString(), QStringLiteral("Done"));
    EXPECT_TRUE(firstItemNamed(rows[1], QStringLiteral("stepActions"))->isVisible());
    EXPECT_FALSE(firstItemNamed(rows[0], QStringLiteral("stepActions"))->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Motion, OnboardingStepListView, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Reduced" : "Full"; });

} // namespace
} // namespace larkspin::test
