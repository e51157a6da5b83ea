#pragma once

#include <QString>
#include <QVariant>

// The extension's version text, as the app would be told it: the short
// version and the build, "1.4 (212)".
namespace larkspin::SafariExtensionVersionPolicy {

// Each value trimmed, one that is not text counting as empty: both present
// give "short (build)", one alone gives itself, neither the empty text.
QString versionText(const QVariant& shortVersion, const QVariant& build);

} // namespace larkspin::SafariExtensionVersionPolicy
