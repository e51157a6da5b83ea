/*
 * Turns text replies of the library script into tracks and playlists, and a JSON catalogue search
 * into one song. Text replies hold a row per line with separated fields: lines are cut first, then
 * fields, and only then are escapes undone. Rows that cannot be split are dropped without failing
 * the rest. Lists of tracks are then freed of duplicates, and playlists sorted by name.
 */
#include "sources/music/MusicLibraryReplies.h"

#include "core/Normalizer.h"
#include "core/async/TextLengthPolicy.h"
#include "core/json/JsonRead.h"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace larkspin::MusicLibraryReplies {

namespace {

// A bar inside a field arrives as "\p", so this can only be a field boundary as long as rows are
// split before unescaping.
constexpr QStringView kSeparator = u"|||";

// A field as the script escaped it, read back: "\\", "\p", "\n" and "\r"
// give a backslash, "|", a line feed and a return; any other backslash
// stands as it is.
QString unescaped(QStringView text)
{
    if (!text.contains(u'\\')) {
        return text.toString();
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A backslash at the very end has nothing to pair with and is kept.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        switch (text[i + 1].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u'p':
            out += u'|';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c;
            // Skips the extra step below, so that the character after an unknown escape is read in
            // its own turn. Known pairs are consumed whole: two backslashes and a "p" give a
            // backslash and "p", not a bar.
            continue;
        }
        ++i;
    }
    return out;
}

QString field(QStringView text)
{
    // Trimming follows unescaping, so escaped line breaks at the edges go too, and comes before
    // the cap, so that outer blanks use up none of the length.
    return TextLengthPolicy::capped(unescaped(text).trimmed());
}

// Calls `row` for each non-empty line, at most maxRows times.
template <typename F>
void forEachLine(QStringView reply, F row)
{
    qsizetype rows = 0;
    for (const QStringView line : reply.tokenize(u'\n')) {
        if (line.trimmed().isEmpty()) {
            continue;
        }
        // Blank lines are not counted, but lines that later fail to parse are.
        if (rows++ == maxRows) {
            return;
        }
        row(line);
    }
}

} // namespace

std::optional<Track> parseTrackRow(QStringView row)
{
    QStringView parts[4];
    int count = 0;
    for (const QStringView part : row.tokenize(kSeparator)) {
        if (count == 4) {
            break;
        }
        parts[count++] = part;
    }
    // Empty fields still count, so "7|||Song|||Ann|||" is a full row with no album; parts after
    // the fourth are ignored.
    if (count < 4) {
        return std::nullopt;
    }
    const QString id = field(parts[0]);
    const QString name = field(parts[1]);
    const QString artist = field(parts[2]);
    const QString album = field(parts[3]);
    Track track;
    track.title = !name.isEmpty() ? name : !album.isEmpty() ? album : QStringLiteral("Unknown Title");
    track.artist = !artist.isEmpty() ? artist : album;
    track.videoID = id;
    // Without an identifier the hash of the texts stands in, so the same row gets the same id at
    // every reading. The videoID stays empty then.
    track.id = !id.isEmpty() ? id
                             : Normalizer::stableHash(track.title.toLower() + u'|' + artist.toLower() + u'|'
                                                      + album.toLower());
    return track;
}

QList<Track> parseTrackRows(QStringView reply)
{
    QList<Track> tracks;
    forEachLine(reply, [&tracks](QStringView line) {
        if (std::optional<Track> track = parseTrackRow(line)) {
            tracks.append(std::move(*track));
        }
    });
    return tracks;
}

// Keeps the first of the tracks that agree in title, artist and videoID, ignoring case, in their
// original order. The same song under two identifiers stays twice.
QList<Track> dedupeTracks(QList<Track> tracks)
{
    if (tracks.size() < 2) {
        return tracks;
    }
    QSet<QString> seen;
    seen.reserve(tracks.size());
    QList<Track> kept;
    kept.reserve(tracks.size());
    for (Track& track : tracks) {
        const QString key = Normalizer::stableHash(track.title.toLower() + u'|' + track.artist.toLower() + u'|'
                                                   + track.videoID.toLower());
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(std::move(track));
        }
    }
    return kept;
}

