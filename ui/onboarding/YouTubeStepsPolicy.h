#pragma once

#include "ui/onboarding/OnboardingPlayPolicy.h"
#include "ui/setup/SetupTypes.h"

#include <QList>
#include <QString>

#include <optional>

// The three YouTube checklists of the first-run card: the Safari play steps,
// the Chromium extension stepper and the Safari extension stepper. Each is a
// list of rows derived from the facts the setup model publishes.
namespace larkspin::YouTubeStepsPolicy {

// One row of a checklist or stepper.
struct Row {
    int number = 0; // 0: the unnumbered move row
    QString title;
    bool complete = false;
    bool active = false;
    // Shown under the title: the detail of the active row, "Done" (or
    // "Connected") of a complete one, or nothing.
    QString secondLine;
    bool secondLineIsDone = false;
    // The buttons of the active row, in order: title and action name.
    QList<std::pair<QString, QString>> actions;
    QString accessibilityValue;
    bool operator==(const Row&) const = default;
};

// The play page's Safari checklist.
struct PlaySteps {
    bool showsMoveRow = false;
    QList<Row> rows; // the move row first when shown, then steps 1 to 3
};
PlaySteps playSteps(const OnboardingPlayPolicy::YouTubeFacts& facts);

// The Chromium extension stepper.
struct ChromeStepper {
    std::optional<int> currentStep; // 0 add the extension, 1 open YouTube
    int completedCount = 0;
    bool ready = false;
    QString header; // "1 of 2 done" or "YouTube is ready"
    bool connectorLit = false;
    QList<Row> rows;
};
ChromeStepper chromeStepper(const QString& browserName, bool extensionSeen, bool tabConnected,
                            const QString& addExtensionDetail, bool hasStorePage);
// What a change of facts announces: "Larkspin Companion connected" when
// the extension (or a tab) is first seen, "YouTube is ready" when no step is
// left. Nothing for the values present when the stepper first shows.
QStringList chromeAnnouncements(const ChromeStepper& before, const ChromeStepper& after, bool seenBefore,
                                bool seenAfter);

// The Safari extension stepper.
struct SafariStepper {
    std::optional<int> currentStep; // 0 install, 1 enable, 2 connect
    int completedCount = 0;
    bool allDone = false;
    bool guideShown = false;
    QString header; // "2 of 3 done" or "YouTube is ready"
    QList<bool> connectorsLit; // after steps 1 and 2
    QList<Row> rows;
};
SafariStepper safariStepper(const YouTubeOnboardingState& state);

inline constexpr const char* addExtensionDetail = "From the Chrome Web Store. It works only with this app.";

} // namespace larkspin::YouTubeStepsPolicy
