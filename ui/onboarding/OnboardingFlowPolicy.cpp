/*
 * Decides the first-run card's page order, wording, control height and resume behaviour from plain
 * inputs, holding no state. A page moves one step at a time and stops at either end. While setup
 * is unfinished, a page or pick change yields a resume entry to store. The next opening reads that
 * entry back to fill empty picks and skip the first page, so both directions must accept the same
 * source names.
 */
#include "ui/onboarding/OnboardingFlowPolicy.h"

#include <algorithm>

namespace larkspin::OnboardingFlowPolicy {

QString pageName(Page page)
{
    switch (page) {
    case Page::sources: return QStringLiteral("sources");
    case Page::play: return QStringLiteral("play");
    case Page::lives: return QStringLiteral("lives");
    }
    return QStringLiteral("sources");
}

// Saturates: going forward from lives stays on lives, as goBack() from sources stays on sources.
Page goForward(Page page)
{
    return page == Page::sources ? Page::play : Page::lives;
}

Page goBack(Page page)
{
    return page == Page::lives ? Page::play : Page::sources;
}

OnboardingSetupPolicy::StepPosition stepPosition(Page page)
{
    // Relies on the enum's order from zero, so play (1) is step 2 of 3. A new page needs the total
    // changed too.
    return {int(page) + 1, 3};
}

QString title(Page page, bool livePlaying)
{
    switch (page) {
    case Page::sources: return QStringLiteral("What do you listen with?");
    case Page::play: return livePlaying ? QString::fromUtf8("That\u2019s it") : QStringLiteral("Play a song");
    case Page::lives: return QStringLiteral("It lives in your tray");
    }
    return {};
}

QString primaryTitle(Page page, OnboardingPlayPolicy::Capsule capsule)
{
    switch (page) {
    case Page::sources: return QStringLiteral("Continue");
    case Page::play: return OnboardingPlayPolicy::capsuleTitle(capsule);
    case Page::lives: return QStringLiteral("Done");
    }
    return {};
}

QString announcement(Page page, const QString& displayedTitle)
{
    const auto at = stepPosition(page);
    return QStringLiteral("Step %1 of %2, %3").arg(at.step).arg(at.total).arg(displayedTitle);
}

double controlsMaxHeight(Page page, double copyHeight, int offeredLinks)
{
    const double base = page == Page::sources ? 436 : 456;
    const int links = std::clamp(offeredLinks, 0, 2);
    // With copy 80 high on the sources page and no links: 436 - 80 - 78 - 12 = 266. Two links take
    // 68 more and leave 198. However tall the copy grows, 90 remains.
    return std::max(90.0, base - copyHeight - (78.0 + 34.0 * links) - 12.0);
}

ResumeWrite rememberWhereSetupIs(bool setupCompleted, Page page, std::optional<PlaybackSource> firstPick)
{
    if (setupCompleted) {
        return {};
    }
    // On the sources page, or without an offered pick, the result still writes, but with no value,
    // which removes an older entry.
    if (page != Page::sources && firstPick && OnboardingPlayPolicy::isOffered(toString(*firstPick))) {
        return {true, toString(*firstPick)};
    }
    return {true, std::nullopt};
}

ResumeOutcome openWhereSetupWas(const ResumeInputs& in)
{
    const std::optional<QString> resume = in.setupCompleted ? std::nullopt : in.stored;
    const bool resumeOffered = resume && OnboardingPlayPolicy::isOffered(*resume);
    ResumeOutcome out{in.picks, in.page};
    if (out.picks.isEmpty()) {
        const QString spotify = toString(PlaybackSource::spotify);
        const QString start = toString(in.startingSource);
        QString raw = QStringLiteral("youtube");
        // Order of preference: remembered source, starting source, YouTube. Spotify is passed over
        // at both steps while its app is missing.
        if (resumeOffered && !(*resume == spotify && in.spotifyMissing)) {
            raw = *resume;
        } else if (OnboardingPlayPolicy::isOffered(start) && !(start == spotify && in.spotifyMissing)) {
            raw = start;
        }
        out.picks = {playbackSourceFromString(raw).value_or(PlaybackSource::youtube)};
    }
    // Tests the stored entry, not the pick made above. A remembered Spotify whose app is gone
    // still opens the play page, with the fallback source picked.
    if (out.page == Page::sources && resumeOffered) {
        out.page = Page::play;
    }
    return out;
}

} // namespace larkspin::OnboardingFlowPolicy
