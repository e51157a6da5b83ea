/*
 * Turns upload titles and channel names into a song title and an artist. Small strippers remove
 * descriptors, suffixes and stray separators; the two splitters decide which side of a separator
 * is what. On top of them, youtubeTrackAndArtist reads the title first and uses the channel as
 * support, while extractYouTubeMetadata lets a known channel decide which side is the artist.
 * Nothing is remembered between calls: the shared state is one set of patterns that is read only
 * once built. The order of the steps matters, since many patterns match only at the very end of
 * the text.
 */
#include "titles/TitleCleaner.h"

#include "core/Text.h"

#include <QRegularExpression>
#include <QSet>

namespace larkspin::TitleCleaner {

namespace {

using RE = QRegularExpression;

// Unicode properties make \b, \s and \d work beyond ASCII. The validity check is an assertion and
// so vanishes from release builds, where an invalid pattern would simply match nothing. optimize
// compiles the pattern now and not at its first match.
RE compile(QStringView pattern, bool ignoreCase = false)
{
    RE::PatternOptions options = RE::UseUnicodePropertiesOption;
    if (ignoreCase) {
        options |= RE::CaseInsensitiveOption;
    }
    RE re(pattern.toString(), options);
    Q_ASSERT_X(re.isValid(), "TitleCleaner", qPrintable(re.errorString()));
    re.optimize();
    return re;
}

// Every pattern is compiled once, on first use, and only read afterwards.
struct Patterns {
    // Upload descriptors anywhere in a text.
    RE descriptor = compile(
        uR"((?i)\b(title\s+track|full\s+video\s+song|full\s+video|full\s+song|video\s+song|official\s+music\s+video|music\s+video|official\s+video|lyrical\s+video|lyric\s+video|lyrical|full\s+audio|audio\s+song|jukebox|4k|8k)\b)");
    // A marker such as "video song", "lyrical" or "audio" at the very end.
    RE trailingSongMarker =
        compile(uR"((?i)\s*\b(official\s+)?(music\s+)?(lyric(al)?\s+)?(video(\s+song)?|song|lyric(al)?|audio)\b\s*$)");

    // The note and the spaces around it are replaced by one space: "Song *new* mix" becomes "Song
    // mix". Notes of more than 48 characters are left alone.
    RE asteriskNote = compile(uR"(\s*\*[^*]{1,48}\*\s*)");
    // One descriptor word is enough to remove the whole bracket with the space before it: "Song
    // (Live in Rome) [HD]" becomes "Song". Opening and closing marks need not be of the same kind.
    RE bracketDescriptor = compile(
        uR"(\s*[\(\[\{][^\)\]\}]*\b(official|video|audio|lyrics?|visualizer|mv|hd|hq|4k|8k|remaster(ed)?|full album|full song|video song|album|performance|live|cover)\b[^\)\]\}]*[\)\]\}])",
        true);
    RE separatedSuffix = compile(
        uR"(\s*[-–—|•:]+\s*(?:(?:official\s+)?(?:music\s+)?video|official\s+audio|lyrics?\s+video|lyric\s+video|audio|video|visualizer|mv|hd|hq|4k|8k|performance|live|cover|full\s+album|full\s+song|video\s+song|album|remaster(?:ed)?(?:\s+\d{4})?)\s*$)",
        true);
    // Live, cover, album and full album are absent here though separatedSuffix has them. Without a
    // separator they may belong to the title: "Long Live" stays whole, while "Song - Live" loses
    // its suffix.
    RE bareSuffix = compile(
        uR"(\s+(?:(?:official\s+)?(?:music\s+)?video|official\s+audio|lyrics?\s+video|lyric\s+video|audio|video|visualizer|mv|hd|hq|4k|8k|performance|full\s+song|video\s+song|remaster(?:ed)?(?:\s+\d{4})?)\s*$)",
        true);
    RE emptyParens = compile(uR"(\(\s*\))");
    RE emptySquare = compile(uR"(\[\s*\])");
    RE emptyCurly = compile(uR"(\{\s*\})");
    RE spacedHyphen = compile(uR"(\s+-\s+)");
    RE whitespaceRun = compile(uR"(\s+)");

    // White space or an opening bracket must come before the credit word and white space after it,
    // so "ft" inside a word such as "after" is not taken for one.
    RE featCredit = compile(uR"((?i)[\s(\[]+(?:feat|ft|featuring)\.?\s+)");

