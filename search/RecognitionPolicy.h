#pragma once

#include "core/PlaybackSource.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Where a recognised song may be played, in which order, and the search text
// made from its title and artist. Pure.
namespace larkspin::RecognitionPolicy {

enum class Target { youtube, appleMusic, spotify, subsonic, localFiles };

// YouTube is always offered, so it has no flag.
struct Availability {
    bool appleMusic = false;
    bool spotify = false;
    bool subsonic = false;
    bool localFiles = false;
};

const std::array<Target, 5>& allTargets();
// The case name ("appleMusic").
QString toString(Target target);
std::optional<Target> targetFromString(QStringView text);
PlaybackSource playbackSource(Target target);

QList<Target> targets(const Availability& availability);
QString searchQuery(const QString& title, const QString& artist);

} // namespace larkspin::RecognitionPolicy
