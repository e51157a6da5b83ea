/*
 * Derives the stage's looks afresh on each read from the card, the settings and the playback
 * follower, and stores no state of its own. The getters feed each other: live guards the title,
 * artist and cover, while attached, hidden, waiting and live shape the map that layout returns.
 * None of these methods emits changed(), so whoever alters the inputs has to emit it for the QML
 * to read again.
 */
#include "ui/onboarding/OnboardingStageState.h"

#include "settings/SettingsStore.h"
#include "ui/onboarding/OnboardingCoverProvider.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingPlayback.h"
#include "ui/onboarding/OnboardingSurfacePolicy.h"

namespace larkspin {

using Page = OnboardingFlowPolicy::Page;

OnboardingStageState::OnboardingStageState(const OnboardingFlow& card, SettingsStore& settings,
                                           OnboardingPlayback& playback, QObject* parent)
    : QObject(parent), card_(card), settings_(settings), playback_(playback)
{
}

bool OnboardingStageState::attached() const
{
    return settings_.playerPlacement() == PlayerPlacement::menuBar;
}

QString OnboardingStageState::sourceGlyph() const
{
    return OnboardingPlayPolicy::sourceGlyph(card_.firstPick());
}

bool OnboardingStageState::waiting() const
{
    return OnboardingPlayPolicy::stageWaiting(card_.page() == Page::play, card_.firstPick(), card_.capsule(),
                                              card_.livePlaying());
}

bool OnboardingStageState::hidden() const
{
    // Hiding takes at least one press of the shortcut on top of no real player showing, so the
    // lives page opens with the mock player visible.
    return card_.page() == Page::lives && card_.chordPresses() >= 1 && card_.realPlayerShowing() == false;
}

bool OnboardingStageState::live() const
{
    // A track from another source than the first pick does not count, and with no pick there is no
    // live song.
    return card_.page() != Page::sources && playback_.track(card_.firstPick()).has_value();
}

QString OnboardingStageState::liveTitle() const
{
    // live() has just found the track, so the optional is safe to dereference here.
    return live() ? playback_.track(card_.firstPick())->title : QString();
}

QString OnboardingStageState::liveArtist() const
{
    return live() ? playback_.track(card_.firstPick())->artist : QString();
}

QString OnboardingStageState::liveArtwork() const
{
    if (!live() || !playback_.artwork()) {
        return {};
    }
    // The revision changes with each new picture, say from 7 to 8, and so does the URL; with a
    // fixed URL the QML image would keep the old cover.
    return QStringLiteral("image://%1/%2")
        .arg(QString::fromLatin1(OnboardingCoverProvider::providerName))
        .arg(playback_.artworkRevision());
}

QVariantMap OnboardingStageState::layout(double width, double height) const
{
    // A QML binding does not track what an invokable reads, so it must also read a notifying
    // property to follow more than the size.
    const auto l = OnboardingSurfacePolicy::place(width, height, attached(), hidden());
    auto rect = [](const QRectF& r) {
        return QVariantMap{{QStringLiteral("x"), r.x()}, {QStringLiteral("y"), r.y()},
                           {QStringLiteral("width"), r.width()}, {QStringLiteral("height"), r.height()}};
    };
    return {
        {QStringLiteral("floating"), rect(l.floating)},
        {QStringLiteral("attached"), rect(l.attached)},
        {QStringLiteral("arrow"), rect(l.arrow)},
        {QStringLiteral("floatingScale"), l.floatingScale},
        {QStringLiteral("attachedScale"), l.attachedScale},
        {QStringLiteral("floatingShown"), l.floatingShown},
        {QStringLiteral("floatingOutlineShown"), l.floatingOutlineShown},
        {QStringLiteral("arrowShown"), l.arrowShown},
        {QStringLiteral("attachedShown"), l.attachedShown},
        {QStringLiteral("attachedOutlineShown"), l.attachedOutlineShown},
        {QStringLiteral("floatingScaleEffect"), l.floatingScaleEffect},
        {QStringLiteral("attachedScaleEffect"), l.attachedScaleEffect},
        {QStringLiteral("playGlyph"), OnboardingSurfacePolicy::playGlyph(waiting(), live())},
    };
}

} // namespace larkspin
