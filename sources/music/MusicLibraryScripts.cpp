/*
 * Builds AppleScript source as text; running it is left to the caller. A builder fills its own
 * Writer line by line: usually a frame that tests whether the app is running, then the body, then
 * the closing lines. Builders of track rows set tid, tname, tartist and talbum, join them through
 * kRow and append fieldHandlers, because kRow calls a handler defined there. Playlist and track
 * clauses are pasted into "set p to" and "set t to" lines, so each has to be one complete
 * AppleScript expression. No state is shared between calls.
 */
#include "sources/music/MusicLibraryScripts.h"

#include "platform/AppleScriptText.h"
#include "core/Normalizer.h"
#include "titles/TitleCleaner.h"
#include "sources/music/MusicPlayScripts.h"

namespace larkspin::MusicLibraryScripts {

namespace {

// Addresses the app by bundle identifier, so the scripts do not depend on its display name.
// Testing "is running" on this expression does not start the app.
const QString kApp = QStringLiteral("application id \"com.apple.Music\"");

// A stored name may hold the row's separators ("|||", a line feed) or a
// backslash: each field leaves the script with "\\" for a backslash, "\p"
// for "|", "\n" for a line feed and "\r" for a return, so that no field can
// end its row or its field early (MusicLibraryReplies reads them back).
constexpr QStringView kFieldHandlers[] = {
    u"on rowField(v)",
    u"    set t to v as string",
    u"    if t does not contain \"\\\\\" and t does not contain \"|\" and t does not contain linefeed and t does not contain return then return t",
    u"    set t to my swapped(t, \"\\\\\", \"\\\\\\\\\")",
    u"    set t to my swapped(t, \"|\", \"\\\\p\")",
    u"    set t to my swapped(t, linefeed, \"\\\\n\")",
    u"    return my swapped(t, return, \"\\\\r\")",
    u"end rowField",
    u"on swapped(t, a, b)",
    u"    set saved to AppleScript's text item delimiters",
    u"    set AppleScript's text item delimiters to a",
    u"    set parts to text items of t",
    u"    set AppleScript's text item delimiters to b",
    u"    set t to parts as string",
    u"    set AppleScript's text item delimiters to saved",
    u"    return t",
    u"end swapped",
};

// A script written line by line, four spaces a nesting level.
class Writer {
public:
    // Writes at the current depth: with depth_ at 2 the line gets 8 leading spaces.
    Writer& line(const QString& text)
    {
        lines_.append(QString(depth_ * 4, u' ') + text);
        return *this;
    }
    // Writes the header at the old depth and then goes one deeper, so the body is indented and the
    // header is not. Each open needs one matching close.
    Writer& open(const QString& text)
    {
        line(text);
        ++depth_;
        return *this;
    }
    // Steps back before writing, so the end line stands directly under the line that opened the
    // block.
    Writer& close(const QString& text)
    {
        --depth_;
        return line(text);
    }
    // Ends a try block's body and starts its error branch.
    Writer& onError()
    {
        // With "try" at depth 2 its body is at depth 3: close puts "on error" back at 2 and the
        // increment returns to 3 for the branch. The block therefore still takes exactly one close
        // with "end try".
        close(QStringLiteral("on error"));
        ++depth_;
        return *this;
    }
    // The launch line (when asked), the is-running test and the tell block.
    Writer& openFrame(bool launch)
    {
        // Launching has to come before the test, which would otherwise skip the whole body for an
        // app that is not running.
        if (launch) {
            line(QStringLiteral("tell %1 to launch").arg(kApp));
        }
        // Two levels are opened here, the test and the tell block. A builder ends them with
        // closeFrame, or closes both by hand when it needs another ending.
        open(QStringLiteral("if %1 is running then").arg(kApp));
        return open(QStringLiteral("tell %1").arg(kApp));
    }
    Writer& closeFrame()
    {
        // The final return is reached when the app is not running and also when the body ends
        // without returning, so both cases answer the empty text.
        close(QStringLiteral("end tell"));
        close(QStringLiteral("end if"));
        return line(QStringLiteral("return \"\""));
    }
    // `name` set to the property read as text, or kept empty when the read
    // fails or the property is missing.
    Writer& readProperty(const QString& name, const QString& expression)
    {
        // The default is set before the try block, so a failed read inside a loop leaves "" and
        // not the value of the previous track.
        line(QStringLiteral("set %1 to \"\"").arg(name));
        open(QStringLiteral("try"));
        line(QStringLiteral("set v to %1").arg(expression));
        line(QStringLiteral("if v is not missing value then set %1 to v as string").arg(name));
        return close(QStringLiteral("end try"));
    }
    // tid, tname, tartist and talbum of the track t.
    Writer& readRow()
    {
        // These variable names are the ones kRow reads, so the two must change together. Each read
        // has its own try block: a track whose album fails still gives its ID, name and artist.
        readProperty(QStringLiteral("tid"), QStringLiteral("persistent ID of t"));
        readProperty(QStringLiteral("tname"), QStringLiteral("name of t"));
        readProperty(QStringLiteral("tartist"), QStringLiteral("artist of t"));
        return readProperty(QStringLiteral("talbum"), QStringLiteral("album of t"));
    }
    // The handlers that escape a row's fields (kFieldHandlers), after the
    // script's own lines.
    Writer& fieldHandlers()
    {
        // Added without line(), as the handlers carry their own indentation and belong at the
        // script's top level. In rowField the backslash is swapped first: "a|b" becomes "a\pb",
        // but with "|" swapped first the backslash pass would double the new backslash and the
        // text would read back wrongly.
        for (const QStringView handlerLine : kFieldHandlers) {
            lines_.append(handlerLine.toString());
        }
        return *this;
    }
    QString text() const { return lines_.join(u'\n'); }

private:
    QStringList lines_;
    int depth_ = 0;
};

// "my" sends the call to the script's own handler; inside a tell block it would otherwise go to
// the app. Since each "|" in a field becomes "\p", a name "A|||B" leaves as "A\p\p\pB" and the
// separator occurs only between fields.
const QString kRow = QStringLiteral("my rowField(tid) & \"|||\" & my rowField(tname) & \"|||\" & my rowField(tartist) & "
                                    "\"|||\" & my rowField(talbum)");

} // namespace

QString libraryClause()
{
    return QStringLiteral("library playlist 1");
}

// When no playlist matches, evaluating the clause raises a script error. bulkTrackRows turns that
// into NOPLAYLIST, firstTrackRow into the empty text, and perTrackRows lets it end the script.
QString userPlaylistClause(const QString& playlistID)
{
    return QStringLiteral("(first user playlist whose persistent ID is %1)").arg(AppleScriptText::quoted(playlistID));
}

QString playlistNameClause(const QString& name)
{
    return QStringLiteral("(first playlist whose name is %1)").arg(AppleScriptText::quoted(name));
}

// The ID is normalised before it is quoted, so the literal holds exactly the normalised form. An
// ID that matches no track raises an error, which setLoved and fetchLoved catch.
QString libraryTrackClause(const QString& persistentID)
{
    return QStringLiteral("(some track of library playlist 1 whose persistent ID is %1)")
        .arg(AppleScriptText::quoted(Normalizer::appleScriptMusicPersistentID(persistentID)));
}

// Reads the playlist as whole columns and then pairs them by index into rows. That takes four
// property requests, or five with lovedOnly, however long the playlist is.
QString bulkTrackRows(const QString& playlistClause, bool lovedOnly)
{
    // The first four entries stand in the same order as names further down, which pairs with them
    // by index; a new column has to keep that order.
    const QStringList lists = {QStringLiteral("trackIDs"),    QStringLiteral("trackNames"),
                               QStringLiteral("trackArtists"), QStringLiteral("trackAlbums"),
                               QStringLiteral("trackLoved"),   QStringLiteral("rowText")};
    Writer w;
    // The lists are properties of a script object because AppleScript reaches items through such a
    // reference much faster than through a plain list variable, which counts with thousands of
    // tracks.
    w.open(QStringLiteral("script bulk"));
    for (const QString& list : lists) {
        w.line(QStringLiteral("property %1 : {}").arg(list));
    }
    w.close(QStringLiteral("end script"));
    w.open(QStringLiteral("with timeout of 20 seconds"));
    w.openFrame(true);
    w.open(QStringLiteral("try"));
    // Just the clause is inside the try block, so NOPLAYLIST means that the playlist was not
    // found. An error in the property reads below ends the script as an error instead.
    w.line(QStringLiteral("set p to ") + playlistClause);
    w.onError().line(QStringLiteral("return \"NOPLAYLIST\""));
    w.close(QStringLiteral("end try"));
    if (lovedOnly) {
        w.line(QStringLiteral("set bulk's trackLoved to loved of every track of p"));
    }
    w.line(QStringLiteral("set bulk's trackIDs to persistent ID of every track of p"));
    w.line(QStringLiteral("set bulk's trackNames to name of every track of p"));
    w.line(QStringLiteral("set bulk's trackArtists to artist of every track of p"));
    w.line(QStringLiteral("set bulk's trackAlbums to album of every track of p"));
    // The tell block ends early, since pairing the lists needs nothing more from the app. The "if"
    // of the frame stays open until after the rows are joined.
    w.close(QStringLiteral("end tell"));
    w.line(QStringLiteral("set n to count of bulk's trackIDs"));
    // The columns come from separate requests, and the library can change between them. With 3 IDs
    // but 2 names, index 3 would have no name and earlier rows could mix two tracks, so unequal
    // counts give up the whole read.
    QString mismatch = QStringLiteral("if (count of bulk's trackNames) is not n or (count of bulk's trackArtists) is "
                                      "not n or (count of bulk's trackAlbums) is not n");
    if (lovedOnly) {
        // Compared just in this mode: without lovedOnly the list was never filled and its count of
        // 0 would always differ for a playlist with tracks.
        mismatch += QStringLiteral(" or (count of bulk's trackLoved) is not n");
    }
    w.line(mismatch + QStringLiteral(" then return \"MISMATCH\""));
    w.open(QStringLiteral("repeat with i from 1 to n"));
    if (lovedOnly) {
        // Unloved tracks are skipped here, not removed from the lists, so that i points at the
        // same track in each column.
        w.open(QStringLiteral("if item i of bulk's trackLoved is true then"));
    }
    const QStringList names = {QStringLiteral("tid"), QStringLiteral("tname"), QStringLiteral("tartist"),
                               QStringLiteral("talbum")};
    for (int i = 0; i < names.size(); ++i) {
        // The loop runs in C++ and writes one pair of lines for each field; the i inside the text
        // is the script's own counter. The first pass gives "set tid to item i of bulk's
        // trackIDs".
        w.line(QStringLiteral("set %1 to item i of bulk's %2").arg(names[i], lists[i]));
        // Without this, the "as string" in rowField would turn a missing value into the words
        // "missing value".
        w.line(QStringLiteral("if %1 is missing value then set %1 to \"\"").arg(names[i]));
    }
    w.line(QStringLiteral("set end of bulk's rowText to ") + kRow);
    if (lovedOnly) {
        w.close(QStringLiteral("end if"));
    }
    w.close(QStringLiteral("end repeat"));
    // Turning a list into text puts the delimiters between its items, so the rows are joined by
    // line feeds with none at the end. It is set after the loop, and the default used here is put
    // back afterwards.
    w.line(QStringLiteral("set AppleScript's text item delimiters to linefeed"));
    w.line(QStringLiteral("set joined to (bulk's rowText) as text"));
    w.line(QStringLiteral("set AppleScript's text item delimiters to \"\""));
    w.line(QStringLiteral("return joined"));
    w.close(QStringLiteral("end if"));
    // Outside the "if", so this is the answer when the app is still not running after the launch
    // line.
    w.line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end timeout"));
    return w.fieldHandlers().text();
}

// Each track is read in its own try block, so one that raises an error costs its own row and not
// the reply. The price is several requests for each track.
QString perTrackRows(const QString& playlistClause, bool lovedOnly)
{
    Writer w;
    w.openFrame(true);
    w.line(QStringLiteral("set out to \"\""));
    // Not in a try block: a clause that fails ends the script with an error, so the caller gets no
    // reply rather than an empty list.
    w.line(QStringLiteral("set p to ") + playlistClause);
    w.open(QStringLiteral("repeat with t in tracks of p"));
    w.open(QStringLiteral("try"));
    if (lovedOnly) {
        w.open(QStringLiteral("if loved of t is true then"));
    }
    w.readRow();
    // Every row ends with a line feed, the last one too, unlike the joined reply of bulkTrackRows.
    w.line(QStringLiteral("set out to out & %1 & linefeed").arg(kRow));
    if (lovedOnly) {
        w.close(QStringLiteral("end if"));
    }
    w.close(QStringLiteral("end try"));
    w.close(QStringLiteral("end repeat"));
    w.line(QStringLiteral("return out"));
    return w.closeFrame().fieldHandlers().text();
}

QString playlists()
{
    Writer w;
    w.openFrame(true);
    w.line(QStringLiteral("set out to \"\""));
    w.line(QStringLiteral("set plist to user playlists"));
    w.open(QStringLiteral("repeat with p in plist"));
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set k to special kind of p"));
    // An allow list: a playlist of another special kind gets no row. A playlist whose kind, ID or
    // name cannot be read is skipped by the try block around it.
    w.open(QStringLiteral("if k is none or k is folder or k is Genius or k is Purchased Music then"));
    w.line(QStringLiteral("set out to out & my rowField(persistent ID of p) & \"|||\" & my rowField(name of p) & "
                          "linefeed"));
    w.close(QStringLiteral("end if"));
    w.close(QStringLiteral("end try"));
    w.close(QStringLiteral("end repeat"));
    w.line(QStringLiteral("return out"));
    return w.closeFrame().fieldHandlers().text();
}

QString firstTrackRow(const QString& playlistClause)
{
    Writer w;
    w.openFrame(true);
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set p to ") + playlistClause);
    // An empty playlist has no item 1 and raises an error, so it gives the same empty text as a
    // playlist that was not found.
    w.line(QStringLiteral("set t to item 1 of (tracks of p)"));
    w.readRow();
    w.line(QStringLiteral("return ") + kRow);
    w.onError().line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end try"));
    return w.closeFrame().fieldHandlers().text();
}

QString favoriteSongsPreview(const QStringList& playlistNames)
{
    QStringList quoted;
    for (const QString& name : playlistNames) {
        // Each name is quoted by itself before joining, so a comma or quote inside a name cannot
        // split the list. With no names the list is {} and the loop is skipped.
        quoted.append(AppleScriptText::quoted(name));
    }
    Writer w;
    w.openFrame(true);
    w.line(QStringLiteral("set candidateNames to {%1}").arg(quoted.join(QStringLiteral(", "))));
    w.open(QStringLiteral("repeat with candidateName in candidateNames"));
    w.open(QStringLiteral("try"));
    // A name without a playlist, or a playlist without tracks, raises an error that the try block
    // swallows, and the loop goes on to the next name. The order of playlistNames is thus the
    // order of preference.
    w.line(QStringLiteral("set p to first playlist whose name is candidateName"));
    w.line(QStringLiteral("set t to item 1 of (tracks of p)"));
    w.readRow();
    w.open(QStringLiteral("if tid is \"\" then"));
    // In its own try block, so that a failing database ID leaves tid empty but still returns the
    // row.
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set tid to database ID of t as string"));
    w.close(QStringLiteral("end try"));
    w.close(QStringLiteral("end if"));
    w.line(QStringLiteral("return ") + kRow);
    w.close(QStringLiteral("end try"));
    w.close(QStringLiteral("end repeat"));
    return w.closeFrame().fieldHandlers().text();
}

QString firstLovedTrackRow()
{
    Writer w;
    w.openFrame(true);
    w.line(QStringLiteral("set p to library playlist 1"));
    w.open(QStringLiteral("repeat with t in tracks of p"));
    w.open(QStringLiteral("try"));
    // The return below ends the script at the first loved track. A library with none is walked to
    // its end and falls through to the empty text; a track that raises an error is passed over.
    w.open(QStringLiteral("if loved of t is true then"));
    w.readRow();
    w.line(QStringLiteral("return ") + kRow);
    w.close(QStringLiteral("end if"));
    w.close(QStringLiteral("end try"));
    w.close(QStringLiteral("end repeat"));
    return w.closeFrame().fieldHandlers().text();
}

QString searchLibrary(const QString& query)
{
    Writer w;
    // No launch line, so a search while the app is closed answers the empty text.
    w.openFrame(false);
    w.line(QStringLiteral("set out to \"\""));
    w.line(QStringLiteral("set n to 0"));
    w.line(QStringLiteral("set found to (search library playlist 1 for %1 only songs)")
               .arg(AppleScriptText::quoted(query)));
    w.open(QStringLiteral("repeat with t in found"));
    w.open(QStringLiteral("try"));
    w.readRow();
    w.line(QStringLiteral("set out to out & %1 & linefeed").arg(kRow));
    w.close(QStringLiteral("end try"));
    // Counted outside the try block, so tracks that fail count as well: the loop visits at most 60
    // tracks, however many were found.
    w.line(QStringLiteral("set n to n + 1"));
    w.line(QStringLiteral("if n is greater than or equal to 60 then exit repeat"));
    w.close(QStringLiteral("end repeat"));
    w.line(QStringLiteral("return out"));
    return w.closeFrame().fieldHandlers().text();
}

// Nested try blocks turn a missing track, missing artwork and a failed write into the same empty
// text. No field handlers are added, because the reply is a path and not a row.
QString artworkExtraction(const QString& trackClause, const QString& path)
{
    const QString quotedPath = AppleScriptText::quoted(path);
    Writer w;
    w.openFrame(true);
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set t to ") + trackClause);
    w.line(QStringLiteral("set artData to missing value"));
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set artData to data of artwork 1 of t"));
    w.onError().line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end try"));
    w.line(QStringLiteral("if artData is missing value then return \"\""));
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set outFile to POSIX file %1").arg(quotedPath));
    w.line(QStringLiteral("set outRef to open for access outFile with write permission"));
    // Empties the file before writing. Otherwise 50 KB written over an old 80 KB file would keep
    // the last 30 KB of the old data.
    w.line(QStringLiteral("set eof of outRef to 0"));
    w.line(QStringLiteral("write artData to outRef"));
    w.line(QStringLiteral("close access outRef"));
    w.line(QStringLiteral("return ") + quotedPath);
    w.onError();
    // Closes a file left open by a failed write. Its own try block is needed because the error may
    // have come from opening, when there is nothing to close.
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("close access outRef"));
    w.close(QStringLiteral("end try"));
    w.line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end try"));
    w.onError().line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end try"));
    return w.closeFrame().text();
}

