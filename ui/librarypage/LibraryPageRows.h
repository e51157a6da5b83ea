#pragma once

#include "core/Track.h"
#include "ui/librarypage/KeyedListModel.h"
#include "ui/librarypage/LibraryListPolicy.h"

#include <QStringList>

// The rows of the library page's lists: one set of values for every row
// model of the page, so the QML delegates read the same names everywhere.
namespace larkspin::LibraryPageRows {

// The values' positions, in the order of roles().
enum Role {
    rKey, rKind, rText, rStyle, rSpinner, rClearButton, rCount, rPlaylistID, rTitle, rArtURL, rThumbScale,
    rTileSymbol, rTileOpacity, rActive, rCanRemove, rRemoveSymbol, rRemoveLabel, rCanQueue, rRowEnabled,
    rDragPayload, rButtonSymbol, rButtonHelp, rShowStop, rTrailing, rControlsEnabled, rControlsOpacity, rLabel,
    rFavouritesRow, rSaved, rHasControls, rFlashing, rThumbURL, rTrack, rCountOfRoles
};

// The names every row model carries, in order (the first is the key).
const QStringList& roles();
// A row of `kind` with nothing in it yet, enabled.
KeyedListModel::Row emptyRow(const QString& key, const QString& kind);
// A song's row: its title, cover and whether its queue action shows its checkmark.
KeyedListModel::Row trackRow(const QString& key, const Track& track, bool flashing);
// The QML names of the library list's row kinds and text styles.
QString kindName(LibraryListPolicy::RowKind kind);
QString styleName(LibraryListPolicy::TextStyle style);

} // namespace larkspin::LibraryPageRows