    RE youtubeSuffix = compile(uR"(\s*[\-|–|—|\|]\s*YouTube(\s+Music)?\s*$)", true);
    RE youtubeBracketSuffix = compile(uR"(\s*[\(\[]\s*YouTube(\s+Music)?\s*[\)\]]\s*$)", true);
    RE youtubeHeadSuffix = compile(uR"(\s*[\-–—|]\s*YouTube(\s+Music)?\s*$)", true);
    // A space on at least one side is required, so "Song– Name" and "Song | Name" match but a
    // hyphenated name does not.
    RE spacedDash = compile(uR"((?:\s+[\-–—|]\s*|\s*[\-–—|]\s+))");

    RE topicSuffix = compile(uR"(\s*[-–—|•:]\s*topic\s*$)", true);
    RE vevo = compile(uR"(\bvevo\b)", true);
    RE officialArtistChannel = compile(uR"(\bofficial\s+artist\s+channel\b)", true);
    RE officialChannel = compile(uR"(\bofficial\s+channel\b)", true);
    RE official = compile(uR"(\bofficial\b)", true);

    // Has no case option, so the text must be in lower case already; capitals would be replaced as
    // well.
    RE notArtistCompareChar = compile(uR"([^a-z0-9\s&+])");
};

// A local static is built on the first call, and the language makes that safe when several threads
// call at once.
const Patterns& patterns()
{
    static const Patterns p;
    return p;
}

const QString kSpace = QStringLiteral(" ");
const QString kSpacedHyphen = QStringLiteral(" - ");

constexpr QStringView kDashTrim = u" -";
constexpr QStringView kChannelTrim = u" -|•:";
constexpr QStringView kDescriptorTrim = u" -|•:,";
// The widest of the trim sets: it also takes slashes, ampersands, plus signs and brackets, which
// are left hanging when the words around them have been removed.
constexpr QStringView kSideTrim = u" -|•:,/\\&+()[]";

// The order counts here: splitArtistTrack tries these one after another.
constexpr QStringView kArtistTrackSeparators[] = {u" - ", u" – ", u" — ", u" | ", u" • "};
// Searched by position through earliest, so the order has no effect. The colon needs a space only
// after it, to fit "Name: rest".
constexpr QStringView kHeadSeparators[] = {u" - ", u" – ", u" — ", u": ", u" | "};
constexpr QStringView kSideSeparators[] = {u" - ", u" – ", u" — "};

// The set is a list of single characters, not a string to match. Text made up only of those
// characters gives an empty string, since the second loop stops at begin.
QString trimChars(QStringView s, QStringView set)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && set.contains(s[begin])) {
        ++begin;
    }
    while (end > begin && set.contains(s[end - 1])) {
        --end;
    }
    return s.sliced(begin, end - begin).toString();
}

// White space without line breaks: space separators and the tab.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(s[end - 1])) {
        --end;
    }
    return s.sliced(begin, end - begin).toString();
}

// Joins surrogate pairs before asking the predicate, so letters outside the basic plane are judged
// as one character. A lone surrogate is passed on as it is.
template <typename Pred>
bool anyCodePoint(QStringView s, Pred pred)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t cp = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        }
        if (pred(cp)) {
            return true;
        }
    }
    return false;
}

bool hasLetter(QStringView s)
{
    return anyCodePoint(s, [](char32_t c) { return QChar::isLetter(c); });
}

// Letters, marks and numbers.
bool hasAlphanumeric(QStringView s)
{
    return anyCodePoint(s, [](char32_t c) { return QChar::isLetterOrNumber(c) || QChar::isMark(c); });
}

bool containsAnyOf(QStringView s, QStringView chars)
{
    for (QChar c : s) {
        if (chars.contains(c)) {
            return true;
        }
    }
    return false;
}