QList<Track> readTrackList(QStringView reply)
{
    return dedupeTracks(parseTrackRows(reply));
}

// Here the id alone decides: of two rows that share it, the first stays even when their titles
// differ.
QList<Track> readSearchResults(QStringView reply)
{
    QSet<QString> seen;
    QList<Track> kept;
    for (Track& track : parseTrackRows(reply)) {
        if (!seen.contains(track.id)) {
            seen.insert(track.id);
            kept.append(std::move(track));
        }
    }
    return kept;
}

std::optional<Track> readPreview(QStringView reply)
{
    // The whole reply is taken as one row, without cutting it into lines; a line break at its end
    // goes when the last field is trimmed.
    return parseTrackRow(reply);
}

// One separator is enough: "5|||Mix" and "5|||Mix|||12" both give id "5" and title "Mix". Unlike
// track fields, these keep their outer blanks.
std::optional<Playlist> parsePlaylistRow(QStringView row, double fetchedAt)
{
    const qsizetype at = row.indexOf(kSeparator);
    if (at < 0) {
        return std::nullopt;
    }
    const QStringView rest = row.mid(at + kSeparator.size());
    const qsizetype next = rest.indexOf(kSeparator);
    Playlist playlist;
    playlist.id = TextLengthPolicy::capped(unescaped(row.left(at)));
    playlist.title = TextLengthPolicy::capped(unescaped(next < 0 ? rest : rest.left(next)));
    playlist.fetchedAt = fetchedAt;
    return playlist;
}

QList<Playlist> readPlaylists(QStringView reply, double fetchedAt)
{
    QList<Playlist> playlists;
    forEachLine(reply, [&](QStringView line) {
        if (std::optional<Playlist> playlist = parsePlaylistRow(line, fetchedAt)) {
            playlists.append(std::move(*playlist));
        }
    });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that compare equal keep the order of the reply, as the sort is stable.
    std::stable_sort(playlists.begin(), playlists.end(), [&collator](const Playlist& a, const Playlist& b) {
        return collator.compare(a.title, b.title) < 0;
    });
    return playlists;
}

// Takes the first result only, and gives none when the body, the list or that result cannot be
// read.
std::optional<CatalogueSong> readCatalogueSearch(const QByteArray& body)
{
    const Result<QJsonObject> document = JsonRead::parseObject(body);
    if (!document) {
        return std::nullopt;
    }
    const Result<std::optional<QJsonArray>> results = JsonRead::array(*document, u"results");
    if (!results || !*results || (*results)->isEmpty()) {
        return std::nullopt;
    }
    const Result<std::optional<QJsonObject>> first = JsonRead::object((*results)->first());
    if (!first || !*first) {
        return std::nullopt;
    }
    const Result<std::optional<QString>> url = JsonRead::text(**first, u"trackViewUrl");
    const Result<std::optional<QString>> collection = JsonRead::text(**first, u"collectionViewUrl");
    const Result<std::optional<qint64>> id = JsonRead::int64(**first, u"trackId");
    const Result<std::optional<QString>> name = JsonRead::text(**first, u"trackName");
    const Result<std::optional<QString>> artist = JsonRead::text(**first, u"artistName");
    // A field whose reading fails rejects the song, while one that is merely absent is passed on
    // as empty. The collection link takes part in this check though it is not returned.
    if (!url || !collection || !id || !name || !artist) {
        return std::nullopt;
    }
    return CatalogueSong{.trackViewURL = *url, .trackID = *id, .trackName = *name, .artistName = *artist};
}

} // namespace larkspin::MusicLibraryReplies