QString setLoved(const QString& persistentID, bool loved)
{
    Writer w;
    w.openFrame(true);
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set t to ") + libraryTrackClause(persistentID));
    w.line(QStringLiteral("set loved of t to ") + (loved ? QStringLiteral("true") : QStringLiteral("false")));
    w.line(QStringLiteral("return \"1\""));
    w.onError().line(QStringLiteral("return \"0\""));
    w.close(QStringLiteral("end try"));
    // The frame is closed by hand because closeFrame ends with the empty text, while here an app
    // that is not running must answer "0".
    w.close(QStringLiteral("end tell"));
    w.close(QStringLiteral("end if"));
    w.line(QStringLiteral("return \"0\""));
    return w.text();
}

QString fetchLoved(const QString& persistentID)
{
    Writer w;
    w.openFrame(true);
    w.open(QStringLiteral("try"));
    w.line(QStringLiteral("set t to ") + libraryTrackClause(persistentID));
    // "0" is reached after a successful read only; an error or an app that is not running gives
    // the empty text, so a caller can tell "not loved" from "unknown".
    w.line(QStringLiteral("if loved of t is true then return \"1\""));
    w.line(QStringLiteral("return \"0\""));
    w.onError().line(QStringLiteral("return \"\""));
    w.close(QStringLiteral("end try"));
    return w.closeFrame().text();
}

