// Start-up reads the settings file on the main thread, and every change
// writes it whole; both must stay far below a frame.
#include "core/async/ManualClock.h"
#include "core/StoredDocument.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"
#include "platform/LoginItem.h"
#include "shortcuts/HotKeyAction.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace larkspin {
namespace {

class QuietLoginItem final : public LoginItem {
public:
    bool isEnabled() const override { return true; }
    Result<void> enable() override { return {}; }
    Result<void> disable() override { return {}; }
};

// Every key present, with collections as large as a long-time user's.
SettingsPayload fullPayload()
{
    SettingsPayload p;
    p.setupCompleted = true;
    p.playbackSource = PlaybackSource::music;
    p.localFilesEnabled = true;
    p.localFilesFolderBookmark = QByteArray(1024, '\x5a');
    p.sourceMRU = {"music", "spotify", "youtube", "local_files"};
    p.playerLayout = PlayerLayout::artwork;
    int key = 0;
    for (HotKeyAction action : allHotKeyActions()) {
        p.shortcutOverrides.insert(toString(action), HotKeyChord{++key, HotKeyChord::controlModifier});
    }
    p.disabledShortcuts = {"shuffle", "repeatSong"};
    p.funnelMilestones = QStringList{"firstPlay", "tenPlays", "firstSearch", "firstLyrics"};
    p.desktopLyrics.isOn = true;
    return p;
}

SettingsStore::Hooks quietHooks()
{
    SettingsStore::Hooks hooks;
    hooks.subsonicCredentialsStored = [] { return false; };
    hooks.legacyRecentHistoryEnabled = [] { return std::optional<bool>(); };
    hooks.log = [](const QString&, const QString&) {};
    return hooks;
}

void BM_SettingsFileRead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    (void)StoredDocument::write(path, SettingsFile::encode(fullPayload()));
    for (auto _ : state) {
        auto bytes = SettingsFile::readFile(path);
        auto payload = SettingsFile::decode(*bytes);
        benchmark::DoNotOptimize(payload);
    }
}
BENCHMARK(BM_SettingsFileRead)->Unit(benchmark::kMicrosecond);

// What the constructor does at start-up: read, decode, apply every rule.
void BM_SettingsStoreLoad(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    (void)StoredDocument::write(path, SettingsFile::encode(fullPayload()));
    ManualClock clock;
    QuietLoginItem loginItem;
    for (auto _ : state) {
        SettingsStore store(path, clock, loginItem, quietHooks());
        benchmark::DoNotOptimize(store.snapshot());
    }
}
BENCHMARK(BM_SettingsStoreLoad)->Unit(benchmark::kMicrosecond);

// One write as the io queue performs it: encode and replace the file atomically.
void BM_SettingsFileSave(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("support/settings.json"));
    const SettingsPayload payload = fullPayload();
    for (auto _ : state) {
        auto written = StoredDocument::write(path, SettingsFile::encode(payload));
        benchmark::DoNotOptimize(written);
    }
}
BENCHMARK(BM_SettingsFileSave)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace larkspin

BENCHMARK_MAIN();
