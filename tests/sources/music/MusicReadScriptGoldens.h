/*
 * Holds three AppleScript texts for tests to compare generated scripts against. Each asks whether
 * Music is running before it talks to it, because a tell block would otherwise launch the app. The
 * metadata lookup tries the persistent ID first and turns to the database ID only if one was
 * given. The playable check drops a candidate only on a "no longer available" status, so a track
 * that cannot be found or read is kept, and every kept ID is followed by a comma. Raw literals
 * leave backslashes alone, so the escapes shown are AppleScript's. An editor that trims line ends
 * would alter the expected text.
 */
#pragma once

// The Music app's read scripts as the app must receive them, byte for byte,
// for the values MusicReadScriptsTest passes. Raw literals: what stands
// between the delimiters is the text, trailing spaces of a line included.

#include <QString>

namespace larkspin::MusicReadScriptGoldens {

// The reply is eight fields joined by "|||": state, title, artist, album, ID, position, duration
// and repeat mode. The branch for an app that is not running sets the same variables, because the
// shared return line reads them all. Up to eight attempts with 0.14 s between them wait at most
// 0.98 s in total, and the loop ends as soon as a title or an ID is there. The database ID stands
// in only when the persistent ID is empty. Each property has its own try, so one that fails does
// not cost the others.
inline const QString kNowPlaying = QStringLiteral(R"golden(if application "Music" is running then
    tell application "Music"
        try
            set pstate to (player state as string)
        on error
            set pstate to "stopped"
        end try
        
        set tname to ""
        set aname to ""
        set alb to ""
        set pid to ""
        set dbid to ""
        set pos to 0
        set dur to 0
        set rmode to "off"

        try
            if (song repeat) is one then
                set rmode to "one"
            else if (song repeat) is all then
                set rmode to "all"
            else
                set rmode to "off"
            end if
        on error
            set rmode to "off"
        end try
        
        -- Read the current track even when STOPPED: Music keeps a
        -- current track loaded after playback ends (and when the
        -- user has cued a song without starting it). Returning
        -- nothing here was the live "music: no nowPlaying" loop -
        -- Larkspin showed a dead player while Music sat one play
        -- command away. Stopped gets a single attempt (no retry
        -- delays: a stopped player's track is either there or not).
        set maxAttempts to 8
        if pstate is "stopped" then set maxAttempts to 1
        if true then
            repeat with attemptIndex from 1 to maxAttempts
                try
                    set t to current track
                    try
                        set tname to name of t as string
                    end try
                    try
                        set aname to artist of t as string
                    end try
                    try
                        set alb to album of t as string
                    end try
                    try
                        set pid to persistent ID of t as string
                    end try
                    if pid is "" then
                        try
                            set dbid to database ID of t as string
                        end try
                        if dbid is missing value then set dbid to ""
                        if dbid is not "" then set pid to dbid
                    end if
                    try
                        set dur to duration of t
                    end try
                    if tname is missing value then set tname to ""
                    if aname is missing value then set aname to ""
                    if alb is missing value then set alb to ""
                    if pid is missing value then set pid to ""
                end try
                if (tname is not "") or (pid is not "") then exit repeat
                if attemptIndex is less than maxAttempts then delay 0.14
            end repeat
            try
                set pos to player position
            end try
        end if
    end tell
else
    set pstate to "stopped"
    set tname to ""
    set aname to ""
    set alb to ""
    set pid to ""
    set dbid to ""
    set pos to 0
    set dur to 0
    set rmode to "off"
end if
return pstate & "|||" & tname & "|||" & aname & "|||" & alb & "|||" & pid & "|||" & pos & "|||" & dur & "|||" & rmode)golden");

// For an ID with a quote, a backslash and a line feed: escaped, and no
// database ID.
inline const QString kTrackMetadataRisky = QStringLiteral(R"golden(if application "Music" is running then
    tell application id "com.apple.Music"
        try
            set t to missing value
            try
                set t to (some track whose persistent ID is "A\"B\\C\nD")
            end try
            if t is missing value and "" is not "" then
                try
                    set t to (some track whose database ID is ("" as integer))
                end try
            end if
            if t is missing value then return ""
            set tname to ""
            set aname to ""
            set alb to ""
            try
                set tname to name of t as string
            end try
            try
                set aname to artist of t as string
            end try
            try
                set alb to album of t as string
            end try
            if tname is missing value then set tname to ""
            if aname is missing value then set aname to ""
            if alb is missing value then set alb to ""
            return tname & "|||" & aname & "|||" & alb
        on error
            return ""
        end try
    end tell
else
    return ""
end if)golden");

// For the candidates "ABCDEF0123456789" and one with a quote and a backslash.
inline const QString kPlayableIDs = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set out to ""
    repeat with theID in {"ABCDEF0123456789", "X\"Y\\Z"}
      set keepIt to true
      try
        set t to (some track whose persistent ID is (theID as string))
        try
          if (cloud status of t as text) is "no longer available" then set keepIt to false
        end try
      end try
      if keepIt then set out to out & (theID as string) & ","
    end repeat
    return out
  end tell
else
  return ""
end if)golden");

} // namespace larkspin::MusicReadScriptGoldens
