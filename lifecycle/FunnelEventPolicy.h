#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace larkspin {

// The two usage milestones, in their canonical order.
enum class FunnelEvent {
    setupCompleted, // "setup_completed"
    firstPlay,      // "first_play"
};

namespace FunnelEventPolicy {

QString rawValue(FunnelEvent event);
// None for a text that names no milestone.
std::optional<FunnelEvent> fromRawValue(const QString& text);

// One milestone as it is sent.
struct Payload {
    FunnelEvent event = FunnelEvent::setupCompleted;
    QString version; // cleaned
    int osMajor = 0;
    QString day; // coarseDay
};

// The known milestones of the list in canonical order, each once, then the
// list's other texts in their first order, each once: texts written by other
// versions are kept but never doubled.
QStringList stored(const QStringList& list);

// Three dot-separated parts of one to three ASCII digits each, trimmed;
// anything else is none.
std::optional<QString> cleanVersion(const std::optional<QString>& version);

// The date's day in UTC, "2026-12-15".
QString coarseDay(const QDateTime& date);

// {"d":…,"e":…,"os":…,"v":…}: compact, keys sorted.
QByteArray body(const Payload& payload);

// The program's first launch on this machine leaves the list empty; an
// installation that ran before milestones were recorded marks what it has
// surely reached as recorded, so it is never sent.
QStringList seed(bool firstLaunch, bool setupCompleted);

// Whether a state counts as the first play: playing, with a title.
bool isFirstPlay(const QString& state, const QString& track);

// Where sending is gated by the build and the run, apart from the user's switch.
struct Gates {
    bool usageCountsEnabled = false;
    bool uiTestMode = false;
    bool developmentBuild = false;
    bool developerFlagSet = false; // LARKSPIN_FUNNEL_DEV is exactly "1"
};
bool allowsSending(const Gates& gates);

// The value of LARKSPIN_FUNNEL_DEV, none when it is not set.
bool developerFlagSet(const std::optional<QString>& value);

// The system versions a milestone may name: 26 to 99.
bool isSupportedSystemMajor(std::optional<int> major);

} // namespace FunnelEventPolicy

} // namespace larkspin
