/*
 * Supplies the wording and step lookup for setting up the browser extension, computed from the
 * arguments alone.
 */
#include "bridge/ChromeUIPolicy.h"

namespace larkspin::ChromeUIPolicy {

QString setupQuestion()
{
    return QStringLiteral("Where do you play YouTube?");
}

std::optional<ChromeSetupStep> setupStepFromRawValue(int raw)
{
    // An unknown number yields no step instead of being cast to an invalid enum value.
    switch (raw) {
    case int(ChromeSetupStep::addExtension):
        return ChromeSetupStep::addExtension;
    case int(ChromeSetupStep::openYouTube):
        return ChromeSetupStep::openYouTube;
    default:
        return std::nullopt;
    }
}

QString connectionHint(const QString& browserName, bool extensionSeen, bool tabConnected)
{
    // The strongest state is tested first: a connected tab decides the text whatever extensionSeen
    // says.
    if (tabConnected) {
        return QStringLiteral("Larkspin is controlling your YouTube tab in ") + browserName;
    }
    if (extensionSeen) {
        return QStringLiteral("Open YouTube in ") + browserName + QStringLiteral(" to connect");
    }
    return QStringLiteral("Add Larkspin Companion to ") + browserName;
}

} // namespace larkspin::ChromeUIPolicy
