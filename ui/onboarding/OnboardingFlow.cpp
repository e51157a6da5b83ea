/*
 * Drives the setup card: which page it shows, what its texts and buttons say, and what a click
 * does. Little is stored here; most answers are worked out on demand from the services, the host's
 * callbacks and the policy functions, and the changed signal tells the view to read them again.
 * Page moves by the user run through one function that logs, announces, remembers the place and
 * updates the steppers before it signals. The calls for appearing and disappearing bracket the
 * card's time on screen, and a repeated one does nothing.
 */
#include "ui/onboarding/OnboardingFlow.h"

#include "core/AppNotifications.h"
#include "core/UserDefaults.h"
#include "core/async/NextTurn.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/HapticFeedback.h"
#include "settings/SettingsStore.h"
#include "shortcuts/GlobalHotKeyManager.h"
#include "shortcuts/KeyNamePolicy.h"
#include "sources/spotify/SpotifyAppControl.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/onboarding/ChromeOfferMotion.h"
#include "ui/onboarding/SourceCardPolicy.h"
#include "ui/setup/SetupModel.h"

#include <QVariantMap>

namespace larkspin {

using namespace OnboardingPlayPolicy;

// The helpers call back through lambdas that read the flow's state at the time of the call, so
// they get the page and pick of that moment and not those of construction. The parameter has been
// moved from by then, hence services_ throughout.
OnboardingFlow::OnboardingFlow(Services services, Host host, QObject* parent)
    : QObject(parent), services_(std::move(services)), host_(std::move(host)),
      playbackAlive_(&services_.playback),
      steps_(new OnboardingYouTubeSteps(
          {
              .settings = services_.settings,
              .model = services_.model,
              .clock = services_.clock,
              .safari = services_.safari,
              .youtubeHome = services_.youtubeHome,
              .showsBrowserChoice = [this] { return showsBrowserChoice(); },
              .announce = [this](const QString& text) { announce(text); },
          },
          this)),
      stage_(new OnboardingStageState(*this, services_.settings, services_.playback, this)),
      attempt_(new OnboardingPlayAttempt(
          {
              .model = services_.model,
              .spotifyApp = services_.spotifyApp,
              .playback = services_.playback,
              .clock = services_.clock,
              .playPagePick = [this] { return playPagePick(); },
          },
          this))
{
    // The steppers and the stage read what the card reads, so they change with it.
    connect(this, &OnboardingFlow::changed, steps_, &OnboardingYouTubeSteps::changed);
    connect(this, &OnboardingFlow::changed, stage_, &OnboardingStageState::changed);
    // This one runs the other way: the attempt's change raises the flow's own signal, which goes
    // on to the steppers and the stage. Wiring those two back in the same way would make the
    // signal go round without end.
    connect(attempt_, &OnboardingPlayAttempt::changed, this, &OnboardingFlow::changed);
    connect(&services_.model, &SetupModel::changed, this, &OnboardingFlow::onModelChanged);
    connect(&services_.playback, &OnboardingPlayback::trackChanged, this, &OnboardingFlow::onTrackChanged);
    connect(&services_.playback, &OnboardingPlayback::artworkChanged, this, &OnboardingFlow::changed);
    connect(&services_.spotifyApp, &SpotifyAppControl::stateChanged, this, &OnboardingFlow::onSpotifyChanged);
    connect(&services_.notifications, &AppNotifications::hotKeyPressed, this, &OnboardingFlow::onHotKey);
    connect(&services_.hotKeys, &GlobalHotKeyManager::revisionChanged, this, &OnboardingFlow::changed);
    connect(&services_.hotKeys, &GlobalHotKeyManager::unavailableChanged, this, &OnboardingFlow::changed);
    connect(&services_.settings, &SettingsStore::playerPlacementChanged, this, &OnboardingFlow::changed);
    connect(&services_.settings, &SettingsStore::youtubeBrowserPreferenceChanged, this, &OnboardingFlow::onModelChanged);
    // The haptic tick hangs on the stored setting's change and is held back while the card is off
    // screen; changed goes out in either case.
    connect(&services_.settings, &SettingsStore::launchAtLoginChanged, this, [this] {
        if (onScreen_ && services_.haptics && services_.settings.hapticsEnabled()) {
            services_.haptics->perform(HapticPattern::generic);
        }
        emit changed();
    });
}

OnboardingFlow::~OnboardingFlow() = default;

void OnboardingFlow::log(const QString& message) const
{
    if (services_.log) {
        services_.log(message, QStringLiteral("setup"));
    }
}

// ---- The card ----

void OnboardingFlow::appeared()
{
    if (onScreen_) {
        return;
    }
    onScreen_ = true;
    // The order matters: openWhereSetupWas() may replace both the page and the picks, so the
    // attempt, the playing flag and the steppers start after it and see the final state.
    services_.playback.cardAppeared();
    openWhereSetupWas();
    attempt_->cardAppeared();
    lastLivePlaying_ = livePlaying();
    steps_->cardAppeared();
    onModelChanged();
    emit changed();
}

void OnboardingFlow::disappeared()
{
    if (!onScreen_) {
        return;
    }
    onScreen_ = false;
    attempt_->cardDisappeared();
    steps_->cardDisappeared();
    // services_.playback is a reference and cannot tell whether its object still lives, so
    // playbackAlive_ is asked instead.
    if (playbackAlive_) {
        services_.playback.cardDisappeared();
    }
}

std::optional<PlaybackSource> OnboardingFlow::firstPick() const
{
    // Without a picks callback the list counts as empty. The first pick speaks for the card: its
    // track decides livePlaying(), and it is the source passed on to be remembered.
    const QList<PlaybackSource> picks = host_.picks ? host_.picks() : QList<PlaybackSource>{};
    if (picks.isEmpty()) {
        return std::nullopt;
    }
    return picks.first();
}

std::optional<PlaybackSource> OnboardingFlow::playPagePick() const
{
    // On the other pages the attempt is told that there is no pick, even if the host has one.
    return page_ == Page::play ? firstPick() : std::nullopt;
}

bool OnboardingFlow::livePlaying() const
{
    const auto live = services_.playback.track(firstPick());
    // A paused track counts the same as no track.
    return live && live->isPlaying;
}

bool OnboardingFlow::spotifyMissing() const
{
    return !services_.spotifyApp.isInstalled();
}

void OnboardingFlow::goTo(Page page, bool forward)
{
    // Stored before the page changes, so a view that reads it on changed gets the direction of
    // this move. A move to the page already shown stops below: nothing is announced, written or
    // signalled.
    forward_ = forward;
    if (page == page_) {
        return;
    }
    page_ = page;
    pageDidChange();
}

void OnboardingFlow::pageDidChange()
{
    log(QStringLiteral("setup: card page %1").arg(OnboardingFlowPolicy::pageName(page_)));
    announcePage();
    rememberWhereSetupIs();
    steps_->pageChanged();
    onModelChanged();
    emit changed();
}

void OnboardingFlow::primary()
{
    // On the play page the button does whatever capsule() gives at the click. primaryTitle()
    // passes on the same value, so label and action follow one state and should keep a common
    // source.
    switch (page_) {
    case Page::sources: goTo(OnboardingFlowPolicy::goForward(page_), true); return;
    case Page::play: perform(capsule()); return;
    case Page::lives: finishSetup(OnboardingReadyAction::openThePlayer); return;
    }
}

void OnboardingFlow::back()
{
    goTo(OnboardingFlowPolicy::goBack(page_), false);
}

void OnboardingFlow::later()
{
    // Asked again at the click, because the state may have changed after the view last read it;
    // the click then does nothing.
    if (offersLater()) {
        goTo(OnboardingFlowPolicy::goForward(page_), true);
    }
}

void OnboardingFlow::pickSource(const QString& raw)
{
    const std::optional<PlaybackSource> source = playbackSourceFromString(raw);
    if (!source || !host_.setPicks) {
        return;
    }
    // The policy works out the whole new list from the clicked source and the installed apps. No
    // value means that the click changes nothing, so neither the host nor the attempt hears of it.
    const auto picks = SourceCardPolicy::click(*source, {services_.model.musicAppInstalled(), !spotifyMissing()});
    if (!picks) {
        return;
    }
    // Must come before picksDidChange(), which reads the picks back through the host to find the
    // first one.
    host_.setPicks(*picks);
    log(QStringLiteral("setup: card picks %1").arg(picks->size()));
    picksDidChange();
}

void OnboardingFlow::picksDidChange()
{
    // The attempt belonged to the former picks, so it starts over. The playing flag is taken
    // afresh too, since livePlaying() now asks for the track of the new first pick.
    attempt_->reset();
    rememberWhereSetupIs();
    lastLivePlaying_ = livePlaying();
    emit changed();
}

void OnboardingFlow::rememberWhereSetupIs()
{
    const auto write = OnboardingFlowPolicy::rememberWhereSetupIs(services_.settings.setupCompleted(), page_, firstPick());
    // Writing nothing keeps the stored source, which is not the same as storing an empty one as
    // finishSetup() does.
    if (write.write) {
        services_.playback.setResumeSource(write.value);
    }
}

void OnboardingFlow::openWhereSetupWas()
{
    // Collects the stored source, the picks, the installed state and the page into one input, lets
    // the policy decide, and then applies only the outcome. The page is set directly and not
    // through goTo(), so the jump is neither logged nor announced here; appeared() sends the
    // signal afterwards.
    OnboardingFlowPolicy::ResumeInputs in;
    in.setupCompleted = services_.settings.setupCompleted();
    const QString key = QString::fromLatin1(OnboardingPlayback::resumeKey);
    // A stored value of another kind reads as no value.
    if (!in.setupCompleted && services_.defaults.contains(key)) {
        const QString stored = services_.defaults.stringValue(key, QString());
        // An empty string counts as nothing stored, so in.stored is either unset or holds text.
        if (!stored.isEmpty()) {
            in.stored = stored;
        }
    }
    in.picks = host_.picks ? host_.picks() : QList<PlaybackSource>{};
    in.startingSource = host_.startingSource;
    in.spotifyMissing = spotifyMissing();
    in.page = page_;
    const auto out = OnboardingFlowPolicy::openWhereSetupWas(in);
    if (out.picks != in.picks) {
        // A pick remembered from an earlier run was the user's own.
        const bool remembered = in.stored && !out.picks.isEmpty()
                                && playbackSourceFromString(*in.stored) == out.picks.constFirst();
        // Picks that the setup chose by itself go to fillPicks, remembered ones to setPicks. With
        // nothing stored, or with a first pick other than the stored one, remembered is false;
        // setPicks then steps in only if the host gave no fillPicks.
        if (!remembered && host_.fillPicks) {
            host_.fillPicks(out.picks);
        } else if (host_.setPicks) {
            host_.setPicks(out.picks);
        }
    }
    // The jump on appearing is the one page change that does not animate
    // and leaves the direction alone.
    page_ = out.page;
}

void OnboardingFlow::finishSetup(OnboardingReadyAction action)
{
    // Cleared before the host hears of the end, and only while setup is not yet marked as
    // completed; when the card runs again after that, the stored value stays as it is.
    if (!services_.settings.setupCompleted()) {
        services_.playback.setResumeSource(std::nullopt);
    }
    if (host_.onFinish) {
        host_.onFinish(action);
    }
}

void OnboardingFlow::announce(const QString& text)
{
    // Without a running screen reader the text is dropped, not kept for later.
    if (services_.announcer && services_.announcer->isScreenReaderRunning()) {
        services_.announcer->announce(text);
    }
}

void OnboardingFlow::announcePage()
{
    announce(OnboardingFlowPolicy::announcement(page_, title()));
}

// ---- Copy and buttons ----

QString OnboardingFlow::title() const
{
    return OnboardingFlowPolicy::title(page_, livePlaying());
}

QString OnboardingFlow::subtitle() const
{
    switch (page_) {
    case Page::sources: return QStringLiteral("Pick one to start. Add the others any time.");
    case Page::play:
        return playSubtitle(firstPick(), showsBrowserChoice(), appSourcePage(), livePlaying(),
                            services_.safari.onSystem())
            .value_or(QString());
    // An empty text becomes no value, so the policy can tell a missing chord from one to be named
    // in the sentence.
    case Page::lives: return livesSubtitle(livesChord(chordLine(), chordText().isEmpty()
                                                                      ? std::nullopt
                                                                      : std::optional<QString>(chordText())));
    }
    return {};
}

QString OnboardingFlow::primaryTitle() const
{
    return OnboardingFlowPolicy::primaryTitle(page_, capsule());
}

bool OnboardingFlow::offersLater() const
{
    return OnboardingPlayPolicy::offersLater(page_ == Page::play, capsule());
}

bool OnboardingFlow::offersUseChromeInstead() const
{
    return OnboardingPlayPolicy::offersUseChromeInstead(
        page_ == Page::play, firstPick(), services_.model.youtubeChromeOffer() == ChromeUIPolicy::ChromeOffer::offer,
        showsBrowserChoice());
}

QString OnboardingFlow::useChromeLabel() const
{
    return services_.model.useChromeLabel();
}

QVariantList OnboardingFlow::progressDots() const
{
    QVariantList out;
    for (bool current : OnboardingSetupPolicy::progressDots(OnboardingFlowPolicy::stepPosition(page_))) {
        out.append(current);
    }
    return out;
}

QString OnboardingFlow::progressValue() const
{
    const auto at = OnboardingFlowPolicy::stepPosition(page_);
    return QStringLiteral("Step %1 of %2").arg(at.step).arg(at.total);
}

double OnboardingFlow::controlsMaxHeight() const
{
    // Each bool counts as 0 or 1, so the policy gets the number of extra buttons: 2 when both are
    // offered.
    return OnboardingFlowPolicy::controlsMaxHeight(page_, copyHeight_,
                                                   int(offersLater()) + int(offersUseChromeInstead()));
}

void OnboardingFlow::reportCopyHeight(double height)
{
    // The height feeds controlsMaxHeight(), so a report can lead to a new layout and another
    // report; ignoring an equal height ends that round. Negative values, 10000 and above, and NaN,
    // which fails every comparison here except the last, are turned away.
    if (height >= 0 && height < 10000 && height != copyHeight_) {
        copyHeight_ = height;
        emit changed();
    }
}

QVariantList OnboardingFlow::tiles() const
{
    const QList<PlaybackSource> picks = host_.picks ? host_.picks() : QList<PlaybackSource>{};
    QVariantList out;
    // The tile promises what the play page will offer: a browser choice, or
    // Chromium alone where Safari is not on the system.
    const bool browserChoice = OnboardingPlayPolicy::showsBrowserChoice(
        PlaybackSource::youtube, services_.model.youtubeChromeOffer(), services_.safari.onSystem());
    const SourceCardPolicy::AppsInstalled installed{services_.model.musicAppInstalled(), !spotifyMissing()};
    for (const auto& t : SourceCardPolicy::tiles(picks, installed, browserChoice)) {
        // The keys are the names by which the list's reader finds the values, so renaming one
        // means changing both sides.
        out.append(QVariantMap{
            {QStringLiteral("source"), toString(t.source)},
            {QStringLiteral("title"), t.title},
            {QStringLiteral("caption"), t.caption},
            {QStringLiteral("glyph"), OnboardingPlayPolicy::sourceGlyph(t.source)},
            {QStringLiteral("disabled"), t.disabled},
            {QStringLiteral("selected"), t.selected},
            {QStringLiteral("tooltip"), t.tooltip},
            {QStringLiteral("accessibilityValue"), t.accessibilityValue},
            {QStringLiteral("accessibilityHint"), t.accessibilityHint},
        });
    }
    return out;
}

// ---- Lives page ----

void OnboardingFlow::onHotKey(const QString& action)
{
    // Presses count only for the panel's own shortcut, with the card on screen and on this page.
    if (!onScreen_ || page_ != Page::lives || action != toString(HotKeyAction::togglePanel)) {
        return;
    }
    // One press sends two signals: the first brings the new count at once, the second the player's
    // visibility, which keeps its earlier value until then.
    ++chordPresses_;
    emit changed();
    // The visibility is read once the key's own handling has ended.
    onNextTurn(this, [this] {
        realPlayerShowing_ = services_.playback.playerShowing && services_.playback.playerShowing();
        emit changed();
    });
}

ChordLine OnboardingFlow::chordLine() const
{
    const HotKeyAction action = HotKeyAction::togglePanel;
    return OnboardingPlayPolicy::chordLine(chordPresses_, services_.hotKeys.effectiveChord(action).has_value(),
                                           services_.hotKeys.unavailable().contains(action),
                                           services_.hotKeys.isSupported());
}

QStringList OnboardingFlow::chordCaps() const
{
    const auto chord = services_.hotKeys.effectiveChord(HotKeyAction::togglePanel);
    if (!chord) {
        return {};
    }
    // The desktop may have bound other keys than the ones asked for.
    if (const QString trigger = services_.hotKeys.boundTrigger(HotKeyAction::togglePanel); !trigger.isEmpty()) {
        // The desktop's trigger is one finished text, so it makes a single cap and is not split
        // into keys.
        return {trigger};
    }
    return KeyNamePolicy::keyCaps(*chord, services_.hotKeys.keyLabels());
}

QString OnboardingFlow::chordText() const
{
    // Takes the same branches in the same order as chordCaps(), so that the caps and the sentence
    // name the same keys; change the two together. Empty means no chord, which subtitle() relies
    // on.
    const auto chord = services_.hotKeys.effectiveChord(HotKeyAction::togglePanel);
    if (!chord) {
        return {};
    }
    if (const QString trigger = services_.hotKeys.boundTrigger(HotKeyAction::togglePanel); !trigger.isEmpty()) {
        return trigger;
    }
    return KeyNamePolicy::sentence(*chord, services_.hotKeys.keyLabels());
}

QString OnboardingFlow::shortcutCaption() const
{
    switch (chordLine()) {
    case ChordLine::unavailable: return QStringLiteral("Choose other keys in Settings, Keyboard shortcuts.");
    case ChordLine::trayOnly: return QStringLiteral("This desktop offers no global shortcuts.");
    // Every other state shares this line, so a ChordLine value added later lands here without a
    // compiler warning.
    default: return QStringLiteral("More shortcuts in Settings");
    }
}

QString OnboardingFlow::chordRefusal() const
{
    return services_.hotKeys.desktopBindsTriggers() ? QStringLiteral("Refused by the desktop")
                                                    : QStringLiteral("In use by another app");
}

bool OnboardingFlow::launchAtLogin() const
{
    return services_.settings.launchAtLogin();
}

void OnboardingFlow::setLaunchAtLogin(bool on)
{
    // Sends no signal itself: the store's launchAtLoginChanged brings the haptic tick and changed
    // through the constructor's connection, so a change made elsewhere has the same effect.
    services_.settings.setLaunchAtLogin(on);
}

QVariantMap OnboardingFlow::transition(const QString& name, bool reduceMotion) const
{
    // Turns the typed transition into nested maps, with the curve as its name. For "steps" without
    // reduce motion, insertion holds opacity 0, scale 1, offsetY 6 and "reveal", and removal holds
    // opacity 0, scale 1, offsetY 0 and "settle". An unknown name gives the plain fade, not an
    // empty map.
    const ChromeOfferMotion::Transition t = ChromeOfferMotion::named(name, reduceMotion);
    auto phase = [](const ChromeOfferMotion::Phase& p) {
        return QVariantMap{{QStringLiteral("opacity"), p.opacity},
                           {QStringLiteral("scale"), p.scale},
                           {QStringLiteral("offsetY"), p.offsetY},
                           {QStringLiteral("curve"), ChromeOfferMotion::curveName(p.curve)}};
    };
    return {{QStringLiteral("insertion"), phase(t.insertion)}, {QStringLiteral("removal"), phase(t.removal)}};
}

} // namespace larkspin