// The forms of the title and artist are worked out in C++ and set as script variables, and the
// steps below then search from strict to loose. The first match returns its ID and ends the
// script.
QString resolvePersistentID(const QString& title, const std::optional<QString>& artist)
{
    const QString exactArtist = artist.value_or(QString());
    const bool withArtist = !exactArtist.isEmpty();
    Writer w;
    w.line(QStringLiteral("tell %1 to launch").arg(kApp));
    w.line(QStringLiteral("delay 0.2"));
    w.open(QStringLiteral("tell %1").arg(kApp));
    w.line(QStringLiteral("set titleExact to ") + AppleScriptText::quoted(title));
    w.line(QStringLiteral("set artistExact to ") + AppleScriptText::quoted(exactArtist));
    w.line(QStringLiteral("set titleClean to ")
           + AppleScriptText::quoted(MusicPlayScripts::heldLookupTitle(TitleCleaner::clean(title).trimmed())));
    w.line(QStringLiteral("set titleCompact to ")
           + AppleScriptText::quoted(MusicPlayScripts::heldLookupTitle(MusicPlayScripts::compactMusicLookupTitle(title))));
    w.line(QStringLiteral("set firstArtist to ") + AppleScriptText::quoted(MusicPlayScripts::primaryArtist(exactArtist)));
    // Each step raises an error when no track matches, and the next runs.
    const auto step = [&w](const QString& condition, const QString& filter) {
        if (!condition.isEmpty()) {
            w.open(QStringLiteral("if %1 then").arg(condition));
        }
        // The try block swallows the error of a step without a match. The optional condition goes
        // around it, so a step with nothing to search for is skipped.
        w.open(QStringLiteral("try"));
        w.line(QStringLiteral("return persistent ID of (some track of library playlist 1 whose %1)").arg(filter));
        w.close(QStringLiteral("end try"));
        if (!condition.isEmpty()) {
            w.close(QStringLiteral("end if"));
        }
    };
    // "contains" with an empty text is true for any name, so without these conditions an empty
    // cleaned title or first artist would match an arbitrary track.
    const QString hasClean = QStringLiteral("titleClean is not \"\"");
    const QString hasCompact = QStringLiteral("titleCompact is not \"\"");
    const QString hasFirst = QStringLiteral(" and firstArtist is not \"\"");
    if (withArtist) {
        step({}, QStringLiteral("name is titleExact and artist is artistExact"));
    }
    // Runs with an artist too, as the second step: an exact title by another artist is preferred
    // to a partial title by the right one.
    step({}, QStringLiteral("name is titleExact"));
    if (withArtist) {
        step(hasClean + hasFirst, QStringLiteral("name contains titleClean and artist contains firstArtist"));
    }
    step(hasClean, QStringLiteral("name contains titleClean"));
    if (withArtist) {
        step(hasCompact + hasFirst, QStringLiteral("name contains titleCompact and artist contains firstArtist"));
    }
    step(hasCompact, QStringLiteral("name contains titleCompact"));
    w.close(QStringLiteral("end tell"));
    w.line(QStringLiteral("return \"\""));
    return w.text();
}

} // namespace larkspin::MusicLibraryScripts
