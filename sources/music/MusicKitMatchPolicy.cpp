/*
 * Compares songs and albums by their cleaned titles and artists, and builds the search text that
 * finds them. Both sides of a comparison go through the same folding, so case and composition
 * cannot decide a match. Scoring only ranks candidates, while sameSong gives a yes or no. The
 * functions keep no state.
 */
#include "sources/music/MusicKitMatchPolicy.h"

#include "core/Text.h"
#include "titles/TitleCleaner.h"

namespace larkspin::MusicKitMatchPolicy {

namespace {

bool eitherHolds(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && (a.contains(b) || b.contains(a));
}

bool present(const std::optional<QString>& artist) { return artist && !artist->isEmpty(); }

} // namespace

QString folded(const QString& text)
{
    QString out;
    appendFolded(out, text);
    return out;
}

void appendFolded(QString& to, QStringView text)
{
    // Most titles are ASCII: lowered here a character at a time, where
    // composition changes nothing, at a tenth of what toLower() costs.
    const qsizetype start = to.size();
    // Room is made for one output character per input character, which holds for ASCII only. The
    // text must not be a view of the target itself, since resizing may move its storage.
    to.resize(start + text.size());
    QChar* out = to.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80) {
            // At the first character outside ASCII the partial result is dropped and the whole
            // text folded again, because a mark may combine with a letter already written. What
            // stood before start is kept.
            to.resize(start);
            to.append(Text::nfc(text.toString().toLower()));
            return;
        }
        *out++ = u >= u'A' && u <= u'Z' ? QChar(char16_t(u + (u'a' - u'A'))) : c;
    }
}

Wanted wanted(const QString& title, const std::optional<QString>& artist)
{
    return {folded(TitleCleaner::clean(title)), folded(artist.value_or(QString()))};
}

int score(const Wanted& wanted, const QString& title, const QString& artistName)
{
    const QString t = folded(TitleCleaner::clean(title));
    const QString a = folded(artistName);
    // Equal non-empty titles also hold each other, so they earn 3 + 2 = 5, and 7 with a matching
    // artist.
    int s = t == wanted.title ? 3 : 0;
    if (eitherHolds(t, wanted.title)) {
        s += 2;
    }
    if (eitherHolds(a, wanted.artist)) {
        s += 2;
    }
    return s;
}

bool sameSong(const QString& wantedTitle, const std::optional<QString>& wantedArtist, const QString& title,
              const QString& artist)
{
    const QString a = folded(TitleCleaner::clean(wantedTitle).trimmed());
    const QString b = folded(TitleCleaner::clean(title).trimmed());
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    if (a != b) {
        const QString& shorter = a.size() <= b.size() ? a : b;
        const QString& longer = a.size() <= b.size() ? b : a;
        // With a limit of 3, "go" is refused against "gone", but "one" is accepted against "one
        // more time".
        if (shorter.size() < kShortestHeldTitle || !longer.contains(shorter)) {
            return false;
        }
    }
    const QString wanted = folded(wantedArtist.value_or(QString()).trimmed());
    const QString found = folded(artist.trimmed());
    // A missing artist on either side cannot refuse the song; the titles alone then decide.
    return wanted.isEmpty() || found.isEmpty() || wanted.contains(found) || found.contains(wanted);
}

QString searchQuery(const QString& title, const std::optional<QString>& artist)
{
    if (present(artist)) {
        return *artist + QLatin1Char(' ') + title;
    }
    const TitleCleaner::ArtistTrack split = TitleCleaner::splitArtistTrack(title);
    if (split.artist.isEmpty()) {
        return title;
    }
    return split.artist + QLatin1Char(' ') + split.track;
}

QString albumSearchQuery(const QString& albumTitle, const std::optional<QString>& artist)
{
    return present(artist) ? *artist + QLatin1Char(' ') + albumTitle : albumTitle;
}

} // namespace larkspin::MusicKitMatchPolicy
