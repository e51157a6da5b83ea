/*
 * Holds finished AppleScript texts for the Music app, with sample values already filled in:
 * escaped titles and artists, IDs in their script form, and positions counted from one. The
 * scripts share a frame, a running check around a tell block, and many wrap their steps in try
 * blocks so that a failed step falls through to the next. Those that may start the app send launch
 * before the check; the others leave a closed app closed, apart from the consent probe, which
 * launches inside its tell block. The constants are inline, so several source files can include
 * them and share one object each.
 */
#pragma once

// The Music app's scripts as the app must receive them, byte for byte, for
// the values MusicScriptsTest passes. Raw literals: what stands between the
// delimiters is the text, trailing spaces of a line included.

#include <QString>

namespace larkspin::MusicScriptGoldens {

// The check comes after launch, so the command is skipped if the app did not come up. The closing
// delimiter follows the last word directly: a line feed there would make the text longer than the
// 160 characters MusicScriptsTest asks of nextTrack().
inline const QString kNextTrack = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music" to next track
end if)golden");

// Differs from kNextTrack in the command word alone, which is four letters longer, hence 164
// characters instead of 160.
inline const QString kPreviousTrack = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music" to previous track
end if)golden");

// playpause is a toggle, so it is sent only when the player is paused; sent while playing, it
// would stop the music. In a state that is neither paused nor playing, the current track is played
// by reference, inside a try because there may be no current track to fetch.
inline const QString kResume = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    if player state is paused then
      playpause
    else if player state is not playing then
      try
        set t to current track
        play t
      end try
    end if
  end tell
end if)golden");

// Reading the player state sends the app a real event, which is what makes this usable as a probe
// for automation consent. No try surrounds it, so a refusal reaches the caller as a script error
// and is not turned into an ordinary reply.
inline const QString kAutomationProbe = QStringLiteral(R"golden(tell application id "com.apple.Music"
    if not running then launch
    return (player state as string)
end tell)golden");

// The reply names the state the script has asked for, not one read back from the app: pausing
// answers "paused" and resuming answers "playing". "no-context" means the current track could not
// be fetched or played, and "not-running" that the app was closed. There is no launch, so a toggle
// does not start the app.
inline const QString kTogglePlayPause = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        if player state is playing then
            pause
            return "paused"
        else if player state is paused then
            playpause
            return "playing"
        else
            try
                set t to current track
                play t
                return "playing"
            on error
                return "no-context"
            end try
        end if
    end tell
else
    return "not-running"
end if)golden");

// Unlike the toggle, this cannot start playback, because pause is its only command. The replies
// keep three cases apart: "paused" when it acted, "not-playing" when there was nothing to pause,
// and "not-running" when the app was closed.
inline const QString kPauseIfPlaying = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
    tell application id "com.apple.Music"
        if player state is playing then
            pause
            return "paused"
        end if
        return "not-playing"
    end tell
else
    return "not-running"
end if)golden");

// This is the text for switching shuffle on. The mode is set in its own try after shuffle has been
// enabled, so an app that refuses the mode still keeps shuffle on.
inline const QString kShuffleOn = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set shuffle enabled to true
    try
      set shuffle mode to songs
    end try
  end tell
end if)golden");

// The position stands unquoted as an AppleScript number, so it has to be plain notation with a dot
// as decimal sign. The try swallows a failed seek, and the script gives no reply that would report
// it.
inline const QString kSeek = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      set player position to 12.5
    end try
  end tell
end if)golden");

// The volume comes back as a whole number on the app's scale of 0 to 100. An empty reply covers
// both a failed read and a closed app, and playerVolumeFromReply turns it into nullopt, which
// keeps it apart from a volume of 0.
inline const QString kVolumeRead = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      return (sound volume as integer)
    on error
      return ""
    end try
  end tell
else
  return ""
end if)golden");

// The number is a percentage: the fraction 0.555 is 55.5 percent, and the half rounds up to 56. As
// with the seek, a failed write goes unreported.
inline const QString kVolumeWrite = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      set sound volume to 56
    end try
  end tell
end if)golden");

// The script turns the app's repeat constants into words itself, so the reply is one of "one",
// "all" and "off". A read error and a closed app also answer "off", so that word does not prove
// that repeat was read.
inline const QString kRepeatRead = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      if (song repeat) is one then
        return "one"
      else if (song repeat) is all then
        return "all"
      else
        return "off"
      end if
    on error
      return "off"
    end try
  end tell
