#pragma once

#include "platform/standin/StandinFeedback.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "tests/shortcuts/FakeHotKeyRegistrar.h"
#include "tests/shortcuts/UsLayout.h"
#include "tests/ui/setup/PageFakes.h"
#include "tests/ui/setup/SetupFixture.h"
#include "ui/setup/SettingsPageServices.h"
#include "ui/setup/SetupView.h"

namespace larkspin::test {

// The setup fixture with what the pages act on: hot keys over an in-memory
// registrar kept in step with the settings, fakes for the updater, the
// opener and the confirmations, and a clearing that ends when the test
// advances the clock by a second, with the answer it holds.
class PagesFixture : public SetupFixture {
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        const auto apply = [this] { hotKeys.apply(settings->shortcutOverrides(), settings->disabledShortcuts()); };
        QObject::connect(settings.get(), &SettingsStore::shortcutOverridesChanged, &hotKeys, apply);
        QObject::connect(settings.get(), &SettingsStore::disabledShortcutsChanged, &hotKeys, apply);
        apply();
        hotKeys.registerHandler([](HotKeyAction) {});
    }

    SetupView& makeView()
    {
        makeModel();
        SetupView::Services viewServices{*settings, *model, *defaults, [this] { return updater.available(); },
                                         QStringLiteral("1.4"), QStringLiteral("87"), {}, {}};
        view = std::make_unique<SetupView>(std::move(viewServices), false);
        return *view;
    }

    QCoro::Task<Result<void>> fakeClear()
    {
        ++clears;
        co_await clock.sleep(std::chrono::seconds(1));
        co_return clearAnswer;
    }

    FakeHotKeyRegistrar registrar;
    GlobalHotKeyManager hotKeys{registrar, {}, usLayout};
    StandinAccessibilityAnnouncer announcer;
    StandinHapticFeedback haptics;
    FakeConfirmer confirmer;
    FakeUpdater updater;
    FakeUrlOpener urls;
    Result<void> clearAnswer;
    int clears = 0;
    int quits = 0;
    SettingsPageServices services{updater,
                                  urls,
                                  hotKeys,
                                  announcer,
                                  haptics,
                                  [this] { return fakeClear(); },
                                  [this] { ++quits; },
                                  QStringLiteral("https://example.org"),
                                  QStringLiteral("help@example.org"),
                                  &confirmer};
    std::unique_ptr<SetupView> view;
};

} // namespace larkspin::test
