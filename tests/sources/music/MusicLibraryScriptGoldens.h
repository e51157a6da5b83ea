/*
 * Holds the expected AppleScript texts that ask the Music app for tracks, playlists, artwork and
 * the loved flag. Scripts that return track or playlist rows put "|||" between fields and a
 * linefeed between rows, and carry the same two handlers, rowField and swapped, at their end so
 * that no field can hold either separator. The artwork, loved and resolve scripts answer with a
 * single value and go without those handlers. An empty reply is the common way to say there is
 * nothing to return, while the bulk scripts add the words NOPLAYLIST and MISMATCH for two
 * failures. Each text starts right after the opening parenthesis and ends without a line break, so
 * an added blank line or a changed indent alters the expected bytes.
 */
#pragma once

// The Music library scripts as the app must receive them, byte for byte, for
// the values MusicLibraryScriptsTest passes.

#include <QString>

namespace larkspin::MusicLibraryScriptGoldens {

inline const QString kBulkLoved = QStringLiteral(R"golden(script bulk
    property trackIDs : {}
    property trackNames : {}
    property trackArtists : {}
    property trackAlbums : {}
    property trackLoved : {}
    property rowText : {}
end script
with timeout of 20 seconds
    tell application id "com.apple.Music" to launch
    if application id "com.apple.Music" is running then
        tell application id "com.apple.Music"
            try
                set p to library playlist 1
            on error
                return "NOPLAYLIST"
            end try
            set bulk's trackLoved to loved of every track of p
            set bulk's trackIDs to persistent ID of every track of p
            set bulk's trackNames to name of every track of p
            set bulk's trackArtists to artist of every track of p
            set bulk's trackAlbums to album of every track of p
        end tell
        set n to count of bulk's trackIDs
        if (count of bulk's trackNames) is not n or (count of bulk's trackArtists) is not n or (count of bulk's trackAlbums) is not n or (count of bulk's trackLoved) is not n then return "MISMATCH"
        repeat with i from 1 to n
            if item i of bulk's trackLoved is true then
                set tid to item i of bulk's trackIDs
                if tid is missing value then set tid to ""
                set tname to item i of bulk's trackNames
                if tname is missing value then set tname to ""
                set tartist to item i of bulk's trackArtists
                if tartist is missing value then set tartist to ""
                set talbum to item i of bulk's trackAlbums
                if talbum is missing value then set talbum to ""
                set end of bulk's rowText to my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum)
            end if
        end repeat
        set AppleScript's text item delimiters to linefeed
        set joined to (bulk's rowText) as text
        set AppleScript's text item delimiters to ""
        return joined
    end if
    return ""
end timeout
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// The same column fetch for a single playlist, with no loved filter. The count check leaves out
// trackLoved, which stays empty here and would turn each playlist that has tracks into a MISMATCH.
// The playlist ID shows how a value is quoted: AB\"C arrives as "AB\\\"C", its backslash doubled
// and its quote given a backslash of its own. A playlist without tracks runs the loop from 1 to 0,
// which is no pass at all, and returns empty text, so it can be told from a playlist that was not
// found, which gives NOPLAYLIST.
inline const QString kBulk = QStringLiteral(R"golden(script bulk
    property trackIDs : {}
    property trackNames : {}
    property trackArtists : {}
    property trackAlbums : {}
    property trackLoved : {}
    property rowText : {}
end script
with timeout of 20 seconds
    tell application id "com.apple.Music" to launch
    if application id "com.apple.Music" is running then
        tell application id "com.apple.Music"
            try
                set p to (first user playlist whose persistent ID is "AB\\\"C")
            on error
                return "NOPLAYLIST"
            end try
            set bulk's trackIDs to persistent ID of every track of p
            set bulk's trackNames to name of every track of p
            set bulk's trackArtists to artist of every track of p
            set bulk's trackAlbums to album of every track of p
        end tell
        set n to count of bulk's trackIDs
        if (count of bulk's trackNames) is not n or (count of bulk's trackArtists) is not n or (count of bulk's trackAlbums) is not n then return "MISMATCH"
        repeat with i from 1 to n
            set tid to item i of bulk's trackIDs
            if tid is missing value then set tid to ""
            set tname to item i of bulk's trackNames
            if tname is missing value then set tname to ""
            set tartist to item i of bulk's trackArtists
            if tartist is missing value then set tartist to ""
            set talbum to item i of bulk's trackAlbums
            if talbum is missing value then set talbum to ""
            set end of bulk's rowText to my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum)
        end repeat
        set AppleScript's text item delimiters to linefeed
        set joined to (bulk's rowText) as text
        set AppleScript's text item delimiters to ""
        return joined
    end if
    return ""
end timeout
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Walks the library one track at a time, so a track that raises an error costs only itself and not
// the whole reply. Each field starts as "" and is read in its own try: a failed or missing value
// leaves that field blank and cannot carry over the previous track's text. If the loved flag
// cannot be read, the outer try skips the track. The handlers are called with "my" because inside
// the tell block a bare call would be sent to Music. Here each row ends with a linefeed, the last
// one too, unlike the joined text of the bulk scripts.
inline const QString kPerTrackLoved = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        set out to ""
        set p to library playlist 1
        repeat with t in tracks of p
            try
                if loved of t is true then
                    set tid to ""
                    try
                        set v to persistent ID of t
                        if v is not missing value then set tid to v as string
                    end try
                    set tname to ""
                    try
                        set v to name of t
                        if v is not missing value then set tname to v as string
                    end try
                    set tartist to ""
                    try
                        set v to artist of t
                        if v is not missing value then set tartist to v as string
                    end try
                    set talbum to ""
                    try
                        set v to album of t
                        if v is not missing value then set talbum to v as string
                    end try
                    set out to out & my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum) & linefeed
                end if
            end try
        end repeat
        return out
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Rows have two fields, the persistent ID and the name. Only four special kinds pass: none,
// folder, Genius and Purchased Music; a playlist of another kind is left out. The new row is
// appended in one statement, so if the ID or the name cannot be read, the try drops that playlist
// and out never gains half a row. A playlist P1 named a|b comes back as P1|||a\pb. The swapped
// handler does this by splitting the text at one delimiter and joining it with another, and it
// restores the delimiters afterwards because they are a setting shared by the whole script.
inline const QString kPlaylists = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        set out to ""
        set plist to user playlists
        repeat with p in plist
            try
                set k to special kind of p
                if k is none or k is folder or k is Genius or k is Purchased Music then
                    set out to out & my rowField(persistent ID of p) & "|||" & my rowField(name of p) & linefeed
                end if
            end try
        end repeat
        return out
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Returns one row for the first track of the first playlist with the given name, here Road "Trip",
// whose quotes must be escaped to stay inside the AppleScript string. A name that matches nothing
// and a playlist without tracks both raise an error, and the outer handler turns either into "".
// Once the track is found, a field that fails is only blank and the row is still returned. The row
// has no linefeed after it, since no other can follow.
inline const QString kFirstTrackRow = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        try
            set p to (first playlist whose name is "Road \"Trip\"")
            set t to item 1 of (tracks of p)
            set tid to ""
            try
                set v to persistent ID of t
                if v is not missing value then set tid to v as string
            end try
            set tname to ""
            try
                set v to name of t
                if v is not missing value then set tname to v as string
            end try
            set tartist to ""
            try
                set v to artist of t
                if v is not missing value then set tartist to v as string
            end try
            set talbum to ""
            try
                set v to album of t
                if v is not missing value then set talbum to v as string
            end try
            return my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum)
        on error
            return ""
        end try
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Tries the two spellings of the playlist name in order and returns from the first that yields a
// track. The outer try has no error branch, so a missing or empty playlist simply moves the loop
// on to the next name, and "" is reached when both fail. Unlike the other row scripts, this one
// falls back to the database ID when the persistent ID is blank; that read has its own try, so if
// it fails too the row still goes out with an empty first field.
inline const QString kFavoritePreview = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        set candidateNames to {"Favorite Songs", "Favourite Songs"}
        repeat with candidateName in candidateNames
            try
                set p to first playlist whose name is candidateName
                set t to item 1 of (tracks of p)
                set tid to ""
                try
                    set v to persistent ID of t
                    if v is not missing value then set tid to v as string
                end try
                set tname to ""
                try
                    set v to name of t
                    if v is not missing value then set tname to v as string
                end try
                set tartist to ""
                try
                    set v to artist of t
                    if v is not missing value then set tartist to v as string
                end try
                set talbum to ""
                try
                    set v to album of t
                    if v is not missing value then set talbum to v as string
                end try
                if tid is "" then
                    try
                        set tid to database ID of t as string
                    end try
                end if
                return my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum)
            end try
        end repeat
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Takes the same walk as the per-track loved script but returns at the first loved track, so it
// needs no collected text and adds no linefeed. A track whose loved flag cannot be read is passed
// over and the walk goes on. With no loved track in the library, each track is visited before the
// final "" is returned.
inline const QString kFirstLoved = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        set p to library playlist 1
        repeat with t in tracks of p
            try
                if loved of t is true then
                    set tid to ""
                    try
                        set v to persistent ID of t
                        if v is not missing value then set tid to v as string
                    end try
                    set tname to ""
                    try
                        set v to name of t
                        if v is not missing value then set tname to v as string
                    end try
                    set tartist to ""
                    try
                        set v to artist of t
                        if v is not missing value then set tartist to v as string
                    end try
                    set talbum to ""
                    try
                        set v to album of t
                        if v is not missing value then set talbum to v as string
                    end try
                    return my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum)
                end if
            end try
        end repeat
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Has no launch line, so a search does not start Music: when the app is not running, the reply is
// "". The search text say "hi" is escaped like the other quoted values. The counter goes up
// outside the try, so a track that failed to give a row counts as well, and 60 limits the tracks
// visited rather than the rows returned. The test comes after the increment: with 100 matches the
// 60th track is still handled, n becomes 60 and the loop ends.
inline const QString kSearch = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        set out to ""
        set n to 0
        set found to (search library playlist 1 for "say \"hi\"" only songs)
        repeat with t in found
            try
                set tid to ""
                try
                    set v to persistent ID of t
                    if v is not missing value then set tid to v as string
                end try
                set tname to ""
                try
                    set v to name of t
                    if v is not missing value then set tname to v as string
                end try
                set tartist to ""
                try
                    set v to artist of t
                    if v is not missing value then set tartist to v as string
                end try
                set talbum to ""
                try
                    set v to album of t
                    if v is not missing value then set talbum to v as string
                end try
                set out to out & my rowField(tid) & "|||" & my rowField(tname) & "|||" & my rowField(tartist) & "|||" & my rowField(talbum) & linefeed
            end try
            set n to n + 1
            if n is greater than or equal to 60 then exit repeat
        end repeat
        return out
    end tell
end if
return ""
on rowField(v)
    set t to v as string
    if t does not contain "\\" and t does not contain "|" and t does not contain linefeed and t does not contain return then return t
    set t to my swapped(t, "\\", "\\\\")
    set t to my swapped(t, "|", "\\p")
    set t to my swapped(t, linefeed, "\\n")
    return my swapped(t, return, "\\r")
end rowField
on swapped(t, a, b)
    set saved to AppleScript's text item delimiters
    set AppleScript's text item delimiters to a
    set parts to text items of t
    set AppleScript's text item delimiters to b
    set t to parts as string
    set AppleScript's text item delimiters to saved
    return t
end swapped)golden");

// Writes the track's first artwork to the given path and returns that path, so a non-empty reply
// means the write went through. Setting the end of file to 0 comes before the write because an
// older, longer file would otherwise keep its tail: 30 new bytes over 50 old ones would leave 20
// stale. The error branch closes the file so that it is not left open for a later run. That close
// sits in its own try because, when opening itself failed, there is nothing to close.
inline const QString kArtwork = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        try
            set t to (some track of library playlist 1 whose persistent ID is "00AB00AB00AB00AB")
            set artData to missing value
            try
                set artData to data of artwork 1 of t
            on error
                return ""
            end try
            if artData is missing value then return ""
            try
                set outFile to POSIX file "/tmp/art/x.jpg"
                set outRef to open for access outFile with write permission
                set eof of outRef to 0
                write artData to outRef
                close access outRef
                return "/tmp/art/x.jpg"
            on error
                try
                    close access outRef
                end try
                return ""
            end try
        on error
            return ""
        end try
    end tell
end if
return "")golden");

