/*
 * Builds the AppleScript texts that control the player, and converts values and replies between
 * the two sides. A builder hands one of the line tables to render together with the values for its
 * marks; those that take a double or a link check it first and give nothing when it cannot be
 * used. The reads, the seek, the volume change, the toggle and the pause test for a running app
 * outside the tell block, because telling a closed app to do something would start it. Nothing is
 * remembered between calls.
 */
#include "sources/music/MusicScripts.h"

#include "platform/AppleScriptText.h"
#include "core/HostPolicy.h"

#include <QLocale>
#include <QUrl>

#include <cmath>

namespace larkspin::MusicScripts {

using AppleScriptText::render;

namespace {

// Script texts, one entry a line. A mark ⟨name⟩ is where a value goes.

constexpr QStringView kSkip[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\" to ⟨command⟩",
    u"end if",
};

// A playing app is left as it is, so sending this twice does no harm. With no current track the
// try block swallows the error, and the script ends without starting anything.
constexpr QStringView kResume[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    if player state is paused then",
    u"      playpause",
    u"    else if player state is not playing then",
    u"      try",
    u"        set t to current track",
    u"        play t",
    u"      end try",
    u"    end if",
    u"  end tell",
    u"end if",
};

// Reading the player state makes the script depend on a reply from the app. There is no try block,
// so a refusal comes out as a script error and cannot be mistaken for an answer.
constexpr QStringView kAutomationProbe[] = {
    u"tell application id \"com.apple.Music\"",
    u"    if not running then launch",
    u"    return (player state as string)",
    u"end tell",
};

// The returned words are the ones musicToggleResultFromString knows, so a word changed here must
// change in its table too. Only the stopped branch has a try block: an error while pausing or
// resuming fails the whole script instead of giving "no-context".
constexpr QStringView kTogglePlayPause[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"    tell application id \"com.apple.Music\"",
    u"        if player state is playing then",
    u"            pause",
    u"            return \"paused\"",
    u"        else if player state is paused then",
    u"            playpause",
    u"            return \"playing\"",
    u"        else",
    u"            try",
    u"                set t to current track",
    u"                play t",
    u"                return \"playing\"",
    u"            on error",
    u"                return \"no-context\"",
    u"            end try",
    u"        end if",
    u"    end tell",
    u"else",
    u"    return \"not-running\"",
    u"end if",
};

// "not-playing" covers both a paused and a stopped player. It has no MusicToggleResult, so this
// reply cannot be read with musicToggleResultFromString.
constexpr QStringView kPauseIfPlaying[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"    tell application id \"com.apple.Music\"",
    u"        if player state is playing then",
    u"            pause",
    u"            return \"paused\"",
    u"        end if",
    u"        return \"not-playing\"",
    u"    end tell",
    u"else",
    u"    return \"not-running\"",
    u"end if",
};

// The mode has a try block of its own: if the app refuses it, shuffle itself has already been
// switched.
constexpr QStringView kSetShuffle[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    set shuffle enabled to ⟨enabled⟩",
    u"    try",
    u"      set shuffle mode to songs",
    u"    end try",
    u"  end tell",
    u"end if",
};

// A seek the app refuses is swallowed, so the script's success does not prove that the position
// moved.
constexpr QStringView kSetPlayerPosition[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      set player position to ⟨seconds⟩",
    u"    end try",
    u"  end tell",
    u"end if",
};

constexpr QStringView kPlayerVolume[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      return (sound volume as integer)",
    u"    on error",
    u"      return \"\"",
    u"    end try",
    u"  end tell",
    u"else",
    u"  return \"\"",
    u"end if",
};

constexpr QStringView kSetPlayerVolume[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      set sound volume to ⟨volume⟩",
    u"    end try",
    u"  end tell",
    u"end if",
};

// A closed app and a failed read also answer "off", so that reply alone does not prove repeat is
// off.
constexpr QStringView kRepeatMode[] = {
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      if (song repeat) is one then",
    u"        return \"one\"",
    u"      else if (song repeat) is all then",
    u"        return \"all\"",
    u"      else",
    u"        return \"off\"",
    u"      end if",
    u"    on error",
    u"      return \"off\"",
    u"    end try",
    u"  end tell",
    u"else",
    u"  return \"off\"",
    u"end if",
};

// Reading and stepping happen in one script, so the step starts from the app's own mode and not
// from a reading that may be old. The answer is the mode just requested; unlike kSetRepeatMode, it
// is not read back.
constexpr QStringView kCycleRepeatMode[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      set currentRepeat to (song repeat)",
    u"      if currentRepeat is off then",
    u"        set song repeat to all",
    u"        return \"all\"",
    u"      else if currentRepeat is all then",
    u"        set song repeat to one",
    u"        return \"one\"",
    u"      else",
    u"        set song repeat to off",
    u"        return \"off\"",
    u"      end if",
    u"    on error",
    u"      return \"off\"",
    u"    end try",
    u"  end tell",
    u"else",
    u"  return \"off\"",
    u"end if",
};

// The mark stands twice, each time inside a string literal that the script compares. A word other
// than "all" or "one" switches repeat off.
constexpr QStringView kSetRepeatMode[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    try",
    u"      if \"⟨mode⟩\" is \"all\" then",
    u"        set song repeat to all",
    u"      else if \"⟨mode⟩\" is \"one\" then",
    u"        set song repeat to one",
    u"      else",
    u"        set song repeat to off",
    u"      end if",
    u"      if (song repeat) is one then",
    u"        return \"one\"",
    u"      else if (song repeat) is all then",
    u"        return \"all\"",
    u"      else",
    u"        return \"off\"",
    u"      end if",
    u"    on error",
    u"      return \"off\"",
    u"    end try",
    u"  end tell",
    u"else",
    u"  return \"off\"",
    u"end if",
};

// Loading takes time, so the script tries up to 12 times with half a second before each, about 6
// seconds of waiting at most. The try block inside the loop lets a pass fail, for instance while
// no track is loaded, without ending the later ones. It returns no status, even when playback
// never started.
constexpr QStringView kOpenAndPlay[] = {
    u"tell application id \"com.apple.Music\" to launch",
    u"if application id \"com.apple.Music\" is running then",
    u"  tell application id \"com.apple.Music\"",
    u"    open location \"⟨url⟩\"",
    u"    repeat with i from 1 to 12",
    u"      delay 0.5",
    u"      try",
    u"        if (player state as string) is \"playing\" then exit repeat",
    u"        -- Context comes from the just-opened location; still avoid",
    u"        -- the bare verb (SharePlay/LiveLink incident): resume via",
    u"        -- playpause when paused, play the loaded track by reference.",
    u"        if player state is paused then",
    u"          playpause",
    u"        else",
    u"          play (current track)",
    u"        end if",
    u"      end try",
    u"    end repeat",
    u"  end tell",
    u"end if",
};

// Where a Music location may come from: the catalogue's own links.
constexpr QStringView kLocationDomain = u"apple.com";

} // namespace

QString nextTrack()
{
    // The command is a fixed phrase placed outside any string literal, where escaping would not
    // protect the script; outside text must not be passed through this mark.
    return render(kSkip, {{u"command", u"next track"}});
}

QString previousTrack()
{
    return render(kSkip, {{u"command", u"previous track"}});
}

QString resume()
{
    return render(kResume);
}

QString togglePlayPause()
{
    return render(kTogglePlayPause);
}

QString pauseIfPlaying()
{
    return render(kPauseIfPlaying);
}

QString setShuffle(bool enabled)
{
    return render(kSetShuffle, {{u"enabled", enabled ? u"true" : u"false"}});
}

// For example, 83.25 stays "83.25", 90 is first written "90" and then becomes "90.0", and -3 gives
// "0.0".
std::optional<QString> seekSecondsText(double seconds)
{
    // This must come before the sign test: not-a-number fails every comparison, so it would
    // otherwise become "0.0" and send the player back to the start.
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    // Negative zero too: the app is never told "-0.0".
    if (!(seconds > 0)) {
        return QStringLiteral("0.0");
    }
    // 'f' with the shortest round-trip precision: fewest significant digits,
    // padded with zeros rather than written with an exponent.
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) {
        text += u".0";
    }
    return text;
}