else
  return "off"
end if)golden");

// The steps go from off to all, from all to one, and from one back to off. The mode is read once
// into currentRepeat, so both tests judge the same value even if the user changes it meanwhile.
// The reply is the mode just set, without reading it back, and an error answers "off" whatever the
// mode was.
inline const QString kRepeatCycle = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      set currentRepeat to (song repeat)
      if currentRepeat is off then
        set song repeat to all
        return "all"
      else if currentRepeat is all then
        set song repeat to one
        return "one"
      else
        set song repeat to off
        return "off"
      end if
    on error
      return "off"
    end try
  end tell
else
  return "off"
end if)golden");

// The wanted mode is filled in as a literal on the left of both comparisons, so the script picks
// its branch when it runs: "all" is "all" holds and repeat is set to all. The mode is then read
// back, and the reply tells what the app holds, not what was asked for.
inline const QString kRepeatSetAll = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      if "all" is "all" then
        set song repeat to all
      else if "all" is "one" then
        set song repeat to one
      else
        set song repeat to off
      end if
      if (song repeat) is one then
        return "one"
      else if (song repeat) is all then
        return "all"
      else
        return "off"
      end if
    on error
      return "off"
    end try
  end tell
else
  return "off"
end if)golden");

// Opening a link returns before its content has loaded, so the script looks up to 12 times, half a
// second apart, which makes about six seconds of waiting. The try sits inside the loop, so an
// error while nothing is loaded costs one turn and does not end the waiting. The lines starting
// with two dashes are AppleScript comments and part of the text: rewording them changes the
// constant.
inline const QString kOpenAndPlay = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    open location "https://music.apple.com/us/album/blue-river/123?i=456"
    repeat with i from 1 to 12
      delay 0.5
      try
        if (player state as string) is "playing" then exit repeat
        -- Context comes from the just-opened location; still avoid
        -- the bare verb (SharePlay/LiveLink incident): resume via
        -- playpause when paused, play the loaded track by reference.
        if player state is paused then
          playpause
        else
          play (current track)
        end if
      end try
    end repeat
  end tell
end if)golden");

// A ladder from the surest match to the loosest, where each successful play returns and a failure
// drops to the next rung. The ID 12345 serves twice: as persistent ID in 16 hex digits,
// 0000000000003039, and as decimal database ID. Then come the exact title with the full artist,
// the exact title alone, and "contains" searches with the first artist only. Those use the title
// with its line break turned into a space, and last the title without its bracketed part. An empty
// value fails its "is not" guard, so it cannot match arbitrary tracks.
inline const QString kPlayTrack = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    -- 1) Try persistent ID first.
    if "0000000000003039" is not "" then
      try
        set t to (some track whose persistent ID is "0000000000003039")
        play t
        return
      end try
      if "12345" is not "" then
        try
          set tNumeric to (some track whose database ID is ("12345" as integer))
          play tNumeric
          return
        end try
      end if
    end if

    -- 2) Fallback to title+artist inside library.
    if "Say \"Hi\" \\ Bye\n(From Tides)" is not "" then
      try
        if "Ann \"A\" \\ Co, Bee & Cee" is not "" then
          set t2 to (some track of library playlist 1 whose name is "Say \"Hi\" \\ Bye\n(From Tides)" and artist is "Ann \"A\" \\ Co, Bee & Cee")
          play t2
          return
        end if
      end try
      try
        set t3 to (some track of library playlist 1 whose name is "Say \"Hi\" \\ Bye\n(From Tides)")
        play t3
        return
      end try
    end if

    -- 3) Relaxed fallback for cleaned titles / partial artist matches.
    if "Say \"Hi\" \\ Bye (From Tides)" is not "" then
      try
        if "Ann \"A\" \\ Co" is not "" then
          set t4 to (some track of library playlist 1 whose name contains "Say \"Hi\" \\ Bye (From Tides)" and artist contains "Ann \"A\" \\ Co")
          play t4
          return
        end if
      end try
      try
        set t5 to (some track of library playlist 1 whose name contains "Say \"Hi\" \\ Bye (From Tides)")
        play t5
        return
      end try
    end if

    if "Say \"Hi\" \\ Bye" is not "" then
      try
        if "Ann \"A\" \\ Co" is not "" then
          set t6 to (some track of library playlist 1 whose name contains "Say \"Hi\" \\ Bye" and artist contains "Ann \"A\" \\ Co")
          play t6
          return
        end if
      end try
      try
        set t7 to (some track of library playlist 1 whose name contains "Say \"Hi\" \\ Bye")
        play t7
        return
      end try
    end if
  end tell
