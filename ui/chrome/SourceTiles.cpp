/*
 * Hands QML's opacity question on to SourceTilePolicy, so the numbers themselves stay in that one
 * place.
 */
#include "ui/chrome/SourceTiles.h"

#include "ui/chrome/SourceTilePolicy.h"

namespace larkspin {

SourceTiles& SourceTiles::shared()
{
    static SourceTiles tiles;
    return tiles;
}

double SourceTiles::glyphOpacity(bool hovered, bool dimmedByOtherHover) const
{
    return SourceTilePolicy::glyphOpacity(hovered, dimmedByOtherHover);
}

} // namespace larkspin
