/*
 * Derives a tile's name, tooltip and opacity from its source and hover state. Names come from the
 * source's profile, and toVariant() packs the option together with both texts for QML.
 */
#include "ui/chrome/SourceTilePolicy.h"

#include "sources/profile/SourceProfile.h"

namespace larkspin::SourceTilePolicy {

QString tileName(PlaybackSource source)
{
    return QString(profileOf(source).displayName);
}

QString tileTooltip(const SourceSwitcherOption& option)
{
    const QString name = tileName(option.source);
    return option.isAvailable ? name : name + QStringLiteral(", not connected (select to see how)");
}

double glyphOpacity(bool hovered, bool dimmedByOtherHover)
{
    // The tile's own hover wins over dimming: 1.0 even when both flags are set.
    if (hovered) {
        return 1.0;
    }
    return dimmedByOtherHover ? 0.55 : 0.9;
}

QVariantMap toVariant(const SourceSwitcherOption& option)
{
    return {
        {QStringLiteral("source"), option.id()},
        {QStringLiteral("icon"), option.icon},
        {QStringLiteral("isAvailable"), option.isAvailable},
        {QStringLiteral("name"), tileName(option.source)},
        {QStringLiteral("tooltip"), tileTooltip(option)},
    };
}

} // namespace larkspin::SourceTilePolicy
