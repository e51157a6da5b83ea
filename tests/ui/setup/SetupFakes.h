/*
 * Stands in for the bridge, the settings opener and the file revealer, so a setup model can run
 * with no browser or desktop behind it. Tests write the answers into public fields and later read
 * back the counters and lists that the calls filled. Nothing here signals by itself: a test that
 * changes a bridge field must refresh the model or emit the bridge's signal.
 */
#pragma once

// Fakes of what the setup model reads and calls, for tests and benchmarks.

#include "platform/FileRevealer.h"
#include "platform/SystemSettingsOpener.h"
#include "ui/setup/SetupBridge.h"

#include <QStringList>
#include <QUrl>

namespace larkspin::test {

// A bridge whose facts the test sets; its coroutines answer at once and
// count their calls.
class FakeSetupBridge final : public SetupBridge {
public:
    Facts current;
    Browsers installed;
    std::optional<QString> extensionBrowserId;
    bool probeAnswer = false;
    bool tabOpenAnswer = false;
    int extensionRefreshes = 0;
    int probes = 0;
    // Tests use this count to tell whether a refresh ran, since a refresh reads the browsers.
    int browserReads = 0;

    Facts facts() const override { return current; }
    Browsers browsers() override
    {
        ++browserReads;
        return installed;
    }
    std::optional<QString> extensionBrowser() const override { return extensionBrowserId; }
    QCoro::Task<> refreshExtensionEnabledState() override
    {
        ++extensionRefreshes;
        co_return;
    }
    QCoro::Task<bool> probeReady(Clock::Duration) override
    {
        ++probes;
        co_return probeAnswer;
    }
    QCoro::Task<bool> hasAnyYouTubeTabOpen(std::int64_t) override { co_return tabOpenAnswer; }
};

class FakeOpener final : public SystemSettingsOpener {
public:
    QStringList opened;
    QStringList launched;
    // Compared with the whole address text, query included. Refused addresses are recorded in
    // opened too, so a test can count the attempts before a success.
    QString answersYesTo;
    bool panes = true;

    bool canOpenSystemSettings() const override { return panes; }
    bool open(const QUrl& address) override
    {
        opened.append(address.toString());
        return address.toString() == answersYesTo;
    }
    bool launchApplication(const QString& path) override
    {
        launched.append(path);
        return false;
    }
};

class FakeRevealer final : public FileRevealer {
public:
    QStringList revealed;
    void reveal(const QString& path) override { revealed.append(path); }
};

} // namespace larkspin::test
