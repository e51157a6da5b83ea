#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The update controller's pure rules: what the build's settings mean and
// how an update is named.
namespace larkspin::UpdatePolicy {

// Every 12 hours.
inline constexpr double checkIntervalSeconds = 43'200.0;

// The build's feed address, trimmed of white space and line breaks; none
// when blank, unparsable or not a web address with a host.
std::optional<QUrl> feedAddress(const QString& setting);
// The build's signing key, trimmed; empty counts as none.
QString publicKey(const QString& setting);

// The display version, with the build version in brackets when the two
// differ: "2.1 (210)". A blank part is left out; none when both are blank.
std::optional<QString> versionLabel(const QString& displayVersion, const QString& buildVersion);

} // namespace larkspin::UpdatePolicy
