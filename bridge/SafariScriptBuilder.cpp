/*
 * Builds two AppleScript programs as plain text, line by line, and joins the lines with newlines;
 * nothing is run here. Both walk Safari's windows and tabs, read each tab's address into the
 * script variable u and put it through the same YouTube test. One stops at the first match and
 * gives that tab a chosen address, the other gives every matching tab its own address again.
 */
#include "bridge/SafariScriptBuilder.h"

#include "platform/AppleScriptText.h"

#include <QStringList>

namespace larkspin::SafariScriptBuilder {

namespace {

// Gives the opening line of an AppleScript if block, so the caller must have set u beforehand and
// must add the matching "end if". It looks for the names anywhere in the address: m.youtube.com,
// for example, passes through youtube.com.
QString youTubeHostTest()
{
    return QStringLiteral("if (u contains %1) or (u contains %2) or (u contains %3) then")
        .arg(AppleScriptText::quoted(u"youtube.com"), AppleScriptText::quoted(u"youtu.be"),
             AppleScriptText::quoted(u"music.youtube.com"));
}

QString indent(int spaces)
{
    return QString(spaces, QLatin1Char(' '));
}

} // namespace

// The target goes into the script as code, unquoted, so a literal address must arrive already
// quoted. For "u" the last step becomes "set URL of foundTab to u", with u read from that tab just
// before.
QString wakeScript(const QString& reloadTarget)
{
    // In AppleScript "exit repeat" leaves only the inner loop, hence the second test that ends the
    // walk over the windows. The try block passes over a tab whose address cannot be read.
    const QStringList lines = {
        QStringLiteral("tell application \"Safari\""),
        QStringLiteral("    if not (exists window 1) then return"),
        QStringLiteral("    set foundTab to missing value"),
        QStringLiteral("    set foundWin to missing value"),
        QStringLiteral("    repeat with w in windows"),
        QStringLiteral("        repeat with t in tabs of w"),
        QStringLiteral("            try"),
        QStringLiteral("                set u to URL of t"),
        QStringLiteral("                if u is not missing value then"),
        indent(20) + youTubeHostTest(),
        QStringLiteral("                        set foundTab to t"),
        QStringLiteral("                        set foundWin to w"),
        QStringLiteral("                        exit repeat"),
        QStringLiteral("                    end if"),
        QStringLiteral("                end if"),
        QStringLiteral("            end try"),
        QStringLiteral("        end repeat"),
        QStringLiteral("        if foundTab is not missing value then exit repeat"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    if foundTab is not missing value then"),
        QStringLiteral("        -- Reload the tab's own address in place: that resumes a suspended"),
        QStringLiteral("        -- page without selecting the tab."),
        QStringLiteral("        -- Setting the current tab is banned on automatic paths: it takes"),
        QStringLiteral("        -- away what the person was looking at."),
        QStringLiteral("        -- The playback position is given up; the focus never is."),
        QStringLiteral("        set u to URL of foundTab"),
        QStringLiteral("        set URL of foundTab to ") + reloadTarget,
        QStringLiteral("    end if"),
        QStringLiteral("end tell"),
    };
    return lines.join(QLatin1Char('\n'));
}

QString reloadAllScript()
{
    // The assignment sits inside the try block, so a tab that refuses it does not keep the later
    // ones from being reloaded.
    const QStringList lines = {
        QStringLiteral("tell application \"Safari\""),
        QStringLiteral("    if not (exists window 1) then return"),
        QStringLiteral("    repeat with w in windows"),
        QStringLiteral("        repeat with t in tabs of w"),
        QStringLiteral("            try"),
        QStringLiteral("                set u to URL of t"),
        QStringLiteral("                if u is not missing value then"),
        indent(20) + youTubeHostTest(),
        QStringLiteral("                        set URL of t to u"),
        QStringLiteral("                    end if"),
        QStringLiteral("                end if"),
        QStringLiteral("            end try"),
        QStringLiteral("        end repeat"),
        QStringLiteral("    end repeat"),
        QStringLiteral("end tell"),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace larkspin::SafariScriptBuilder