end if)golden");

// The lookup tries user playlists first and then playlists of every kind; if both fail, p stays
// missing value and nothing is played. When the playlist itself refuses to play, its first track
// is tried, but only after a count, since an empty playlist has no item 1. The quote in A1B2"C3
// appears escaped.
inline const QString kPlayPlaylist = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set p to missing value
    try
      set p to (first user playlist whose persistent ID is "A1B2\"C3")
    on error
      try
        set p to (first playlist whose persistent ID is "A1B2\"C3")
      end try
    end try
    if p is not missing value then
      try
        play p
      on error
        try
          if (count of tracks of p) > 0 then
            play (item 1 of (tracks of p))
          end if
        end try
      end try
    end if
  end tell
end if)golden");

// The searches look in p, the library playlist, and there is no database ID rung. Making p the
// current playlist has its own try, so a refusal does not stop the search. The position comes
// last: index 0 becomes item 1. That block was put in place of a mark, so only its first line
// carries the surrounding indentation. Some blank lines hold four spaces that belong to the text,
// and an editor that strips trailing spaces would change it.
inline const QString kPlayLibraryTrackFirstItem = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set p to library playlist 1
    try
        set current playlist to p
    end try
    
    -- Try Persistent ID
    if "00AB34CD00AB34CD" is not "" then
        try
            set t to (some track of p whose persistent ID is "00AB34CD00AB34CD")
            play t
            return
        end try
    end if
    
    -- Fallback to Title/Artist
    if "Say \"Hi\" \\ Bye\n(From Tides)" is not "" then
        try
            if "Ann \"A\" \\ Co, Bee & Cee" is not "" then
                set t2 to (some track of p whose name is "Say \"Hi\" \\ Bye\n(From Tides)" and artist is "Ann \"A\" \\ Co, Bee & Cee")
                play t2
                return
            end if
        end try
        try
            set t3 to (some track of p whose name is "Say \"Hi\" \\ Bye\n(From Tides)")
            play t3
            return
        end try
    end if
    if "Say \"Hi\" \\ Bye (From Tides)" is not "" then
        try
            if "Ann \"A\" \\ Co" is not "" then
                set t4 to (some track of p whose name contains "Say \"Hi\" \\ Bye (From Tides)" and artist contains "Ann \"A\" \\ Co")
                play t4
                return
            end if
        end try
        try
            set t5 to (some track of p whose name contains "Say \"Hi\" \\ Bye (From Tides)")
            play t5
            return
        end try
    end if
    if "Say \"Hi\" \\ Bye" is not "" then
        try
            if "Ann \"A\" \\ Co" is not "" then
                set t6 to (some track of p whose name contains "Say \"Hi\" \\ Bye" and artist contains "Ann \"A\" \\ Co")
                play t6
                return
            end if
        end try
        try
            set t7 to (some track of p whose name contains "Say \"Hi\" \\ Bye")
            play t7
            return
        end try
    end if
    try
    if 1 <= (count of tracks of p) then
        set tIndex to item 1 of (tracks of p)
        play tIndex
        return
    end if
end try
  end tell
end if)golden");

