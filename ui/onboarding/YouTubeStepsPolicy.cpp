/*
 * Turns facts about the YouTube setup into checklist rows, headers and announcements, without
 * keeping state between calls. playSteps() makes the play page's short list, while chromeStepper()
 * and safariStepper() make the steppers with buttons. In those two, currentStep is the first
 * unfinished step and is empty once all is done, which chromeAnnouncements() uses to notice
 * completion. The action names in the rows must match those OnboardingYouTubeSteps::stepAction()
 * handles.
 */
#include "ui/onboarding/YouTubeStepsPolicy.h"

namespace larkspin::YouTubeStepsPolicy {

namespace {

// Some texts hold arrows and curly quotes, so they are decoded as UTF-8, not Latin-1.
QString text(const char* s)
{
    return QString::fromUtf8(s);
}

const QString done = QStringLiteral("Done");

const char* const safariTitles[3] = {"Move Larkspin to Applications", "Enable the Safari extension",
                                     "Connect to YouTube"};

} // namespace

PlaySteps playSteps(const OnboardingPlayPolicy::YouTubeFacts& facts)
{
    PlaySteps out;
    out.showsMoveRow = !facts.inApplications;
    if (out.showsMoveRow) {
        Row move;
        move.title = text("Move Larkspin to Applications");
        move.active = true;
        move.secondLine = text("Safari only loads extensions from Applications.");
        out.rows.append(move);
    }
    // A connected tab or a playing song proves the first two steps done, even if the extension is
    // not reported as enabled.
    const bool later2 = facts.tabConnected || facts.playing;
    // Outside Applications this holds every step back from being complete or current, which leaves
    // the move row as the only active one.
    const bool in = facts.inApplications;
    // At most one step is current. With the extension enabled and no tab, the first is complete
    // and the second current; once a tab connects, the third is current; when a song plays, all
    // three are complete and none is current.
    const struct {
        const char* title;
        const char* detail;
        bool complete;
        bool current;
    } steps[] = {
        {"Turn on the extension", "In Safari Settings, Extensions, tick Larkspin YouTube Control.",
         in && (facts.extensionEnabled || later2), in && !facts.extensionEnabled && !later2},
        {"Allow it on YouTube", "Open YouTube, click the Larkspin icon, then Always Allow on This Website.",
         in && later2, in && facts.extensionEnabled && !later2},
        {"Play something", "Pick any song on YouTube. It shows up here.", in && facts.playing,
         in && facts.tabConnected && !facts.playing},
    };
    // Numbering starts here, so the steps are 1 to 3 whether or not the move row stands above
    // them.
    int number = 1;
    for (const auto& s : steps) {
        Row r;
        r.number = number++;
        r.title = text(s.title);
        r.complete = s.complete;
        r.active = s.current;
        if (s.current) {
            r.secondLine = text(s.detail);
        } else if (s.complete && !facts.playing) {
            r.secondLine = done;
            r.secondLineIsDone = true;
        }
        // While something plays the visible "Done" is gone; the value says it.
        if (s.complete && facts.playing) {
            r.accessibilityValue = done;
        }
        out.rows.append(r);
    }
    return out;
}

ChromeStepper chromeStepper(const QString& browserName, bool extensionSeen, bool tabConnected,
                            const QString& addExtensionDetail, bool hasStorePage)
{
    ChromeStepper out;
    // With a tab connected currentStep stays empty, which marks the stepper as finished.
    if (!tabConnected) {
        out.currentStep = extensionSeen ? 1 : 0;
    }
    // A connected tab implies the extension, so a tab without a sighting still counts both steps.
    // Extension alone gives "1 of 2 done" with step 1 current; neither gives "0 of 2 done" with
    // step 0.
    const bool addDone = extensionSeen || tabConnected;
    out.completedCount = int(addDone) + int(tabConnected);
    out.ready = tabConnected;
    out.header = tabConnected ? text("YouTube is ready") : QStringLiteral("%1 of 2 done").arg(out.completedCount);
    out.connectorLit = addDone;

    Row add;
    add.number = 1;
    add.title = text("Add Larkspin Companion to ") + browserName;
    add.complete = addDone;
    // An empty optional does not equal 0, so a finished stepper makes neither row active.
    add.active = out.currentStep == 0;
    add.secondLine = addDone ? text("Connected") : addExtensionDetail;
    add.secondLineIsDone = addDone;
    // Without a store page there is nothing for "Get it" to open, so the row shows only its detail
    // text.
    if (add.active && hasStorePage) {
        add.actions = {{text("Get it"), text("getExtension")}};
    }
    Row open;
    open.number = 2;
    open.title = text("Open YouTube in ") + browserName;
    open.complete = tabConnected;
    open.active = out.currentStep == 1;
    open.secondLine = tabConnected ? done : text("Larkspin shows the song and its controls work at once.");
    open.secondLineIsDone = tabConnected;
    if (open.active) {
        open.actions = {{text("Open YouTube"), text("openYouTube")}};
    }
    out.rows = {add, open};
    return out;
}

QStringList chromeAnnouncements(const ChromeStepper& before, const ChromeStepper& after, bool seenBefore,
                                bool seenAfter)
{
    QStringList out;
    if (!seenBefore && seenAfter) {
        out.append(text("Larkspin Companion connected"));
    }
    // This tests whether there is a current step, not its value, so step 0 counts too. If
    // extension and tab turn up together, both texts are returned, the connection first; losing a
    // connection announces nothing.
    if (before.currentStep && !after.currentStep) {
        out.append(text("YouTube is ready"));
    }
    return out;
}

SafariStepper safariStepper(const YouTubeOnboardingState& s)
{
    SafariStepper out;
    // Each flag is taken as reported, without inferring earlier steps from later ones. An enabled
    // extension with the app outside Applications gives "1 of 3 done": the first row is active and
    // the second already says "Done".
    const bool complete[3] = {s.isAppInstalled, s.extensionEnabled, s.youtubeConnected};
    if (!s.isAppInstalled) {
        out.currentStep = 0;
    } else if (!s.extensionEnabled) {
        out.currentStep = 1;
    } else if (!s.youtubeConnected) {
        out.currentStep = 2;
    }
    out.completedCount = int(complete[0]) + int(complete[1]) + int(complete[2]);
    out.allDone = out.completedCount == 3;
    // The guide shows only once the app is in place, since its demo begins with turning on the
    // extension, and goes away when both remaining steps are done.
    out.guideShown = s.isAppInstalled && !(s.extensionEnabled && s.youtubeConnected);
    out.header = out.allDone ? text("YouTube is ready") : QStringLiteral("%1 of 3 done").arg(out.completedCount);
    // Three rows have two gaps; each connector lights when the row above it is complete.
    out.connectorsLit = {complete[0], complete[1]};

    for (int i = 0; i < 3; ++i) {
        Row r;
        r.number = i + 1;
        r.title = text(safariTitles[i]);
        r.complete = complete[i];
        r.active = out.currentStep == i;
        // A row that is neither active nor complete gets no second line and no buttons, so only
        // the current step asks for anything.
        if (!r.active) {
            if (r.complete) {
                r.secondLine = done;
                r.secondLineIsDone = true;
            }
            out.rows.append(r);
            continue;
        }
        if (i == 0) {
            r.secondLine = text("Safari only loads the extension from an app in your Applications folder. "
                                "Drag Larkspin there, then reopen it.");
            r.actions = {{text("Open Applications"), text("openApplications")},
                         {text("Reveal Larkspin"), text("revealLarkspin")}};
        } else if (i == 1) {
            r.secondLine = text("Open Safari Settings \u2192 Extensions and tick \u201cLarkspin YouTube Control\u201d.");
            // From here on the row is the third. An open tab decides whether Recheck is offered,
            // and the hint about website access matters only with such a tab; without one the only
            // button opens YouTube.
            r.actions = {{text("Open Safari Settings"), text("openSafariExtensions")}};
        } else if (s.hasYouTubeTabOpen && s.websiteAccessLikelyNeeded) {
            r.secondLine = text("In Safari, click the Larkspin icon in the toolbar and choose \u201cAlways Allow on "
                                "This Website\u201d. Then Recheck.");
            r.actions = {{text("Open Safari Settings"), text("openSafariExtensions")},
                         {text("Recheck"), text("recheck")}};
        } else if (s.hasYouTubeTabOpen) {
            r.secondLine = text("Almost there. Open or focus your YouTube tab in Safari, then Recheck.");
            r.actions = {{text("Open YouTube"), text("openYouTube")}, {text("Recheck"), text("recheck")}};
        } else {
            r.secondLine = text("Open youtube.com or music.youtube.com in Safari.");
            r.actions = {{text("Open YouTube"), text("openYouTube")}};
        }
        out.rows.append(r);
    }
    return out;
}

} // namespace larkspin::YouTubeStepsPolicy