std::optional<QString> setPlayerPosition(double seconds)
{
    const std::optional<QString> text = seekSecondsText(seconds);
    if (!text) {
        return std::nullopt;
    }
    return render(kSetPlayerPosition, {{u"seconds", *text}});
}

QString playerVolume()
{
    return render(kPlayerVolume);
}

// The app counts from 0 to 100, the caller from 0 to 1: "73" gives 0.73, and "130" is held at 1.0.
std::optional<double> playerVolumeFromReply(const QString& reply)
{
    bool ok = false;
    const double value = reply.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return std::clamp(value / 100.0, 0.0, 1.0);
}

// 0.125 makes 12.5 and rounds to 13, while 1.7 is first cut to 1.0 and gives 100. Infinities pass
// as the nearest end of the range, unlike in a seek.
std::optional<int> volumePercent(double fraction)
{
    // Not-a-number would slip through both the comparison and std::min, and converting it to an
    // int is undefined.
    if (std::isnan(fraction)) {
        return std::nullopt;
    }
    if (fraction <= 0) {
        return 0;
    }
    // std::round takes halves away from zero.
    return static_cast<int>(std::round(std::min(fraction, 1.0) * 100.0));
}

std::optional<QString> setPlayerVolume(double fraction)
{
    const std::optional<int> volume = volumePercent(fraction);
    if (!volume) {
        return std::nullopt;
    }
    return render(kSetPlayerVolume, {{u"volume", QString::number(*volume)}});
}

