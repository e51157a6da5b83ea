/*
 * Builds the row values that the library page's models hand to QML. emptyRow sizes a row by the
 * Role enum and sets the shared defaults, and trackRow starts from it and fills in a song's
 * display values. The name list in roles() and every write by index rely on the same positions.
 * kindName and styleName turn policy enum values into strings for QML.
 */
#include "ui/librarypage/LibraryPageRows.h"

#include "ui/librarypage/TrackRowPolicy.h"

namespace larkspin::LibraryPageRows {

const QStringList& roles()
{
    // Position is the only link to Role: rThumbScale is 10, and index 10 here is "thumbScale". The
    // 33 names match rCountOfRoles, so a new value needs its name and its enum entry at the same
    // place.
    static const QStringList names{
        QStringLiteral("key"),          QStringLiteral("kind"),         QStringLiteral("text"),
        QStringLiteral("style"),        QStringLiteral("spinner"),      QStringLiteral("clearButton"),
        QStringLiteral("count"),        QStringLiteral("playlistID"),   QStringLiteral("title"),
        QStringLiteral("artURL"),       QStringLiteral("thumbScale"),   QStringLiteral("tileSymbol"),
        QStringLiteral("tileOpacity"),  QStringLiteral("active"),       QStringLiteral("canRemove"),
        QStringLiteral("removeSymbol"), QStringLiteral("removeLabel"),  QStringLiteral("canQueue"),
        QStringLiteral("rowEnabled"),   QStringLiteral("dragPayload"),  QStringLiteral("buttonSymbol"),
        QStringLiteral("buttonHelp"),   QStringLiteral("showStop"),     QStringLiteral("trailing"),
        QStringLiteral("controlsEnabled"), QStringLiteral("controlsOpacity"), QStringLiteral("label"),
        QStringLiteral("favouritesRow"), QStringLiteral("saved"),       QStringLiteral("hasControls"),
        QStringLiteral("flashing"),     QStringLiteral("thumbURL"),     QStringLiteral("track"),
    };
    return names;
}



KeyedListModel::Row emptyRow(const QString& key, const QString& kind)
{
    // Sized for every role at once, so the writes by index below and in trackRow stay in range;
    // positions not written keep their default value.
    KeyedListModel::Row row(rCountOfRoles);
    row[rKey] = key;
    row[rKind] = kind;
    row[rRowEnabled] = true;
    row[rControlsEnabled] = true;
    row[rControlsOpacity] = 1.0;
    return row;
}

QString kindName(LibraryListPolicy::RowKind kind)
{
    // Indexed by the enum's value, so the order must follow RowKind: value 0 gives "upNext". The
    // "track" kind is not in this table, as trackRow passes its own literal.
    static const char* const names[] = {"upNext", "divider", "header", "text", "recent", "playlist", "artists",
                                        "authorize", "signIn", "spotifyBanner", "spotifyWaiting", "spotifyConnect",
                                        "spotifyLocked"};
    return QString::fromLatin1(names[int(kind)]);
}

QString styleName(LibraryListPolicy::TextStyle style)
{
    // Follows TextStyle's order in the same way: value 1 gives "muted".
    static const char* const names[] = {"heading", "muted", "keychain", "status"};
    return QString::fromLatin1(names[int(style)]);
}

KeyedListModel::Row trackRow(const QString& key, const Track& track, bool flashing)
{
    KeyedListModel::Row row = emptyRow(key, QStringLiteral("track"));
    const TrackRowPolicy::Display display = TrackRowPolicy::derivedDisplay(track, std::nullopt, {});
    // A song without a display title still gets a readable row.
    row[rTitle] = display.displayTitle.isEmpty() ? QStringLiteral("Untitled") : display.displayTitle;
    row[rArtURL] = display.artURL;
    row[rThumbScale] = TrackRowPolicy::thumbScale(display.artURL);
    row[rRemoveSymbol] = QStringLiteral("heart.slash");
    row[rRemoveLabel] = QStringLiteral("Remove from Favourites");
    row[rTrailing] = TrackRowPolicy::trailingReservation(false, false);
    row[rFlashing] = flashing;
    row[rThumbURL] = track.thumbnailURL;
    row[rTrack] = QVariant::fromValue(track);
    return row;
}

} // namespace larkspin::LibraryPageRows
