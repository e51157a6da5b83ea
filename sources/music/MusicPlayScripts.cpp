/*
 * Builds the AppleScript texts that make the Music app play a track, a playlist, the library or a
 * temporary queue, and that test whether a track exists. Nothing is run here: each builder fills
 * the marks of a constant template and returns the text, or none when too little is given to name
 * a target. Values are escaped or quoted before they go in, since they land inside string
 * literals. The track scripts are ladders of tries, from the exact ID to ever looser title
 * matches, and the first rung that plays returns from the script. The two queue scripts share the
 * blocks that find the scratch playlist and report it.
 */
#include "sources/music/MusicPlayScripts.h"

#include "platform/AppleScriptText.h"
#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "sources/music/MusicKitMatchPolicy.h"
#include "sources/music/MusicQueuePolicy.h"

#include <QRegularExpression>

namespace larkspin::MusicPlayScripts {

using AppleScriptText::escaped;
using AppleScriptText::render;

namespace {

// Script texts, one entry a line. A mark ⟨name⟩ is where a value goes.

constexpr QStringView kPlayTrack[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    -- 1) Try persistent ID first.",
    u"    if \"⟨pid⟩\" is not \"\" then",
    u"      try",
    u"        set t to (some track whose persistent ID is \"⟨pid⟩\")",
    u"        play t",
    u"        return",
    u"      end try",
    u"      if \"⟨dbid⟩\" is not \"\" then",
    u"        try",
    u"          set tNumeric to (some track whose database ID is (\"⟨dbid⟩\" as integer))",
    u"          play tNumeric",
    u"          return",
    u"        end try",
    u"      end if",
    u"    end if",
    u"",
    u"    -- 2) Fallback to title+artist inside library.",
    u"    if \"⟨title⟩\" is not \"\" then",
    u"      try",
    u"        if \"⟨artist⟩\" is not \"\" then",
    u"          set t2 to (some track of library playlist 1 whose name is \"⟨title⟩\" and artist is \"⟨artist⟩\")",
    u"          play t2",
    u"          return",
    u"        end if",
    u"      end try",
    u"      try",
    u"        set t3 to (some track of library playlist 1 whose name is \"⟨title⟩\")",
    u"        play t3",
    u"        return",
    u"      end try",
    u"    end if",
    u"",
    u"    -- 3) Relaxed fallback for cleaned titles / partial artist matches.",
    u"    if \"⟨cleanTitle⟩\" is not \"\" then",
    u"      try",
    u"        if \"⟨primaryArtist⟩\" is not \"\" then",
    u"          set t4 to (some track of library playlist 1 whose name contains \"⟨cleanTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"          play t4",
    u"          return",
    u"        end if",
    u"      end try",
    u"      try",
    u"        set t5 to (some track of library playlist 1 whose name contains \"⟨cleanTitle⟩\")",
    u"        play t5",
    u"        return",
    u"      end try",
    u"    end if",
    u"",
    u"    if \"⟨compactTitle⟩\" is not \"\" then",
    u"      try",
    u"        if \"⟨primaryArtist⟩\" is not \"\" then",
    u"          set t6 to (some track of library playlist 1 whose name contains \"⟨compactTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"          play t6",
    u"          return",
    u"        end if",
    u"      end try",
    u"      try",
    u"        set t7 to (some track of library playlist 1 whose name contains \"⟨compactTitle⟩\")",
    u"        play t7",
    u"        return",
    u"      end try",
    u"    end if",
    u"  end tell",
    u"end if",
};

// Looks among the user playlists first and then among all playlists, so p stays missing value only
// when both lookups fail, and the script then does nothing. When the playlist itself refuses to
// play, its first track is tried, provided it has one.
constexpr QStringView kPlayPlaylist[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set p to missing value",
    u"    try",
    u"      set p to (first user playlist whose persistent ID is \"⟨playlistID⟩\")",
    u"    on error",
    u"      try",
    u"        set p to (first playlist whose persistent ID is \"⟨playlistID⟩\")",
    u"      end try",
    u"    end try",
    u"    if p is not missing value then",
    u"      try",
    u"        play p",
    u"      on error",
    u"        try",
    u"          if (count of tracks of p) > 0 then",
    u"            play (item 1 of (tracks of p))",
    u"          end if",
    u"        end try",
    u"      end try",
    u"    end if",
    u"  end tell",
    u"end if",
};

// The ladder confined to the library playlist p. Selecting p as the current playlist has a try of
// its own, so a refusal does not stop the rungs below. An empty value skips its rung, and a rung
// that finds nothing raises an error its try swallows, which leads on to the next. The order is
// ID, exact title, cleaned title, compact title and last the position, because a position may
// point at another track once the library has changed.
constexpr QStringView kPlayLibraryTrack[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set p to library playlist 1",
    u"    try",
    u"        set current playlist to p",
    u"    end try",
    u"    ",
    u"    -- Try Persistent ID",
    u"    if \"⟨pid⟩\" is not \"\" then",
    u"        try",
    u"            set t to (some track of p whose persistent ID is \"⟨pid⟩\")",
    u"            play t",
    u"            return",
    u"        end try",
    u"    end if",
    u"    ",
    u"    -- Fallback to Title/Artist",
    u"    if \"⟨title⟩\" is not \"\" then",
    u"        try",
    u"            if \"⟨artist⟩\" is not \"\" then",
    u"                set t2 to (some track of p whose name is \"⟨title⟩\" and artist is \"⟨artist⟩\")",
    u"                play t2",
    u"                return",
    u"            end if",
    u"        end try",
    u"        try",
    u"            set t3 to (some track of p whose name is \"⟨title⟩\")",
    u"            play t3",
    u"            return",
    u"        end try",
    u"    end if",
    u"    if \"⟨cleanTitle⟩\" is not \"\" then",
    u"        try",
    u"            if \"⟨primaryArtist⟩\" is not \"\" then",
    u"                set t4 to (some track of p whose name contains \"⟨cleanTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"                play t4",
    u"                return",
    u"            end if",
    u"        end try",
    u"        try",
    u"            set t5 to (some track of p whose name contains \"⟨cleanTitle⟩\")",
    u"            play t5",
    u"            return",
    u"        end try",
    u"    end if",
    u"    if \"⟨compactTitle⟩\" is not \"\" then",
    u"        try",
    u"            if \"⟨primaryArtist⟩\" is not \"\" then",
    u"                set t6 to (some track of p whose name contains \"⟨compactTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"                play t6",
    u"                return",
    u"            end if",
    u"        end try",
    u"        try",
    u"            set t7 to (some track of p whose name contains \"⟨compactTitle⟩\")",
    u"            play t7",
    u"            return",
    u"        end try",
    u"    end if",
    u"    ⟨indexBlock⟩",
    u"  end tell",
    u"end if",
};

// Relies on p being set by the script around it. The count is compared first, so a position past
// the end is passed over, and the return leaves the whole script, not just this block.
constexpr QStringView kLibraryIndexBlock[] = {
    u"try",
    u"    if ⟨n⟩ <= (count of tracks of p) then",
    u"        set tIndex to item ⟨n⟩ of (tracks of p)",
    u"        play tIndex",
    u"        return",
    u"    end if",
    u"end try",
};

// Three stages: the track by ID, in the playlist and then anywhere; titles and the position inside
// the playlist; then the whole app. The last stage is also where a playlist that cannot be found
// leads, since the first two need p. Its title rungs go from the exact title straight to the
// compact one. Within a title step the artist is required first and dropped only when that finds
// nothing, so a same-named song by someone else is the later choice.
constexpr QStringView kPlayPlaylistTrack[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set p to missing value",
    u"    try",
    u"        set p to (first user playlist whose persistent ID is \"⟨playlistID⟩\")",
    u"    on error",
    u"        try",
    u"            set p to (first playlist whose persistent ID is \"⟨playlistID⟩\")",
    u"        end try",
    u"    end try",
    u"    ",
    u"    if p is not missing value then",
    u"        -- Try Persistent ID inside the playlist first.",
    u"        if \"⟨pid⟩\" is not \"\" then",
    u"            try",
    u"                set t to (first track of p whose persistent ID is \"⟨pid⟩\")",
    u"                play t",
    u"                return",
    u"            end try",
    u"            try",
    u"                set tAny to (some track whose persistent ID is \"⟨pid⟩\")",
    u"                play tAny",
    u"                return",
    u"            end try",
    u"        end if",
    u"        ",
    u"        -- Fallback to Title/Artist inside the playlist.",
    u"        if \"⟨title⟩\" is not \"\" then",
    u"            try",
    u"                if \"⟨artist⟩\" is not \"\" then",
    u"                    set t to (some track of p whose name is \"⟨title⟩\" and artist is \"⟨artist⟩\")",
    u"                    play t",
    u"                    return",
    u"                end if",
    u"            end try",
    u"            try",
    u"                set t to (some track of p whose name is \"⟨title⟩\")",
    u"                play t",
    u"                return",
    u"            end try",
    u"        end if",
    u"        if \"⟨cleanTitle⟩\" is not \"\" then",
    u"            try",
    u"                if \"⟨primaryArtist⟩\" is not \"\" then",
    u"                    set tRelaxed to (some track of p whose name contains \"⟨cleanTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"                    play tRelaxed",
    u"                    return",
    u"                end if",
    u"            end try",
    u"            try",
    u"                set tRelaxed2 to (some track of p whose name contains \"⟨cleanTitle⟩\")",
    u"                play tRelaxed2",
    u"                return",
    u"            end try",
    u"        end if",
    u"        if \"⟨compactTitle⟩\" is not \"\" then",
    u"            try",
    u"                if \"⟨primaryArtist⟩\" is not \"\" then",
    u"                    set tRelaxed3 to (some track of p whose name contains \"⟨compactTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"                    play tRelaxed3",
    u"                    return",
    u"                end if",
    u"            end try",
    u"            try",
    u"                set tRelaxed4 to (some track of p whose name contains \"⟨compactTitle⟩\")",
    u"                play tRelaxed4",
    u"                return",
    u"            end try",
    u"        end if",
    u"        ⟨indexBlock⟩",
    u"    end if",
    u"    ",
    u"    -- Global fallbacks.",
    u"    if \"⟨pid⟩\" is not \"\" then",
    u"        try",
    u"            set tGlobal to (some track whose persistent ID is \"⟨pid⟩\")",
    u"            play tGlobal",
    u"            return",
    u"        end try",
    u"    end if",
    u"    if \"⟨title⟩\" is not \"\" then",
    u"        try",
    u"            if \"⟨artist⟩\" is not \"\" then",
    u"                set tGlobal2 to (some track whose name is \"⟨title⟩\" and artist is \"⟨artist⟩\")",
    u"                play tGlobal2",
    u"                return",
    u"            end if",
    u"        end try",
    u"        try",
    u"            set tGlobal3 to (some track whose name is \"⟨title⟩\")",
    u"            play tGlobal3",
    u"            return",
    u"        end try",
    u"    end if",
    u"    if \"⟨compactTitle⟩\" is not \"\" then",
    u"        try",
    u"            if \"⟨primaryArtist⟩\" is not \"\" then",
    u"                set tGlobal4 to (some track whose name contains \"⟨compactTitle⟩\" and artist contains \"⟨primaryArtist⟩\")",
    u"                play tGlobal4",
    u"                return",
    u"            end if",
    u"        end try",
    u"        try",
    u"            set tGlobal5 to (some track whose name contains \"⟨compactTitle⟩\")",
    u"            play tGlobal5",
    u"            return",
    u"        end try",
    u"    end if",
    u"  end tell",
    u"end if",
};

// Goes inside the branch where p is known and ahead of the global rungs, so a position in the
// chosen playlist is preferred to a title match elsewhere. It must return after playing, or those
// rungs would start a second track.
constexpr QStringView kPlaylistIndexBlock[] = {
    u"    try",
    u"        if ⟨n⟩ <= (count of tracks of p) then",
    u"            set tIndex to item ⟨n⟩ of (tracks of p)",
    u"            play tIndex",
    u"            return",
    u"        end if",
    u"    end try",
};

// The reply is "1" only for a confirmed track; an error and an app that is not running both give
// "0", so "0" does not prove the track is gone. The empty test on the database ID has to precede
// the conversion, because turning an empty string into an integer is an error.
constexpr QStringView kTrackExists[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      if (exists (some track whose persistent ID is \"⟨pid⟩\")) then",
    u"        return \"1\"",
    u"      else if \"⟨dbid⟩\" is not \"\" and (exists (some track whose database ID is (\"⟨dbid⟩\" as integer))) then",
    u"        return \"1\"",
    u"      else",
    u"        return \"0\"",
    u"      end if",
    u"    on error",
    u"      return \"0\"",
    u"    end try",
    u"  end tell",
    u"else",
    u"  return \"0\"",
    u"end if",
};

// Finds the scratch playlist among the ones this app made (⟨knownIDs⟩):
// the first still there under the queue name is q; the others of them are
// surplus and deleted, and those that would not go are kept in `kept`. A
// same-named playlist the app did not make is never touched, and one of its
// own that the user renamed is theirs now.
constexpr QStringView kFindScratchBlock[] = {
    u"    set q to missing value",
    u"    set kept to {}",
    u"    repeat with knownID in ⟨knownIDs⟩",
    u"      try",
    u"        set candidate to (first user playlist whose persistent ID is (knownID as string) and smart is false)",
    u"        if name of candidate is queueName then",
    u"          if q is missing value then",
    u"            set q to candidate",
    u"          else",
    u"            try",
    u"              delete candidate",
    u"            on error",
    u"              set end of kept to (knownID as string)",
    u"            end try",
    u"          end if",
    u"        end if",
    u"      end try",
    u"    end repeat",
};

// The reply of both scratch scripts: "scratch", then the scratch playlist's
// persistent ID (when there is one) and the surplus ones still there, a line
// each.
constexpr QStringView kScratchReplyBlock[] = {
    u"    set out to \"scratch\"",
    u"    if q is not missing value then",
    u"      try",
    u"        set out to out & linefeed & (persistent ID of q as string)",
    u"      end try",
    u"    end if",
    u"    repeat with k in kept",
    u"      set out to out & linefeed & (k as string)",
    u"    end repeat",
    u"    return out",
};

// Refills the scratch playlist, then plays from the wanted track. IDs the app cannot find are
// skipped, which shifts positions, so the target's ID is looked up before the start item is used:
// if B of A, B, C, D is missing, item 3 is D, while the ID still finds C. Playing is repeated up
// to four times, 0.18 s apart, until the current track's ID is the target's; without a target ID
// one play is enough. The playlist is reported even when it ended up empty.
constexpr QStringView kPlayQueue[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set queueName to \"⟨queueName⟩\"",
    u"⟨findScratch⟩",
    u"    -- Reuse the scratch list and empty it; make one only when none of",
    u"    -- ours is left.",
    u"    if q is missing value then",
    u"      set q to make new user playlist with properties {name: queueName}",
    u"    else",
    u"      try",
    u"        delete (every track of q)",
    u"      end try",
    u"    end if",
    u"    repeat with pid in ⟨pidList⟩",
    u"      try",
    u"        set t to (some track whose persistent ID is pid)",
    u"        duplicate t to q",
    u"      end try",
    u"    end repeat",
    u"    if (count of tracks of q) > 0 then",
    u"      set targetTrack to missing value",
    u"      if \"⟨targetPid⟩\" is not \"\" then",
    u"        try",
    u"          set targetTrack to (first track of q whose persistent ID is \"⟨targetPid⟩\")",
    u"        end try",
    u"      end if",
    u"      if targetTrack is missing value then",
    u"        try",
    u"          set targetTrack to item ⟨startItem⟩ of (tracks of q)",
    u"        end try",
    u"      end if",
    u"      try",
    u"        set current playlist to q",
    u"      end try",
    u"      if targetTrack is not missing value then",
    u"        try",
    u"          repeat with attemptIndex from 1 to 4",
    u"            play targetTrack",
    u"            delay 0.18",
    u"            if \"⟨targetPid⟩\" is \"\" then exit repeat",
    u"            try",
    u"              set currentPID to persistent ID of current track as string",
    u"              if currentPID is \"⟨targetPid⟩\" then exit repeat",
    u"            end try",
    u"          end repeat",
    u"        on error",
    u"          try",
    u"            play q",
    u"          end try",
    u"        end try",
    u"      else",
    u"        try",
    u"          play q",
    u"        end try",
    u"      end if",
    u"    end if",
    u"⟨scratchReply⟩",
    u"  end tell",
    u"end if",
    u"return \"\"",
};

// Has no launch line, so tidying up does not start the app; when it is not running the reply is
// empty instead of beginning with "scratch". The first playlist found is kept and only the further
// ones are deleted.
constexpr QStringView kRemoveDuplicateQueues[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set queueName to \"⟨queueName⟩\"",
    u"⟨findScratch⟩",
    u"⟨scratchReply⟩",
    u"  end tell",
    u"end if",
    u"return \"\"",
};

// 2^31: the Music app reads a database ID as a 32-bit integer.
constexpr qint64 kDatabaseIDLimit = Q_INT64_C(2147483648);

// What the track ladder inserts, each value already escaped.
struct TrackNames {
    // In the form Normalizer gives for the Music app. Empty makes the scripts skip their ID rungs.
    QString pid;
    // Compared with "is", as the artist below, so the whole name has to match.
    QString title;
    QString artist;
    // Compared with "contains"; left empty when too short to search with.
    QString cleanTitle;
    // The cleaned title without its bracketed parts, also compared with "contains" and subject to
    // the same shortest length.
    QString compactTitle;
    // The first credited name, used with "contains" beside the two looser titles.
    QString primaryArtist;
};

// Prepares the values that the three track-playing scripts share. Cleaning, cutting and measuring
// work on the raw text and escaping comes last; the other way round, added escape characters would
// count towards the length or be cut in half.
TrackNames trackNames(const QString& persistentID, const std::optional<QString>& title,
                      const std::optional<QString>& artist)
{
    const QString rawTitle = title.value_or(QString());
    const QString rawArtist = artist.value_or(QString());
    return {
        escaped(Normalizer::appleScriptMusicPersistentID(persistentID)),
        escaped(rawTitle),
        escaped(rawArtist),
        escaped(heldLookupTitle(TitleCleaner::clean(rawTitle).trimmed())),
        escaped(heldLookupTitle(compactMusicLookupTitle(rawTitle))),
        escaped(primaryArtist(rawArtist)),
    };
}

// The position try of a list operation: the 1-based item when a zero-based
// index is given, else nothing.
QString indexBlock(std::span<const QStringView> block, std::optional<qsizetype> trackIndex)
{
    // An empty result removes the position step, because its mark is then replaced by nothing.
    // Index 0 is valid and becomes item 1.
    if (!trackIndex || *trackIndex < 0) {
        return QString();
    }
    // Added as an unsigned number, so even the largest qsizetype has room for the one.
    const QString n = QString::number(static_cast<quint64>(*trackIndex) + 1);
    return render(block, {{u"n", n}});
}

// Selecting the library and playing its first track are separate tries, so the track is still
// tried when the selection fails. An empty library has no item 1, and that error is swallowed.
constexpr QStringView kPlayLibraryFromStart[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set p to library playlist 1",
    u"    try",
    u"      set current playlist to p",
    u"    end try",
    u"    try",
    u"      play (item 1 of (tracks of p))",
    u"    end try",
    u"  end tell",
    u"end if",
};

// Takes the first user playlist, in the app's own order, whose name is in the list; the order of
// the names gives no preference. The list is wider than
// MusicLibraryService::favoritePlaylistNames, which has two names. The library's first track is
// played only when no such playlist exists: one that is found but will not play does not lead
// there.
constexpr QStringView kPlayFavorites[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set wanted to {\"Favorite Songs\", \"Favourite Songs\", \"Favorites\", \"Loved Songs\", \"Liked Songs\"}",
    u"    set p to missing value",
    u"    try",
    u"      repeat with candidate in user playlists",
    u"        if wanted contains (name of candidate) then",
    u"          set p to candidate",
    u"          exit repeat",
    u"        end if",
    u"      end repeat",
    u"    end try",
    u"    if p is not missing value then",
    u"      try",
    u"        set current playlist to p",
    u"      end try",
    u"      try",
    u"        play p",
    u"      on error",
    u"        try",
    u"          play (item 1 of (tracks of p))",
    u"        end try",
    u"      end try",
    u"    else",
    u"      try",
    u"        play (item 1 of (tracks of library playlist 1))",
    u"      end try",
    u"    end if",
    u"  end tell",
    u"end if",
};


} // namespace

// Reads an ID as a decimal database ID and returns it in plain form, or empty when it is not one.
// " 42 " and "+42" give "42", "007" gives "7", while "12AB", "-5" and "2147483648" give empty. A
// persistent ID of sixteen digits that starts with a non-zero one passes the limit on the way, so
// it is not mistaken for a database ID.
QString databaseIDFallback(const QString& id)
{
    const QString text = id.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    // Covers both an empty text and a lone sign.
    if (at == text.size()) {
        return QString();
    }
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9') {
            return QString();
        }
        value = value * 10 + (c - u'0');
        // Tested after each digit, so the value is below 2^31 before it is multiplied by ten and
        // cannot overflow a qint64, however long the text is.
        if (value >= kDatabaseIDLimit) {
            return QString();
        }
    }
    // "-0" is still zero and is returned as "0"; other negative numbers are refused.
    if (negative && value != 0) {
        return QString();
    }
    return QString::number(value);
}

// Drops the bracketed parts from the cleaned title, so that a library track listed without them
// can still match. If cleaning leaves "A (b) C" as it is, the result is "A C". A title that is
// nothing but brackets becomes empty, and its rungs are then skipped.
QString compactMusicLookupTitle(const QString& title)
{
    QString text = TitleCleaner::clean(title).trimmed();
    if (text.isEmpty()) {
        return text;
    }
    // \s with Unicode properties: a no-break or ideographic space counts too.
    static const QRegularExpression fromNote(QStringLiteral("\\s*[\\(\\[][Ff]rom[^\\)\\]]*[\\)\\]]"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    // Either closing sign ends a bracket of either kind, and a bracket that is never closed stays
    // in the title.
    static const QRegularExpression bracketed(QStringLiteral("\\s*[\\(\\[][^\\)\\]]*[\\)\\]]"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // The "from" notes go first because the general pattern stops at the first closing sign. From
    // "A [x (from y) z]" this leaves "A [x z]", which the next step cuts to "A"; without it that
    // step would leave "A z]".
    text.remove(fromNote);
    text.remove(bracketed);
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

// The looser rungs search with "contains", where a title of a letter or two would match nearly any
// song. A text below the limit becomes empty, which the scripts read as "skip this rung". The
// length is counted in UTF-16 units.
QString heldLookupTitle(const QString& text)
{
    return text.size() >= MusicKitMatchPolicy::kShortestHeldTitle ? text : QString();
}

// Cuts at whichever of "," and "&" comes first: in "A & B, C" the comma is at 5 and the "&" at 2,
// so the result is "A". Without either sign the whole name is kept. The result is a piece of the
// original, so "artist contains" still matches a track credited to the full line-up.
QString primaryArtist(const QString& artist)
{
    qsizetype end = artist.size();
    for (const QChar separator : {QLatin1Char(','), QLatin1Char('&')}) {
        const qsizetype at = artist.indexOf(separator);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return artist.left(end).trimmed();
}

// Searches for the track by persistent ID, then database ID, then title, each wider than the one
// before. The database ID step sits inside the persistent ID branch of the script, so it is
// reached only when pid is not empty.
std::optional<QString> playTrack(const QString& persistentID, const std::optional<QString>& title,
                                 const std::optional<QString>& artist)
{
    const TrackNames names = trackNames(persistentID, title, artist);
    // An artist alone is not enough, as no rung searches by artist only.
    if (names.pid.isEmpty() && names.title.isEmpty()) {
        return std::nullopt;
    }
    // Read from the ID as given, not from its normalised form, since the decimal reading needs the
    // original digits.
    const QString dbid = escaped(databaseIDFallback(persistentID));
    return render(kPlayTrack, {
                                  {u"pid", names.pid},
                                  {u"dbid", dbid},
                                  {u"title", names.title},
                                  {u"artist", names.artist},
                                  {u"cleanTitle", names.cleanTitle},
                                  {u"compactTitle", names.compactTitle},
                                  {u"primaryArtist", names.primaryArtist},
                              });
}

// The ID is escaped but otherwise used as given. None for an empty one, which could name no
// playlist.
std::optional<QString> playPlaylist(const QString& playlistID)
{
    if (playlistID.isEmpty()) {
        return std::nullopt;
    }
    return render(kPlayPlaylist, {{u"playlistID", escaped(playlistID)}});
}

// Returns a script in every case, unlike playTrack: even without an ID or title the position can
// still name a track. With none of the three, the script only selects the library.
QString playLibraryTrack(const QString& persistentID, const std::optional<QString>& title,
                         const std::optional<QString>& artist, std::optional<qsizetype> trackIndex)
{
    const TrackNames names = trackNames(persistentID, title, artist);
    return render(kPlayLibraryTrack, {
                                         {u"pid", names.pid},
                                         {u"title", names.title},
                                         {u"artist", names.artist},
                                         {u"cleanTitle", names.cleanTitle},
                                         {u"compactTitle", names.compactTitle},
                                         {u"primaryArtist", names.primaryArtist},
                                         {u"indexBlock", indexBlock(kLibraryIndexBlock, trackIndex)},
                                     });
}

// Only the playlist's ID is required. A track given by position alone works while the playlist is
// found; the global rungs need the track's ID or a title, as a position means nothing outside its
// playlist.
std::optional<QString> playPlaylistTrack(const QString& playlistID, const std::optional<QString>& trackPersistentID,
                                         const std::optional<QString>& title, const std::optional<QString>& artist,
                                         std::optional<qsizetype> trackIndex)
{
    if (playlistID.isEmpty()) {
        return std::nullopt;
    }
    const TrackNames names = trackNames(trackPersistentID.value_or(QString()), title, artist);
    return render(kPlayPlaylistTrack, {
                                          {u"playlistID", escaped(playlistID)},
                                          {u"pid", names.pid},
                                          {u"title", names.title},
                                          {u"artist", names.artist},
                                          {u"cleanTitle", names.cleanTitle},
                                          {u"compactTitle", names.compactTitle},
                                          {u"primaryArtist", names.primaryArtist},
                                          {u"indexBlock", indexBlock(kPlaylistIndexBlock, trackIndex)},
                                      });
}

// None when the ID has no persistent form, so a caller can tell "cannot ask" from the script's
// "0". The database ID may be empty; the script then leaves that test out.
std::optional<QString> trackExists(const QString& persistentID)
{
    const QString pid = escaped(Normalizer::appleScriptMusicPersistentID(persistentID));
    if (pid.isEmpty()) {
        return std::nullopt;
    }
    return render(kTrackExists, {{u"pid", pid}, {u"dbid", escaped(databaseIDFallback(persistentID))}});
}

// Writes the values as an AppleScript list: A and B become {"A", "B"}. No values give {}, over
// which a repeat loop runs zero times.
QString appleScriptList(const QStringList& values)
{
    QString out = QStringLiteral("{");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            out += u", ";
        }
        out += AppleScriptText::quoted(values[i]);
    }
    out += u'}';
    return out;
}

// The shared blocks are rendered first and inserted as finished text, because findScratch has a
// mark of its own to fill. With no known IDs its loop finds nothing, and the script makes a new
// playlist.
QString playQueue(const MusicQueuePolicy::QueuePlan& plan, const QString& queueName, const QStringList& knownIDs)
{
    return render(kPlayQueue, {
                                  {u"queueName", escaped(queueName)},
                                  {u"findScratch", render(kFindScratchBlock, {{u"knownIDs", appleScriptList(knownIDs)}})},
                                  {u"scratchReply", render(kScratchReplyBlock)},
                                  {u"pidList", appleScriptList(plan.scriptIDs)},
                                  {u"targetPid", escaped(plan.targetID)},
                                  {u"startItem", QString::number(plan.startItem)},
                              });
}

// Uses the same two blocks as playQueue, so both agree on which playlist is kept and their replies
// can be read the same way. An empty knownIDs deletes nothing.
QString removeDuplicateQueues(const QString& queueName, const QStringList& knownIDs)
{
    return render(kRemoveDuplicateQueues,
                  {
                      {u"queueName", escaped(queueName)},
                      {u"findScratch", render(kFindScratchBlock, {{u"knownIDs", appleScriptList(knownIDs)}})},
                      {u"scratchReply", render(kScratchReplyBlock)},
                  });
}

// The text has no marks, so there is nothing to escape and no input that could make it fail.
QString playLibraryFromStart()
{
    return render(kPlayLibraryFromStart, {});
}

QString playFavorites()
{
    return render(kPlayFavorites, {});
}

} // namespace larkspin::MusicPlayScripts