// Both suffix patterns end in a descriptor word before optional trailing white
// space; when the last visible character cannot end one, neither can match.
// Non-ASCII characters are left to the patterns, whose case-insensitive
// matching knows look-alikes such as the Kelvin sign.
bool mayEndWithSuffixWord(QStringView s)
{
    qsizetype end = s.size();
    while (end > 0 && s[end - 1].isSpace()) {
        --end;
    }
    if (end == 0) {
        return false;
    }
    const char16_t last = s[end - 1].unicode();
    if (last >= 0x80) {
        return true;
    }
    // A digit can be the end of a year, as in "Remastered 2011".
    if (last >= '0' && last <= '9') {
        return true;
    }
    const char16_t lower = (last >= 'A' && last <= 'Z') ? char16_t(last + 32) : last;
    // These are the last letters of the suffix words: video, remaster, mv, hd, hq, 4k, live, album
    // and song. A word added to either suffix pattern needs its last letter here too, or clean
    // would not try the patterns on it.
    return QStringView(u"orvdqkemg").contains(QChar(lower));
}

// Whether "\s+" → " " would change anything: a run of spaces or any other
// white-space character (U+180E is white space to the pattern engine only).
bool needsWhitespaceCollapse(QStringView s)
{
    bool previousSpace = false;
    for (QChar c : s) {
        if (c == u' ') {
            if (previousSpace) {
                return true;
            }
            previousSpace = true;
            continue;
        }
        previousSpace = false;
        if (c.isSpace() || c.unicode() == 0x180E) {
            return true;
        }
    }
    return false;
}

void collapseWhitespace(QString& s)
{
    if (needsWhitespaceCollapse(s)) {
        s.replace(patterns().whitespaceRun, kSpace);
    }
}

struct Found {
    qsizetype index = -1;
    qsizetype length = 0;
};

// Finds the separator that starts furthest left, whatever its place in the list. An index of -1
// means that none occurs; the length is returned because separators differ in size.
template <std::size_t N>
Found earliest(QStringView text, const QStringView (&separators)[N])
{
    Found best;
    for (QStringView sep : separators) {
        const qsizetype at = text.indexOf(sep);
        if (at >= 0 && (best.index < 0 || at < best.index)) {
            best = {at, sep.size()};
        }
    }
    return best;
}

bool matches(const RE& re, QStringView s)
{
    return re.match(s).hasMatch();
}

QString stripTrailingSongMarker(const QString& text)
{
    QString kept = text;
    // Each pass peels one marker and the separator before it: "Name - Lyrical - Audio" becomes
    // "Name - Lyrical", then "Name". A pass that would leave nothing is discarded, so a text that
    // is only "Audio" is kept.
    for (int pass = 0; pass < 3; ++pass) {
        QString next = kept;
        next.replace(patterns().trailingSongMarker, QString());
        next = trimChars(next, kDescriptorTrim);
        if (next == kept || next.isEmpty()) {
            break;
        }
        kept = next;
    }
    return kept.trimmed();
}

// A side with no letter, mark or digit left counts as empty.
QString cleanSide(const QString& text)
{
    // Descriptors go first, which can bring a song marker to the end. The wide trim comes last and
    // clears brackets and separators that both steps leave behind.
    QString side = trimChars(stripTrailingSongMarker(stripDescriptors(text)), kSideTrim);
    return hasAlphanumeric(side) ? side : QString();
}

std::optional<QString> nonEmpty(QString s)
{
    if (s.isEmpty()) {
        return std::nullopt;
    }
    return s;
}

QString normalizedArtistForCompare(const QString& name)
{
    // The same cleaning that channel names get, so a suffix such as "- Topic" cannot make two
    // equal names differ.
    QString s = cleanYouTubeArtist(name).toLower();
    s.replace(patterns().notArtistCompareChar, kSpace);
    collapseWhitespace(s);
    return s.trimmed();
}

bool youtubeArtistMatches(const QString& a, const QString& b)
{
    const QString x = normalizedArtistForCompare(a);
    const QString y = normalizedArtistForCompare(b);
    // Needed before the containment test: every string contains the empty one, so a name with
    // nothing left to compare would match all others.
    if (x.isEmpty() || y.isEmpty()) {
        return false;
    }
    if (x == y || x.contains(y) || y.contains(x)) {
        return true;
    }
    // Half the distinct words is enough. "red blue green" and "red blue black" share 2 of 4, which
    // gives 0.5 and counts as a match.
    return tokenOverlapRatio(x, y) >= 0.5;
}

} // namespace

namespace {

// The set holds views into the given text, so that text must outlive it.
QSet<QStringView> wordSet(QStringView s)
{
    QSet<QStringView> words;
    for (QStringView w : s.split(u' ', Qt::SkipEmptyParts)) {
        words.insert(w);
    }
    return words;
}

} // namespace

