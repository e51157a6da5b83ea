/*
 * Builds the AppleScript texts that ask the Music app for its current track, for one track's
 * metadata and for which library IDs to keep as playable, and reads the replies. Each script is a
 * table of lines that AppleScriptText renders, with values put in at the marks. The now-playing
 * and metadata replies are fields in a fixed order, so a script and its reader must change
 * together. For playability, playableCandidates prepares the IDs, playableIDs builds the script
 * and keepPlayable filters a list by the reply.
 */
#include "sources/music/MusicReadScripts.h"
#include "sources/music/MusicPlayScripts.h"

#include "platform/AppleScriptText.h"
#include "core/Normalizer.h"
#include "sources/music/MusicRepeatMode.h"
#include "sources/music/MusicScripts.h"

#include <QSet>

#include <cmath>

namespace larkspin::MusicReadScripts {

namespace {

// The same text is written out in the return lines of kNowPlaying and kTrackMetadata, so all three
// must stay equal.
const QString kSeparator = QStringLiteral("|||");

// Script texts, one entry a line. A mark ⟨name⟩ is where a value goes.

constexpr QStringView kNowPlaying[] = {
    u"if application \"Music\" is running then",
    u"    tell application \"Music\"",
    u"        try",
    u"            set pstate to (player state as string)",
    u"        on error",
    u"            set pstate to \"stopped\"",
    u"        end try",
    u"        ",
    u"        set tname to \"\"",
    u"        set aname to \"\"",
    u"        set alb to \"\"",
    u"        set pid to \"\"",
    u"        set dbid to \"\"",
    u"        set pos to 0",
    u"        set dur to 0",
    u"        set rmode to \"off\"",
    u"",
    u"        try",
    u"            if (song repeat) is one then",
    u"                set rmode to \"one\"",
    u"            else if (song repeat) is all then",
    u"                set rmode to \"all\"",
    u"            else",
    u"                set rmode to \"off\"",
    u"            end if",
    u"        on error",
    u"            set rmode to \"off\"",
    u"        end try",
    u"        ",
    u"        -- Read the current track even when STOPPED: Music keeps a",
    u"        -- current track loaded after playback ends (and when the",
    u"        -- user has cued a song without starting it). Returning",
    u"        -- nothing here was the live \"music: no nowPlaying\" loop -",
    u"        -- Larkspin showed a dead player while Music sat one play",
    u"        -- command away. Stopped gets a single attempt (no retry",
    u"        -- delays: a stopped player's track is either there or not).",
    u"        set maxAttempts to 8",
    u"        if pstate is \"stopped\" then set maxAttempts to 1",
    u"        if true then",
    u"            repeat with attemptIndex from 1 to maxAttempts",
    u"                try",
    u"                    set t to current track",
    u"                    try",
    u"                        set tname to name of t as string",
    u"                    end try",
    u"                    try",
    u"                        set aname to artist of t as string",
    u"                    end try",
    u"                    try",
    u"                        set alb to album of t as string",
    u"                    end try",
    u"                    try",
    u"                        set pid to persistent ID of t as string",
    u"                    end try",
    u"                    if pid is \"\" then",
    u"                        try",
    u"                            set dbid to database ID of t as string",
    u"                        end try",
    u"                        if dbid is missing value then set dbid to \"\"",
    u"                        if dbid is not \"\" then set pid to dbid",
    u"                    end if",
    u"                    try",
    u"                        set dur to duration of t",
    u"                    end try",
    u"                    if tname is missing value then set tname to \"\"",
    u"                    if aname is missing value then set aname to \"\"",
    u"                    if alb is missing value then set alb to \"\"",
    u"                    if pid is missing value then set pid to \"\"",
    u"                end try",
    u"                if (tname is not \"\") or (pid is not \"\") then exit repeat",
    u"                if attemptIndex is less than maxAttempts then delay 0.14",
    u"            end repeat",
    u"            try",
    u"                set pos to player position",
    u"            end try",
    u"        end if",
    u"    end tell",
    u"else",
    u"    set pstate to \"stopped\"",
    u"    set tname to \"\"",
    u"    set aname to \"\"",
    u"    set alb to \"\"",
    u"    set pid to \"\"",
    u"    set dbid to \"\"",
    u"    set pos to 0",
    u"    set dur to 0",
    u"    set rmode to \"off\"",
    u"end if",
    u"return pstate & \"|||\" & tname & \"|||\" & aname & \"|||\" & alb & \"|||\" & pid & \"|||\" & pos & \"|||\" & dur & \"|||\" & rmode",
};

// Looks the track up by persistent ID first, then by database ID unless that value is empty. Each
// lookup has its own try, so a failed one leaves t as missing value and the script goes on. Music
// not running, no track found and an outer error all reply with the empty text, which
// readTrackMetadata turns into none.
constexpr QStringView kTrackMetadata[] = {
    u"if application \"Music\" is running then",
    u"    tell application id \"com.apple.Music\"",
    u"        try",
    u"            set t to missing value",
    u"            try",
    u"                set t to (some track whose persistent ID is \"⟨pid⟩\")",
    u"            end try",
    u"            if t is missing value and \"⟨dbid⟩\" is not \"\" then",
    u"                try",
    u"                    set t to (some track whose database ID is (\"⟨dbid⟩\" as integer))",
    u"                end try",
    u"            end if",
    u"            if t is missing value then return \"\"",
    u"            set tname to \"\"",
    u"            set aname to \"\"",
    u"            set alb to \"\"",
    u"            try",
    u"                set tname to name of t as string",
    u"            end try",
    u"            try",
    u"                set aname to artist of t as string",
    u"            end try",
    u"            try",
    u"                set alb to album of t as string",
    u"            end try",
    u"            if tname is missing value then set tname to \"\"",
    u"            if aname is missing value then set aname to \"\"",
    u"            if alb is missing value then set alb to \"\"",
    u"            return tname & \"|||\" & aname & \"|||\" & alb",
    u"        on error",
    u"            return \"\"",
    u"        end try",
    u"    end tell",
    u"else",
    u"    return \"\"",
    u"end if",
};

// Every ID starts as kept, and only the cloud status "no longer available" drops it. A failed
// lookup or an unreadable status therefore keeps the ID. Each kept ID is followed by a comma, so
// the reply for two of them looks like "A,B,".
constexpr QStringView kPlayableIDs[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set out to \"\"",
    u"    repeat with theID in {⟨idList⟩}",
    u"      set keepIt to true",
    u"      try",
    u"        set t to (some track whose persistent ID is (theID as string))",
    u"        try",
    u"          if (cloud status of t as text) is \"no longer available\" then set keepIt to false",
    u"        end try",
    u"      end try",
    u"      if keepIt then set out to out & (theID as string) & \",\"",
    u"    end repeat",
    u"    return out",
    u"  end tell",
    u"else",
    u"  return \"\"",
    u"end if",
};

// Digits with an optional decimal point (at least one digit), then an
// optional exponent with at least one digit; one optional leading sign.
bool isStandardNotation(QStringView s)
{
    // Shared with the lambda by reference: each digits() call moves it past a run of digits and
    // returns the length of that run, 0 when there is none.
    qsizetype at = 0;
    const auto digits = [&] {
        const qsizetype from = at;
        while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
            ++at;
        }
        return at - from;
    };
    if (at < s.size() && (s[at] == u'+' || s[at] == u'-')) {
        ++at;
    }
    // Counts the digits on both sides of the point together, so "5." and ".5" pass while "." alone
    // does not.
    qsizetype mantissa = digits();
    if (at < s.size() && s[at] == u'.') {
        ++at;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (at < s.size() && (s[at] == u'e' || s[at] == u'E')) {
        ++at;
        if (at < s.size() && (s[at] == u'+' || s[at] == u'-')) {
            ++at;
        }
        // An exponent mark must be followed by digits: "1e5" and "1e-5" pass, "1e" and "1e+" do
        // not.
        if (digits() == 0) {
            return false;
        }
    }
    // Anything left over fails the text, so "12 s" is refused although it begins with a number.
    return at == s.size();
}

} // namespace

QString nowPlaying()
{
    return AppleScriptText::render(kNowPlaying);
}

// Gives 0 for whatever is not a finite number, so callers need no error path but cannot tell a bad
// field from a real zero. "1.5E+2" gives 150.
double finiteNumber(const QString& text)
{
    const QString s = text.trimmed();
    if (!isStandardNotation(s)) {
        return 0;
    }
    bool ok = false;
    // The C locale's reading: the point, never a comma, whatever the user's.
    const double value = s.toDouble(&ok);
    // Catches numbers of valid form that are too large for a double, such as "1e999".
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<MusicNowPlaying> readNowPlayingFields(const QString& output)
{
    const QStringList parts = output.split(kSeparator);
    // The repeat mode, the eighth field, may be missing and then reads as off. An empty reply
    // splits into a single piece and gives none.
    if (parts.size() < 7) {
        return std::nullopt;
    }
    MusicNowPlaying reading;
    reading.state = parts[0].trimmed();
    reading.title = parts[1].trimmed();
    reading.artist = parts[2].trimmed();
    reading.album = parts[3].trimmed();
    reading.persistentID = Normalizer::normalizeMusicPersistentID(parts[4]);
    reading.position = finiteNumber(parts[5]);
    reading.duration = finiteNumber(parts[6]);
    const QString repeat = parts.size() >= 8 ? parts[7].trimmed() : QStringLiteral("off");
    // Going through the enum means the stored text is always one that toString produces, whatever
    // the reply held.
    reading.repeatMode = toString(MusicScripts::normalizeRepeatMode(repeat));
    return reading;
}

// False only for the exact state "stopped" with all four texts empty. A stopped player with a
// loaded track still counts, and so does a playing one whose names could not be read. Position and
// duration have no say.
bool isMeaningfulReading(const MusicNowPlaying& reading)
{
    return !reading.title.isEmpty() || !reading.artist.isEmpty() || !reading.album.isEmpty() ||
           !reading.persistentID.isEmpty() || reading.state != u"stopped";
}

std::optional<QString> trackMetadata(const QString& persistentID)
{
    const QString trimmed = persistentID.trimmed();
    // The value lands inside a quoted AppleScript string, where an unescaped quote would end the
    // string early.
    const QString pid = AppleScriptText::escaped(trimmed);
    if (pid.isEmpty()) {
        return std::nullopt;
    }
    // Worked out from the trimmed ID rather than the escaped one, so that added escape characters
    // cannot affect it.
    const QString dbid = AppleScriptText::escaped(MusicPlayScripts::databaseIDFallback(trimmed));
    return AppleScriptText::render(kTrackMetadata, {{u"pid", pid}, {u"dbid", dbid}});
}

std::optional<MusicTrackMetadata> readTrackMetadata(const QString& reply)
{
    const QStringList parts = reply.split(kSeparator);
    if (parts.size() < 3) {
        return std::nullopt;
    }
    MusicTrackMetadata metadata{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()};
    // One filled field is enough: "Song||||||" gives a title with empty artist and album, while
    // "||||||" alone gives none.
    if (metadata.title.isEmpty() && metadata.artist.isEmpty() && metadata.album.isEmpty()) {
        return std::nullopt;
    }
    return metadata;
}

// Keeps the order and any duplicates, and drops the IDs that have no script form.
QStringList playableCandidates(const QStringList& ids)
{
    QStringList candidates;
    for (const QString& id : ids) {
        const QString form = Normalizer::appleScriptMusicPersistentID(id);
        if (!form.isEmpty()) {
            candidates.append(form);
        }
    }
    return candidates;
}

QString playableIDs(const QStringList& candidates)
{
    // The list's items without its braces: the script supplies those.
    const QString list = MusicPlayScripts::appleScriptList(candidates);
    // Cuts the first and last characters: a list text of {x, y} has 6 characters, and sliced(1, 4)
    // leaves x, y. The view borrows from list, which must stay alive until render returns.
    return AppleScriptText::render(kPlayableIDs, {{u"idList", QStringView(list).sliced(1, list.size() - 2)}});
}

std::optional<QStringList> keepPlayable(const QStringList& ids, const QString& reply)
{
    QSet<QString> playable;
    // Skipping empty parts drops the piece after the reply's closing comma.
    for (const QString& piece : reply.split(u',', Qt::SkipEmptyParts)) {
        const QString id = Normalizer::normalizeMusicPersistentID(piece);
        if (!id.isEmpty()) {
            playable.insert(id);
        }
    }
    // Music not running replies with an empty text, so a reply without a usable ID gives none
    // rather than an empty list that would read as nothing being playable.
    if (playable.isEmpty()) {
        return std::nullopt;
    }
    QStringList kept;
    // Both sides are compared in normalised form, but the entries are returned as they came, in
    // their order and with duplicates. The result is empty when the reply names only other IDs.
    for (const QString& id : ids) {
        if (playable.contains(Normalizer::normalizeMusicPersistentID(id))) {
            kept.append(id);
        }
    }
    return kept;
}

} // namespace larkspin::MusicReadScripts
