#include "ui/menubar/StatusItemPresenter.h"

#include "nowplaying/NowPlayingService.h"
#include "settings/SettingsStore.h"

namespace larkspin {

StatusItemPresenter::StatusItemPresenter(StatusBarController& bar, SettingsStore& settings, NowPlaying nowPlaying,
                                         QObject* parent)
    : QObject(parent)
    , bar_(bar)
    , settings_(settings)
    , nowPlaying_(std::move(nowPlaying))
{
}

StatusItemPresenter::~StatusItemPresenter()
{
    for (const auto& c : connections_) {
        disconnect(c);
    }
}

void StatusItemPresenter::install(StatusBarController::Callbacks menu, std::function<void()> afterTransportToggle)
{
    afterTransportToggle_ = std::move(afterTransportToggle);
    menu.onTransportToggle = [this] { transportToggle(); };
    // The first title is drawn with the subscriptions, on the turn after the
    // item shows: drawing fits the words to their width in the item's font,
    // and Qt's first measure of a text waits until its font database is set
    // up (fontconfig's list of every installed font), which takes longer
    // than the rest of the launch to the item. Meanwhile the item shows what
    // that title is without a song: the application's name, or the icon
    // alone.
    bar_.install(std::move(menu), songInNotch());
}

bool StatusItemPresenter::songInNotch() const
{
    return songInNotch_ ? songInNotch_() : settings_.nowPlayingDisplay() == NowPlayingDisplay::notch;
}

void StatusItemPresenter::installSubscriptions()
{
    SettingsStore* s = &settings_;
    auto queued = [this](auto* sender, auto signal) {
        connections_.push_back(connect(sender, signal, this, [this] { refresh(); }, Qt::QueuedConnection));
    };
    // Every change of the coordinator redraws the item.
    if (NowPlayingService* np = nowPlaying_()) {
        queued(np, &NowPlayingService::displayStateChanged);
        queued(np, &NowPlayingService::transientStatusChanged);
    }
    refresh();
    // The menu-bar settings.
    queued(s, &SettingsStore::showMenuBarTransportControlChanged);
    queued(s, &SettingsStore::menuBarTextStyleChanged);
    queued(s, &SettingsStore::menuBarScrollsLongTitlesChanged);
    // The desktop started or stopped drawing the item's label.
    queued(&bar_, &StatusBarController::redrawNeeded);
}

void StatusItemPresenter::refresh()
{
    const PlaybackSource source = settings_.playbackSource();
    const bool notch = songInNotch();
    NowPlayingService* np = nowPlaying_();
    PlayerState state;
    if (np) {
        state = np->displayState();
    }
    const bool playing = state.state == QLatin1String("playing");
    // In the notch, or while YouTube has no usable tab, the item shows the
    // application's own title instead of a song.
    const bool force = notch || (np && np->shouldForceLarkspinStatusTitle(source));
    bar_.updateTitle(state, source, force, notch ? false : settings_.showMenuBarTransportControl(), playing, notch,
                     settings_.menuBarTextStyle(), settings_.menuBarScrollsLongTitles());
}

void StatusItemPresenter::transportToggle()
{
    if (NowPlayingService* np = nowPlaying_()) {
        const bool playing = np->displayState().state == QLatin1String("playing");
        np->send(playing ? PlayerAction::toggle : PlayerAction::resume);
    }
    if (afterTransportToggle_) {
        afterTransportToggle_();
    }
}

} // namespace larkspin