inline const QString kPlayPlaylistTrackFifthItem = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set p to missing value
    try
        set p to (first user playlist whose persistent ID is "PL\"1\\")
    on error
        try
            set p to (first playlist whose persistent ID is "PL\"1\\")
        end try
    end try
    
    if p is not missing value then
        -- Try Persistent ID inside the playlist first.
        if "0000000000003039" is not "" then
            try
                set t to (first track of p whose persistent ID is "0000000000003039")
                play t
                return
            end try
            try
                set tAny to (some track whose persistent ID is "0000000000003039")
                play tAny
                return
            end try
        end if
        
        -- Fallback to Title/Artist inside the playlist.
        if "Say \"Hi\" \\ Bye\n(From Tides)" is not "" then
            try
                if "Ann \"A\" \\ Co, Bee & Cee" is not "" then
                    set t to (some track of p whose name is "Say \"Hi\" \\ Bye\n(From Tides)" and artist is "Ann \"A\" \\ Co, Bee & Cee")
                    play t
                    return
                end if
            end try
            try
                set t to (some track of p whose name is "Say \"Hi\" \\ Bye\n(From Tides)")
                play t
                return
            end try
        end if
        if "Say \"Hi\" \\ Bye (From Tides)" is not "" then
            try
                if "Ann \"A\" \\ Co" is not "" then
                    set tRelaxed to (some track of p whose name contains "Say \"Hi\" \\ Bye (From Tides)" and artist contains "Ann \"A\" \\ Co")
                    play tRelaxed
                    return
                end if
            end try
            try
                set tRelaxed2 to (some track of p whose name contains "Say \"Hi\" \\ Bye (From Tides)")
                play tRelaxed2
                return
            end try
        end if
        if "Say \"Hi\" \\ Bye" is not "" then
            try
                if "Ann \"A\" \\ Co" is not "" then
                    set tRelaxed3 to (some track of p whose name contains "Say \"Hi\" \\ Bye" and artist contains "Ann \"A\" \\ Co")
                    play tRelaxed3
                    return
                end if
            end try
            try
                set tRelaxed4 to (some track of p whose name contains "Say \"Hi\" \\ Bye")
                play tRelaxed4
                return
            end try
        end if
            try
        if 5 <= (count of tracks of p) then
            set tIndex to item 5 of (tracks of p)
            play tIndex
            return
        end if
    end try
    end if
    
    -- Global fallbacks.
    if "0000000000003039" is not "" then
        try
            set tGlobal to (some track whose persistent ID is "0000000000003039")
            play tGlobal
            return
        end try
    end if
    if "Say \"Hi\" \\ Bye\n(From Tides)" is not "" then
        try
            if "Ann \"A\" \\ Co, Bee & Cee" is not "" then
                set tGlobal2 to (some track whose name is "Say \"Hi\" \\ Bye\n(From Tides)" and artist is "Ann \"A\" \\ Co, Bee & Cee")
                play tGlobal2
                return
            end if
        end try
        try
            set tGlobal3 to (some track whose name is "Say \"Hi\" \\ Bye\n(From Tides)")
            play tGlobal3
            return
        end try
    end if
    if "Say \"Hi\" \\ Bye" is not "" then
        try
            if "Ann \"A\" \\ Co" is not "" then
                set tGlobal4 to (some track whose name contains "Say \"Hi\" \\ Bye" and artist contains "Ann \"A\" \\ Co")
                play tGlobal4
                return
            end if
        end try
        try
            set tGlobal5 to (some track whose name contains "Say \"Hi\" \\ Bye")
            play tGlobal5
            return
        end try
    end if
  end tell
end if)golden");

// The guard on the decimal ID comes first in its "and", so an ID without a decimal form never
// reaches the conversion to integer, which would fail on an empty text. "0" also stands for an
// error or an app that is not running, so it does not prove that the track is gone.
inline const QString kTrackExists = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    try
      if (exists (some track whose persistent ID is "0000000000003039")) then
        return "1"
      else if "12345" is not "" and (exists (some track whose database ID is ("12345" as integer))) then
        return "1"
      else
        return "0"
      end if
    on error
      return "0"
    end try
  end tell
else
  return "0"
end if)golden");