// Shared words divided by all distinct words. Repeats count once: "a b b" and "b c" share 1 of 3.
// Case matters and only the plain space separates words, so callers should normalise first. An
// empty side gives 0 and avoids dividing by zero.
double tokenOverlapRatio(QStringView lhs, QStringView rhs)
{
    const QSet<QStringView> a = wordSet(lhs);
    const QSet<QStringView> b = wordSet(rhs);
    if (a.isEmpty() || b.isEmpty()) {
        return 0.0;
    }
    qsizetype shared = 0;
    for (QStringView w : a) {
        if (b.contains(w)) {
            ++shared;
        }
    }
    const qsizetype either = a.size() + b.size() - shared;
    return double(shared) / double(either);
}

QString clean(const QString& title)
{
    const Patterns& p = patterns();
    QString s = title;
    if (s.contains(u'*')) {
        s.replace(p.asteriskNote, kSpace);
    }
    // Brackets go before the suffixes, because a bracket at the end would hide a suffix in front
    // of it from patterns tied to the end.
    if (containsAnyOf(s, u"([{")) {
        s.replace(p.bracketDescriptor, QString());
    }
    // Peel one trailing descriptor per removal until a whole pass finds none
    // ("Song - Official Video HD" loses "HD", then "- Official Video").
    while (mayEndWithSuffixWord(s)) {
        // Both replacements can only shorten the text, so an unchanged size means that nothing
        // matched, and the loop is bound to end.
        const qsizetype before = s.size();
        s.replace(p.separatedSuffix, QString());
        s.replace(p.bareSuffix, QString());
        if (s.size() == before) {
            break;
        }
    }
    // Empty pairs are looked for only now, since removing a suffix may have opened the way for
    // more of the text to be tidied. They leave gaps, which the collapse further down closes.
    if (s.contains(u'(')) {
        s.replace(p.emptyParens, QString());
    }
    if (s.contains(u'[')) {
        s.replace(p.emptySquare, QString());
    }
    if (s.contains(u'{')) {
        s.replace(p.emptyCurly, QString());
    }
    if (s.contains(u'-')) {
        s.replace(p.spacedHyphen, kSpacedHyphen);
    }
    collapseWhitespace(s);
    return trimChars(s, kDashTrim);
}

// Drops a featured name that repeats an earlier one or the head itself: "Song ft. Ann feat. Ann"
// becomes "Song ft. Ann". Comparison ignores case.
QString collapseRepeatedFeatured(const QString& text)
{
    // The credit word needs an "f"; no other letter folds to it.
    if (!text.contains(u'f', Qt::CaseInsensitive)) {
        return text;
    }
    // The pieces are views into text. The first is what stands before the first credit word, and
    // each later one is what follows a credit word.
    const QStringView view(text);
    QList<QStringView> pieces;
    qsizetype pos = 0;
    auto it = patterns().featCredit.globalMatch(view);
    while (it.hasNext()) {
        const auto m = it.next();
        pieces.append(view.sliced(pos, m.capturedStart() - pos));
        pos = m.capturedEnd();
    }
    if (pieces.isEmpty()) {
        return text;
    }
    pieces.append(view.sliced(pos));

    const QString head = trimChars(pieces.first(), u" ([");
    const QString headLower = head.toLower();
    QStringList kept;
    QStringList keptLower;
    bool dropped = false;
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        // An inner piece may end with the bracket that opens the next credit, as in "Ann (" before
        // "feat.", so opening marks are trimmed there. The last piece can only have closing ones
        // left over.
        const QString piece = trimChars(pieces[i], last ? u" )]" : u" ([");
        const QString credit = trimChars(piece, u" )],");
        if (credit.isEmpty()) {
            continue;
        }
        const QString lower = credit.toLower();
        if (lower == headLower || keptLower.contains(lower)) {
            dropped = true;
            continue;
        }
        kept.append(credit);
        keptLower.append(lower);
    }
    // Without a repeat the original text is returned, so its own credit wording and brackets
    // survive. Only a text that lost a credit is rebuilt with "ft.".
    if (!dropped) {
        return text;
    }
    // Every credit repeated the head, as in "Ann ft. Ann", so the head alone remains.
    if (kept.isEmpty()) {
        return head.isEmpty() ? text : head;
    }
    QString out = head;
    for (const QString& credit : kept) {
        out += QStringLiteral(" ft. ") + credit;
    }
    return out;
}

