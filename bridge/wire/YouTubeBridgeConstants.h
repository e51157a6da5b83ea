#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

#include <cstdint>

// Values every program of the browser bridge must agree on. The ones that
// follow from the build's identifier are computed once, on first read.
namespace larkspin::LarkspinRuntimeEnvironment {

// The base identifier every environment's identifier starts with.
QString baseIdentifier();
// This build's identifier (a build setting; the base identifier by default).
QString buildIdentifier();
// "dev", "staging" or empty for the given identifier.
QString environmentSuffixFor(QStringView identifier);
// The suffix of this build, computed once.
QString environmentSuffix();
// Empty, or "." followed by the environment suffix.
QString suffix();

} // namespace larkspin::LarkspinRuntimeEnvironment

namespace larkspin::YouTubeBridgeConstants {

quint16 loopbackPortFor(QStringView environmentSuffix);
// 51650, 51651 for "dev", 51652 for "staging".
quint16 loopbackPort();
// Names a port of their own for one app and the hosts it starts, so that a
// test never meets the Larkspin the user runs.
inline constexpr char kPortVariable[] = "LARKSPIN_BRIDGE_PORT";
// The port in `environment`'s kPortVariable (decimal, 1 to 65535; anything
// else is ignored), else loopbackPort(). The app listens and the host dials here.
quint16 loopbackPortIn(const QProcessEnvironment& environment);
// The bridge token of this build (a build setting, never derived at run time).
QString token();
// Exact comparison whose time does not depend on where the texts differ.
bool tokenMatches(QStringView candidate);
// Largest frame body any bridge connection reads.
inline constexpr qsizetype kMaximumFrameBytes = 1'000'000;

} // namespace larkspin::YouTubeBridgeConstants

namespace larkspin::YouTubeBridgeShared {

QString appGroupIdentifier();
QString commandNotificationName();
QString stateNotificationName();
inline constexpr std::int64_t staleCommandMaxAgeMs = 8000;
inline constexpr const char* activeUUIDKey = "youtube.active_uuid";
inline constexpr const char* latestStateDataKey = "youtube.latest_state_data";
inline constexpr const char* latestStateAtMsKey = "youtube.latest_state_at_ms";
inline constexpr const char* extensionVersionKey = "youtube.extension_version";
inline constexpr const char* pendingCommandDataKey = "youtube.pending_command_data";

} // namespace larkspin::YouTubeBridgeShared