QString repeatMode()
{
    return render(kRepeatMode);
}

QString cycleRepeatMode()
{
    return render(kCycleRepeatMode);
}

QString setRepeatMode(MusicRepeatMode mode)
{
    // One of three fixed words: inserted as it is.
    return render(kSetRepeatMode, {{u"mode", toString(mode)}});
}

// The order of the tests decides the result, since codes and words are searched for anywhere in
// the text. A code is therefore found inside a longer reply too, while the digits must be the
// entire text.
MusicRepeatMode normalizeRepeatMode(const QString& text)
{
    const QString s = text.trimmed().toLower();
    if (s == u"1" || s.contains(u"krp1")) {
        return MusicRepeatMode::one;
    }
    if (s == u"2" || s.contains(u"krpa")) { // "krpall" contains "krpa"
        return MusicRepeatMode::all;
    }
    if (s == u"0" || s.contains(u"krp0")) {
        return MusicRepeatMode::off;
    }
    if (s.contains(u"one")) {
        return MusicRepeatMode::one;
    }
    // "on" and "true" must match whole: a plain yes names no mode, and it is taken as repeating
    // everything.
    if (s.contains(u"all") || s == u"on" || s == u"true") {
        return MusicRepeatMode::all;
    }
    return MusicRepeatMode::off;
}

bool isOpenableLocation(const QUrl& location)
{
    if (!location.isValid()) {
        return false;
    }
    const QString scheme = location.scheme();
    const bool knownScheme = scheme.compare(u"music", Qt::CaseInsensitive) == 0 ||
                             scheme.compare(u"https", Qt::CaseInsensitive) == 0 ||
                             scheme.compare(u"http", Qt::CaseInsensitive) == 0;
    // Both halves must hold: a "file:" link is refused even when its host is apple.com, and an
    // "https:" link is refused on a host outside that domain.
    return knownScheme && HostPolicy::isHostInDomain(location.host(), kLocationDomain);
}

std::optional<QString> openAndPlay(const QUrl& location)
{
    // Tested here as well, so a caller that skips isOpenableLocation still gets no script for a
    // refused link.
    if (!isOpenableLocation(location)) {
        return std::nullopt;
    }
    // The encoded form holds no quote, backslash, space or line break.
    const QString text = location.toString(QUrl::FullyEncoded);
    return render(kOpenAndPlay, {{u"url", AppleScriptText::escaped(text)}});
}

QString automationProbe()
{
    return render(kAutomationProbe);
}

} // namespace larkspin::MusicScripts