// Answers "1" when setting the flag raised no error; the flag is not read back. An unknown ID, a
// refused change and Music not running all give "0", so the caller cannot tell them apart.
inline const QString kSetLoved = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        try
            set t to (some track of library playlist 1 whose persistent ID is "00AB00AB00AB00AB")
            set loved of t to true
            return "1"
        on error
            return "0"
        end try
    end tell
end if
return "0")golden");

// Has three answers, unlike the script that sets the flag: "1" for loved, "0" for a track that was
// found and is not loved, and "" when the state could not be learned. Reading "" as "0" would turn
// a failed lookup into a definite no.
inline const QString kFetchLoved = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        try
            set t to (some track of library playlist 1 whose persistent ID is "00AB00AB00AB00AB")
            if loved of t is true then return "1"
            return "0"
        on error
            return ""
        end try
    end tell
end if
return "")golden");

// Looks a track up by title and artist in six steps, from exact to loose, and returns the first
// persistent ID found. A lookup without a match raises an error, which its try swallows so that
// the next step runs. The values show the reduction: "Hello (Live) [Remastered]" becomes "Hello",
// and "Ann, Bob & Cy" becomes "Ann". The guards matter because "contains" with an empty text would
// match any track. When several tracks match, "some" picks one at random, so loose steps may
// answer differently from run to run. A short delay follows the launch instead of a running check.
inline const QString kResolveSix = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
delay 0.2
tell application id "com.apple.Music"
    set titleExact to "Hello (Live) [Remastered]"
    set artistExact to "Ann, Bob & Cy"
    set titleClean to "Hello"
    set titleCompact to "Hello"
    set firstArtist to "Ann"
    try
        return persistent ID of (some track of library playlist 1 whose name is titleExact and artist is artistExact)
    end try
    try
        return persistent ID of (some track of library playlist 1 whose name is titleExact)
    end try
    if titleClean is not "" and firstArtist is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleClean and artist contains firstArtist)
        end try
    end if
    if titleClean is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleClean)
        end try
    end if
    if titleCompact is not "" and firstArtist is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleCompact and artist contains firstArtist)
        end try
    end if
    if titleCompact is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleCompact)
        end try
    end if
end tell
return "")golden");

// The same lookup when the artist is empty. The three steps that compare the artist are left out
// of the text altogether, which takes six steps down to three, because an exact match on "" would
// find only tracks with a blank artist. All five variables are still set, two of them to "", and
// the checks for an empty title stay even though "Hello" passes them. The order is unchanged:
// exact title, then titleClean, then titleCompact, and "" when none matches.
inline const QString kResolveThree = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
delay 0.2
tell application id "com.apple.Music"
    set titleExact to "Hello"
    set artistExact to ""
    set titleClean to "Hello"
    set titleCompact to "Hello"
    set firstArtist to ""
    try
        return persistent ID of (some track of library playlist 1 whose name is titleExact)
    end try
    if titleClean is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleClean)
        end try
    end if
    if titleCompact is not "" then
        try
            return persistent ID of (some track of library playlist 1 whose name contains titleCompact)
        end try
    end if
end tell
return "")golden");

} // namespace larkspin::MusicLibraryScriptGoldens
