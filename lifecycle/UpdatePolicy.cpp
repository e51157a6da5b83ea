/*
 * Trims the build's feed and key settings, turns away a feed that is not a web address with a
 * host, and joins an update's two version texts into the label it is known by.
 */
#include "lifecycle/UpdatePolicy.h"

namespace larkspin::UpdatePolicy {

std::optional<QUrl> feedAddress(const QString& setting)
{
    const QString text = setting.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    // QUrl holds the scheme in lower case, so "HTTPS" passes as well.
    const bool web = url.scheme() == u"https" || url.scheme() == u"http";
    if (!url.isValid() || !web || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QString publicKey(const QString& setting)
{
    return setting.trimmed();
}

std::optional<QString> versionLabel(const QString& displayVersion, const QString& buildVersion)
{
    const QString display = displayVersion.trimmed();
    const QString build = buildVersion.trimmed();
    if (display.isEmpty()) {
        return build.isEmpty() ? std::nullopt : std::optional<QString>(build);
    }
    // Equal parts are not doubled: "2.1" and "2.1" give "2.1".
    if (build.isEmpty() || build == display) {
        return display;
    }
    return display + QStringLiteral(" (") + build + QLatin1Char(')');
}

} // namespace larkspin::UpdatePolicy