QString cleanYouTubeTitle(const QString& raw)
{
    const Patterns& p = patterns();
    QString s = raw.trimmed();
    if (s.isEmpty()) {
        return {};
    }
    // Removed first, since this suffix stands after the descriptors and would keep clean from
    // seeing them at the end.
    if (s.contains(u"youtube", Qt::CaseInsensitive)) {
        s.replace(p.youtubeSuffix, QString());
        s.replace(p.youtubeBracketSuffix, QString());
    }
    if (containsAnyOf(s, u"-–—|")) {
        s.replace(p.spacedDash, kSpacedHyphen);
    }
    // The credits are compared after cleaning. In "Song ft. Ann feat. Ann (Official Video)" the
    // bracket would otherwise be part of the second name and hide the repeat.
    s = collapseRepeatedFeatured(clean(s));
    collapseWhitespace(s);
    return trimChars(s, kDashTrim);
}

// A missing channel and a blank one both give an empty string, which callers read as "no artist
// known".
QString cleanYouTubeArtist(const std::optional<QString>& channel)
{
    if (!channel) {
        return {};
    }
    QString s = channel->trimmed();
    if (s.isEmpty()) {
        return {};
    }
    const Patterns& p = patterns();
    // The longer phrases must go before the bare "official". Otherwise "Ann Official Artist
    // Channel" would lose one word and keep "Artist Channel".
    for (const RE* re : {&p.topicSuffix, &p.vevo, &p.officialArtistChannel, &p.officialChannel, &p.official}) {
        s.replace(*re, QString());
    }
    collapseWhitespace(s);
    return trimChars(s, kChannelTrim);
}

// List order shows in "Ann | Sky - Live": the hyphen is tried first, giving "Ann | Sky" and
// "Live". Only the first occurrence of each separator is looked at, and both sides need at least
// two visible characters.
ArtistTrack splitArtistTrack(const QString& text)
{
    // The first separator in list order that leaves two usable sides wins,
    // even when another one occurs earlier in the text.
    for (QStringView sep : kArtistTrackSeparators) {
        const qsizetype at = text.indexOf(sep);
        if (at < 0) {
            continue;
        }
        const QString before = QStringView(text).first(at).trimmed().toString();
        const QString after = QStringView(text).sliced(at + sep.size()).trimmed().toString();
        if (Text::graphemeCount(before) > 1 && Text::graphemeCount(after) > 1) {
            return {before, after};
        }
    }
    // A bare hyphen: split at the first one, dropping empty pieces.
    const qsizetype hyphen = text.indexOf(u'-');
    // Reached when no spaced separator gave two usable sides. Here "Ann-Sky" splits into "Ann" and
    // "Sky", so a single hyphenated word is split too.
    if (hyphen >= 0) {
        const QStringView left = QStringView(text).first(hyphen);
        const QStringView right = QStringView(text).sliced(hyphen + 1);
        if (!left.isEmpty() && !right.isEmpty()) {
            const QString artist = trimBlanks(left);
            const QString track = trimBlanks(right);
            if (Text::graphemeCount(artist) >= 2 && Text::graphemeCount(track) >= 2) {
                return {artist, track};
            }
        }
    }
    // No usable split: an empty artist and the text unchanged as the track.
    return {QString(), text};
}

QString stripDescriptors(const QString& text)
{
    QString s = text;
    // A space is put in so that the words on either side do not run together. The pattern lists
    // longer phrases before their beginnings, so "full video song" goes as a whole and leaves no
    // "song".
    s.replace(patterns().descriptor, kSpace);
    collapseWhitespace(s);
    return trimChars(s, kDescriptorTrim);
}

