#pragma once

#include "core/PlaybackSource.h"
#include "ui/onboarding/OnboardingPlayPolicy.h"
#include "ui/onboarding/OnboardingSetupPolicy.h"

#include <QList>
#include <QString>

#include <optional>

// The first-run card's page machine, titles, controls height and resume
// entry, over plain inputs.
namespace larkspin::OnboardingFlowPolicy {

enum class Page { sources, play, lives };
QString pageName(Page page);

Page goForward(Page page);
Page goBack(Page page);
OnboardingSetupPolicy::StepPosition stepPosition(Page page);

QString title(Page page, bool livePlaying);
QString primaryTitle(Page page, OnboardingPlayPolicy::Capsule capsule);
// "Step 2 of 3, That’s it": what a page change announces.
QString announcement(Page page, const QString& displayedTitle);

// The tallest the controls region may grow before it reaches the buttons.
double controlsMaxHeight(Page page, double copyHeight, int offeredLinks);

// The resume entry after a change of page or picks: nothing to do (setup is
// complete), or the value to store (none removes the entry).
struct ResumeWrite {
    bool write = false;
    std::optional<QString> value;
    bool operator==(const ResumeWrite&) const = default;
};
ResumeWrite rememberWhereSetupIs(bool setupCompleted, Page page, std::optional<PlaybackSource> firstPick);

struct ResumeInputs {
    bool setupCompleted = false;
    // The stored entry; a value of another kind reads as none.
    std::optional<QString> stored;
    QList<PlaybackSource> picks;
    PlaybackSource startingSource = PlaybackSource::youtube;
    bool spotifyMissing = false;
    Page page = Page::sources;
};
struct ResumeOutcome {
    QList<PlaybackSource> picks;
    Page page = Page::sources;
    bool operator==(const ResumeOutcome&) const = default;
};
// Where the card opens: the picks filled when empty, and the jump to the
// play page for a remembered offered source.
ResumeOutcome openWhereSetupWas(const ResumeInputs& in);

} // namespace larkspin::OnboardingFlowPolicy