// Only playlists whose ID is known, that are not smart and that bear the queue's name are touched.
// The first becomes q and is emptied for reuse; the others are deleted, and those that refuse go
// into kept. Each track is copied in its own try, so a missing one is skipped. The start track is
// sought by ID, then by position; 7 was asked for and stands as item 3, the last entry. Play is
// repeated up to four times until the current track has that ID. The reply is "scratch", then the
// ID of q and those in kept, one a line.
inline const QString kPlayQueue = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set queueName to "Larkspin \"Queue\""
    set q to missing value
    set kept to {}
    repeat with knownID in {"0123456789ABCDEF", "00000000000000AA"}
      try
        set candidate to (first user playlist whose persistent ID is (knownID as string) and smart is false)
        if name of candidate is queueName then
          if q is missing value then
            set q to candidate
          else
            try
              delete candidate
            on error
              set end of kept to (knownID as string)
            end try
          end if
        end if
      end try
    end repeat
    -- Reuse the scratch list and empty it; make one only when none of
    -- ours is left.
    if q is missing value then
      set q to make new user playlist with properties {name: queueName}
    else
      try
        delete (every track of q)
      end try
    end if
    repeat with pid in {"00AB34CD00AB34CD", "", "0000000000003039"}
      try
        set t to (some track whose persistent ID is pid)
        duplicate t to q
      end try
    end repeat
    if (count of tracks of q) > 0 then
      set targetTrack to missing value
      if "00AB34CD00AB34CD" is not "" then
        try
          set targetTrack to (first track of q whose persistent ID is "00AB34CD00AB34CD")
        end try
      end if
      if targetTrack is missing value then
        try
          set targetTrack to item 3 of (tracks of q)
        end try
      end if
      try
        set current playlist to q
      end try
      if targetTrack is not missing value then
        try
          repeat with attemptIndex from 1 to 4
            play targetTrack
            delay 0.18
            if "00AB34CD00AB34CD" is "" then exit repeat
            try
              set currentPID to persistent ID of current track as string
              if currentPID is "00AB34CD00AB34CD" then exit repeat
            end try
          end repeat
        on error
          try
            play q
          end try
        end try
      else
        try
          play q
        end try
      end if
    end if
    set out to "scratch"
    if q is not missing value then
      try
        set out to out & linefeed & (persistent ID of q as string)
      end try
    end if
    repeat with k in kept
      set out to out & linefeed & (k as string)
    end repeat
    return out
  end tell
end if
return "")golden");

// Uses the same search and the same reply as kPlayQueue, but creates, empties and plays nothing.
// The first matching playlist survives and later ones are deleted. With no match the reply is the
// word "scratch" alone, while an empty reply means the app was not running, since this script does
// not launch it.
inline const QString kRemoveDuplicateQueues = QStringLiteral(R"golden(if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set queueName to "Larkspin \"Queue\""
    set q to missing value
    set kept to {}
    repeat with knownID in {"0123456789ABCDEF", "00000000000000AA"}
      try
        set candidate to (first user playlist whose persistent ID is (knownID as string) and smart is false)
        if name of candidate is queueName then
          if q is missing value then
            set q to candidate
          else
            try
              delete candidate
            on error
              set end of kept to (knownID as string)
            end try
          end if
        end if
      end try
    end repeat
    set out to "scratch"
    if q is not missing value then
      try
        set out to out & linefeed & (persistent ID of q as string)
      end try
    end if
    repeat with k in kept
      set out to out & linefeed & (k as string)
    end repeat
    return out
  end tell
end if
return "")golden");

// Selecting the library as current playlist and playing its first track are separate tries, so the
// track is still tried when the selection fails. An empty library has no item 1, and that error is
// swallowed.
inline const QString kPlayLibraryFromStart = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set p to library playlist 1
    try
      set current playlist to p
    end try
    try
      play (item 1 of (tracks of p))
    end try
  end tell
end if)golden");

// The names are compared whole, because "contains" tests membership of a list here and not a part
// of a text. The app's playlist order decides which one is taken, not the order of the names. The
// library's first track is the fallback only when no such playlist exists: if one is found but
// cannot be played, its own first track is tried and nothing more.
inline const QString kPlayFavorites = QStringLiteral(R"golden(tell application id "com.apple.Music" to launch
if application id "com.apple.Music" is running then
  tell application id "com.apple.Music"
    set wanted to {"Favorite Songs", "Favourite Songs", "Favorites", "Loved Songs", "Liked Songs"}
    set p to missing value
    try
      repeat with candidate in user playlists
        if wanted contains (name of candidate) then
          set p to candidate
          exit repeat
        end if
      end repeat
    end try
    if p is not missing value then
      try
        set current playlist to p
      end try
      try
        play p
      on error
        try
          play (item 1 of (tracks of p))
        end try
      end try
    else
      try
        play (item 1 of (tracks of library playlist 1))
      end try
    end if
  end tell
end if)golden");

} // namespace larkspin::MusicScriptGoldens