// Decides which part of an upload title is the song and returns the other part as the alternate.
// Only the piece before the first bar is split at a dash. A descriptor marks the song's side, and
// without such a hint the left side is taken.
SongSides songSideOfHead(const QString& head)
{
    const QStringList pieces = [&] {
        QStringList out = head.split(u'|');
        for (QString& piece : out) {
            piece = piece.trimmed();
        }
        return out;
    }();
    const QString lead = pieces.isEmpty() ? head : pieces.first();
    const Found sep = earliest(lead, kSideSeparators);

    if (sep.index < 0) {
        // With no dash in the lead, a later piece that ends in a song marker is the song: "Film |
        // Sky Song | Ann" gives "Sky", with "Film" as the alternate.
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            if (!matches(patterns().trailingSongMarker, pieces[i])) {
                continue;
            }
            const QString song = cleanSide(pieces[i]);
            if (song.isEmpty()) {
                // The piece was nothing but a marker, as in "Name | Video Song". The search ends
                // there and the lead is used.
                break;
            }
            const QString rest = trimChars(stripDescriptors(lead), kSideTrim);
            return {song, hasAlphanumeric(rest) ? std::optional<QString>(rest) : std::nullopt};
        }
        return {nonEmpty(cleanSide(lead)), std::nullopt};
    }

    const QString left = QStringView(lead).first(sep.index).trimmed().toString();
    const QString right = QStringView(lead).sliced(sep.index + sep.length).trimmed().toString();
    const Patterns& p = patterns();
    // The tags are read from the uncleaned sides, because cleanSide removes the very words they
    // look for.
    const bool leftTagged = matches(p.descriptor, left) || matches(p.trailingSongMarker, left);
    const bool rightTagged = matches(p.descriptor, right) || matches(p.trailingSongMarker, right);
    const QString leftSide = cleanSide(left);
    const QString rightSide = cleanSide(right);

    if (rightSide.isEmpty()) {
        return {nonEmpty(leftSide), std::nullopt};
    }
    if (leftSide.isEmpty()) {
        // With nothing left on the left, the right side is believed only if it carried a tag.
        // Otherwise no song is reported.
        return rightTagged ? SongSides{rightSide, std::nullopt} : SongSides{};
    }
    // "Ann - Sky Video Song" gives "Sky" as the song. When both sides or neither are tagged, the
    // left one is the song.
    if (!leftTagged && rightTagged) {
        return {rightSide, leftSide};
    }
    return {leftSide, rightSide};
}

// Answers only for titles laid out like uploads: a separator, a head of more than one character,
// and either a bar or bullet after it or a descriptor in the head. "Sky - Ann | Label" passes and
// gives "Sky"; plain "Ann - Sky" gives nullopt and is left to splitArtistTrack.
std::optional<QString> youtubeSongTitle(const QString& raw)
{
    QString s = raw.trimmed();
    if (s.isEmpty()) {
        return std::nullopt;
    }
    if (s.contains(u"youtube", Qt::CaseInsensitive)) {
        s.replace(patterns().youtubeHeadSuffix, QString());
    }
    const Found sep = earliest(s, kHeadSeparators);
    if (sep.index < 0) {
        return std::nullopt;
    }
    const QStringView head = QStringView(s).first(sep.index).trimmed();
    const QStringView tail = QStringView(s).sliced(sep.index + sep.length).trimmed();
    if (Text::graphemeCount(head) <= 1) {
        return std::nullopt;
    }
    const bool looksLikeUpload =
        tail.contains(u'|') || tail.contains(u" • ") || matches(patterns().descriptor, head);
    if (!looksLikeUpload) {
        return std::nullopt;
    }
    // The whole text is passed, not just the head, because the song may stand in a later piece
    // between bars.
    return songSideOfHead(s).primary;
}

QStringList youtubeCreditCandidates(const QString& title)
{
    const QList<QStringView> pieces = QStringView(title).split(u'|', Qt::SkipEmptyParts);
    if (pieces.size() < 2) {
        return {};
    }
    QStringList out;
    // Goes from the last piece to the second; the first is never offered, as it holds the title.
    // In "Sky | Ann Lee | Full Video" the last piece strips to nothing, so "Ann Lee" comes first.
    for (qsizetype i = pieces.size() - 1; i >= 1; --i) {
        const QString credit = stripDescriptors(pieces[i].trimmed().toString());
        const qsizetype count = Text::graphemeCount(credit);
        if (count >= 3 && count <= 40 && hasLetter(credit)) {
            out.append(credit);
        }
    }
    return out;
}

