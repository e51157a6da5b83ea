/*
 * Puts the onboarding card into a settings window and gives tests the means to find, read and
 * click its items by object name. SetUp wires the coordinator to the services of the base fixture
 * but does not show it; a test does that first. From then on, lookups walk the window's visible
 * items, and a press ends with settle() so that the next lookup sees its outcome.
 */
#pragma once

#include "tests/ui/onboarding/OnboardingFlowFixture.h"
#include "tests/ui/setup/VisibleItems.h"
#include "ui/chrome/ChromeTypes.h"
#include "ui/setup/SetupView.h"
#include "ui/setup/SetupWindowCoordinator.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace larkspin::test {

// The first-run card in the real settings window, offscreen, over the real
// flow, setup model, hot-key manager and playback follower; a test shows it
// and presses its controls as a user would.
class OnboardingCard : public OnboardingFlowFixture {
protected:
    void SetUp() override
    {
        // The base goes first, because the services below dereference the settings, model and
        // defaults and take the playback pointer.
        OnboardingFlowFixture::SetUp();
        registerChromeTypes();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        SetupWindowCoordinator::Services services{*settings, *model, *defaults, clock, engine, playback.get(),
                                                  [] { return false; }, QStringLiteral("1.4"),
                                                  QStringLiteral("212"), [] {}, QStringLiteral("Larkspin"),
                                                  {}, nullptr, {},
                                                  [this](SetupView& view) { return makeCardFlow(view); }};
        coordinator = std::make_unique<SetupWindowCoordinator>(std::move(services));
    }

    void TearDown() override
    {
        // The coordinator was built on the base fixture's objects, so it has to go before they are
        // torn down.
        coordinator.reset();
        OnboardingFlowFixture::TearDown();
    }

    // Called by the coordinator with the view that needs a flow. The host's callbacks keep that
    // view by reference, so the flow must not be used after the view is gone.
    QObject* makeCardFlow(SetupView& view)
    {
        OnboardingFlow::Host host;
        host.picks = [&view] { return view.onboardingSourcePicks(); };
        host.setPicks = [&view](QList<PlaybackSource> next) { view.setOnboardingSourcePicks(std::move(next)); };
        host.fillPicks = [&view](QList<PlaybackSource> next) { view.fillOnboardingSourcePicks(std::move(next)); };
        host.onFinish = [&view](OnboardingReadyAction a) { view.finishGuidedFlow(a); };
        return new OnboardingFlow(flowServices(), std::move(host), &view);
    }

    // Gives null both when nothing visible has the name and when several items share it, so an
    // ambiguous name counts as missing.
    QQuickItem* one(const QString& name)
    {
        const auto found = visibleItems(coordinator->window()->contentItem(), name);
        return found.size() == 1 ? found.first() : nullptr;
    }

    QString text(const QString& name)
    {
        QQuickItem* item = one(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // The ASSERT leaves only this helper, so the calling test runs on after a failed press.
    void press(const QString& name)
    {
        QQuickItem* item = one(name);
        ASSERT_TRUE(item) << name.toStdString();
        // The click needs window coordinates: a 100 by 40 item at (20, 30) in the scene, unscaled,
        // is hit at (70, 50).
        const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
        QTest::mouseClick(coordinator->window(), Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    QQmlEngine engine;
    std::unique_ptr<SetupWindowCoordinator> coordinator;
};

} // namespace larkspin::test
