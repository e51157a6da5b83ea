// The global hot keys: registration at launch and the action dispatcher.
#include "app/shell/HotKeyDispatcher.h"

#include "core/AppNotifications.h"
#include "core/UserDefaults.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"

#include <QPointer>

namespace larkspin {

namespace {

// The user's own override; nothing in the program writes it.
constexpr char globalHotKeysEnabledKey[] = "larkspin_global_hotkeys_enabled";

} // namespace

HotKeyDispatcher::HotKeyDispatcher(SettingsStore& settings, AppNotifications& notifications,
                                   GlobalHotKeyManager& hotKeys, Actions actions, LogFunction log, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , notifications_(notifications)
    , hotKeys_(hotKeys)
    , actions_(std::move(actions))
    , log_(std::move(log))
{
}

HotKeyDispatcher::~HotKeyDispatcher()
{
    for (const auto& c : connections_) {
        disconnect(c);
    }
}

void HotKeyDispatcher::install()
{
    SettingsStore* s = &settings_;
    // Every change of the stored shortcuts reaches the manager at once, so
    // that a chord stored while recording is only given back, and taken
    // again when the recording ends.
    const auto apply = [this] {
        hotKeys_.apply(settings_.shortcutOverrides(), settings_.disabledShortcuts());
    };
    connections_.push_back(connect(s, &SettingsStore::shortcutOverridesChanged, this, apply));
    connections_.push_back(connect(s, &SettingsStore::disabledShortcutsChanged, this, apply));

    apply();
    // Read once at launch; the panel, which keeps the defaults, may not be built yet.
    if (!UserDefaults().boolValue(QString::fromLatin1(globalHotKeysEnabledKey), true)) {
        return;
    }
    const QPointer<HotKeyDispatcher> self(this);
    hotKeys_.registerHandler([self](HotKeyAction action) {
        if (self) {
            self->perform(action);
        }
    });
    log(QStringLiteral("global hotkeys registered=%1")
            .arg(hotKeys_.allRegistered() ? QStringLiteral("true") : QStringLiteral("false")),
        QStringLiteral("hotkey"));
    // A window manager commonly keeps a chord or two for itself: the line
    // above cannot say which.
    log(QStringLiteral("global hotkeys ") + hotKeys_.registrationSummary(), QStringLiteral("hotkey"));
}

void HotKeyDispatcher::perform(HotKeyAction action)
{
    const QString raw = toString(action);
    log(QStringLiteral("global hotkey fired: ") + raw, QStringLiteral("hotkey"));
    SettingsStore& settings = settings_;
    switch (action) {
    case HotKeyAction::playPause:
    case HotKeyAction::next:
    case HotKeyAction::previous:
    case HotKeyAction::repeatSong:
    case HotKeyAction::repeatPlaylist:
    case HotKeyAction::shuffle:
        // The player view runs the transport; the dispatcher sends nothing
        // itself. The view's model comes with the panel, built hidden here
        // when the panel has never been opened.
        actions_.ensurePanel();
        emit notifications_.hotKeyPressed(raw);
        break;
    case HotKeyAction::togglePanel:
        emit notifications_.hotKeyPressed(raw);
        actions_.togglePanel();
        break;
    case HotKeyAction::toggleNowPlayingDisplay:
        settings.setNowPlayingDisplay(settings.nowPlayingDisplay() == NowPlayingDisplay::menuBar
                                          ? NowPlayingDisplay::notch
                                          : NowPlayingDisplay::menuBar);
        break;
    case HotKeyAction::toggleLayout:
        if (settings.playerPlacement() == PlayerPlacement::menuBar) {
            log(QStringLiteral("layout shortcut ignored: attached to the menu bar, the player draws the popover"),
                QStringLiteral("player"));
            break;
        }
        settings.setPlayerLayout(settings.playerLayout() == PlayerLayout::artwork ? PlayerLayout::compact
                                                                                  : PlayerLayout::artwork);
        break;
    case HotKeyAction::quickSearch:
        actions_.toggleQuickSearch();
        // The first-run guide's practice hears it too.
        emit notifications_.hotKeyPressed(raw);
        break;
    case HotKeyAction::recogniseSong:
        actions_.recogniseSong();
        break;
    case HotKeyAction::openSettings:
        actions_.openSettings();
        break;
    case HotKeyAction::toggleDesktopLyrics: {
        DesktopLyricsSettings lyrics = settings.desktopLyrics();
        lyrics.isOn = !lyrics.isOn;
        settings.setDesktopLyrics(lyrics);
        break;
    }
    }
}

void HotKeyDispatcher::log(const QString& message, const QString& category) const
{
    if (log_) {
        log_(message, category);
    }
}

} // namespace larkspin