// Tries the upload layout first and falls back to a plain artist and track split. The artist for
// display is kept apart from the one for searching, so a weaker guess can help a search without
// being shown.
YouTubeTrackAndArtist youtubeTrackAndArtist(const QString& rawTitle, const std::optional<QString>& channel)
{
    const QString channelArtist = cleanYouTubeArtist(channel);
    const QString cleanedTitle = cleanYouTubeTitle(rawTitle).trimmed();
    const QString& fallbackTitle = cleanedTitle.isEmpty() ? rawTitle : cleanedTitle;

    QString track;
    std::optional<QString> candidate;
    const std::optional<QString> songTitle = youtubeSongTitle(rawTitle);
    const bool songPath = songTitle && !songTitle->isEmpty();
    if (songPath) {
        track = *songTitle;
        candidate = songSideOfHead(rawTitle).alternate;
    } else {
        const ArtistTrack split = splitArtistTrack(fallbackTitle);
        track = clean(split.track.isEmpty() ? cleanedTitle : split.track).trimmed();
        candidate = nonEmpty(split.artist);
    }
    if (track.isEmpty()) {
        track = fallbackTitle;
    }

    QString artist;
    if (candidate && !candidate->trimmed().isEmpty()) {
        const QString cleanedCandidate = cleanYouTubeArtist(*candidate);
        // A plain split is taken at its word. On the upload path the alternate need not be an
        // artist, so it counts only when it agrees with the channel, and the channel's spelling is
        // then used.
        if (!songPath) {
            artist = cleanedCandidate;
        } else if (!channelArtist.isEmpty() && youtubeArtistMatches(cleanedCandidate, channelArtist)) {
            artist = channelArtist;
        }
    }

    YouTubeTrackAndArtist out;
    out.track = track;
    if (!artist.isEmpty()) {
        // An artist equal to the track is left out of the display. The search name is set all the
        // same and cleared further down by the check that also covers credits.
        if (artist.compare(track, Qt::CaseInsensitive) != 0) {
            out.displayArtist = artist;
        }
        out.searchArtist = artist;
    } else {
        // A credit between bars is used for searching only; displayArtist stays empty.
        const QStringList credits = youtubeCreditCandidates(rawTitle);
        if (!credits.isEmpty()) {
            out.searchArtist = credits.first();
        }
    }
    if (!out.searchArtist.isEmpty() && out.searchArtist.compare(track, Qt::CaseInsensitive) == 0) {
        out.searchArtist.clear();
    }
    // Returned even when it also became the artist, in the form it had before cleanYouTubeArtist.
    out.alternateTrack = candidate;
    return out;
}

YouTubeMetadata extractYouTubeMetadata(const QString& rawTitle, const std::optional<QString>& channel)
{
    const QString channelArtist = cleanYouTubeArtist(channel);
    const QString cleanedTitle = cleanYouTubeTitle(rawTitle);

    struct Candidate {
        QString artist;
        QString track;
    };
    const auto candidateOf = [](const QString& text) {
        const ArtistTrack split = splitArtistTrack(text);
        return Candidate{cleanYouTubeArtist(split.artist), clean(split.track).trimmed()};
    };
    // The cleaned title is tried before the raw one, which is a second chance when cleaning
    // removed or changed what the split needed.
    const Candidate candidates[] = {candidateOf(cleanedTitle), candidateOf(rawTitle)};

    if (!channelArtist.isEmpty()) {
        for (const Candidate& c : candidates) {
            if (c.track.isEmpty()) {
                continue;
            }
            // The channel's own name is returned, not the title's spelling of it. An empty artist
            // never matches, so an unsplit title falls through.
            if (youtubeArtistMatches(c.artist, channelArtist)) {
                return {c.track, channelArtist};
            }
            // Read "track - artist" the other way about.
            const QString reversedTrack = clean(c.artist).trimmed();
            // "Sky - Ann" on the channel "Ann" fails the first test, then matches here and gives
            // the track "Sky".
            if (!reversedTrack.isEmpty() && youtubeArtistMatches(cleanYouTubeArtist(c.track), channelArtist)) {
                return {reversedTrack, channelArtist};
            }
        }
    } else {
        // With no channel to compare against, the first split with two filled sides is accepted in
        // the order artist, track.
        for (const Candidate& c : candidates) {
            if (!c.artist.isEmpty() && !c.track.isEmpty()) {
                return {c.track, c.artist};
            }
        }
    }
    // Nothing agreed with the channel or could be split, so the whole title is the track. The
    // artist is the channel's name, which is empty when none was given.
    return {clean(cleanedTitle.isEmpty() ? rawTitle : cleanedTitle).trimmed(), channelArtist};
}

} // namespace larkspin::TitleCleaner
