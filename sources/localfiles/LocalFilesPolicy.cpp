/*
 * Holds the rules of the local library as functions over the values they are given, from scanned
 * files to a searchable library. Names fill gaps in the tags, inAlbumOrder sorts the files, and
 * buildLibrary turns them into tracks and playlists in the order it receives, so fallbacks and
 * sorting have to come before it to take effect. Search texts are folded the same way as queries,
 * and a search can start from the result of the one before. The rest settles queue positions,
 * cover references, cover sizes and retry pauses.
 */
#include "sources/localfiles/LocalFilesPolicy.h"

#include "core/ByteMatcher.h"
#include "core/Normalizer.h"

#include <QCollator>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace larkspin::LocalFilesPolicy {

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start])) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start).toString();
}

// The leading run of numeric characters (in the Unicode sense) as code points.
QList<char32_t> numericPrefix(QStringView text)
{
    QList<char32_t> prefix;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        // A surrogate pair is read as one code point, so a digit outside the basic plane counts
        // once towards the prefix length. A lone surrogate is not a number and ends the run.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text[i + 1].unicode());
            if (!QChar::isNumber(cp)) {
                break;
            }
            ++i;
        } else if (!QChar::isNumber(cp)) {
            break;
        }
        prefix.append(cp);
    }
    return prefix;
}

// The whole run has to be ASCII digits. A full-width or superscript digit is a number to
// numericPrefix but makes the result empty here, rather than cutting the value short.
std::optional<std::int64_t> parseAsciiDecimal(const QList<char32_t>& digits)
{
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (char32_t cp : digits) {
        if (cp < U'0' || cp > U'9') {
            return std::nullopt;
        }
        const int d = int(cp - U'0');
        // Tested before multiplying, since signed overflow is undefined. With value
        // 922337203685477580, a next digit of 7 gives exactly the 64-bit maximum and passes, while
        // 8 lowers the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
            return std::nullopt;
        }
        value = value * 10 + d;
    }
    return value;
}

QStringView fileName(QStringView path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.sliced(slash + 1);
}

// The view points into filePath, or at a literal for the root, so it must not outlive the path.
// Both "/a.mp3" and a bare "a.mp3" give "/".
QStringView folderView(QStringView filePath)
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringView(u"/") : filePath.first(slash);
}

// Each file's folder as a number, in the order the folders first appear. The
// folders are views into the files' paths; a file in the same folder as the
// one before it (as a walk lists them) costs no look-up.
struct FolderRuns {
    // Indexed by folder number.
    std::vector<QStringView> folders;
    // Indexed like the files; each value is an index into folders.
    std::vector<int> folderOfFile;
};

// Files in /m/a, /m/a, /m/b and /m/a get the numbers 0, 0, 1, 0: the second is settled by
// comparing with the folder before it, the fourth by the hash. The result borrows from the files'
// paths, so those strings have to stay alive while the folders are read.
FolderRuns folderRuns(const QList<ScannedFile>& files)
{
    FolderRuns runs;
    runs.folderOfFile.reserve(std::size_t(files.size()));
    QHash<QStringView, int> numbers;
    QStringView last;
    int lastNumber = -1;
    for (const ScannedFile& file : files) {
        const QStringView folder = folderView(file.path);
        if (lastNumber < 0 || folder != last) {
            auto it = numbers.constFind(folder);
            if (it == numbers.cend()) {
                it = numbers.insert(folder, int(runs.folders.size()));
                runs.folders.push_back(folder);
            }
            last = folder;
            lastNumber = *it;
        }
        runs.folderOfFile.push_back(lastNumber);
    }
    return runs;
}

// Only the last dot counts, so "a.b.mp3" gives "a.b". A name whose only dot comes first, such as
// ".mp3", is kept whole rather than becoming empty.
QString baseName(const QString& path)
{
    const QStringView name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot <= 0 ? name : name.first(dot)).toString();
}

} // namespace

const QStringList& audioExtensions()
{
    // Entries must be lower case without a dot: isAudioFileName lower-cases only the character
    // from the file name.
    static const QStringList extensions{
        QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("aifc"),
        QStringLiteral("caf"),  QStringLiteral("alac"), QStringLiteral("m4b")};
    return extensions;
}

bool isAudioFileName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Refuses a name without a dot and one that ends in a dot, which would leave an empty
    // extension.
    if (dot < 0 || dot + 1 >= name.size()) {
        return false;
    }
    // Lower-cased a character at a time, as toLower() would, without a copy:
    // the walk asks this of every file.
    const QStringView extension = name.mid(dot + 1);
    return std::any_of(audioExtensions().cbegin(), audioExtensions().cend(), [extension](const QString& known) {
        return known.size() == extension.size() &&
               std::equal(extension.begin(), extension.end(), known.begin(),
                          [](QChar c, QChar lower) { return c.toLower() == lower; });
    });
}

// Reads the front of a tag such as " 3/12", which gives 3: blanks are trimmed and the digits end
// at the slash. "A3" has no leading digits and gives nothing.
std::optional<std::int64_t> leadingNumber(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    return parseAsciiDecimal(numericPrefix(trimSpacesAndTabs(*text)));
}

std::optional<std::int64_t> numberFromFileName(const QString& path)
{
    const QList<char32_t> prefix = numericPrefix(baseName(path));
    // "07 Song.flac" gives 7. A run of four or more digits, as in "1999.mp3", gives no number at
    // all rather than its first three digits.
    if (prefix.isEmpty() || prefix.size() > 3) {
        return std::nullopt;
    }
    return parseAsciiDecimal(prefix);
}

void applyFileNameFallbacks(ScannedFile& file)
{
    // The number is filled in before the title is looked at, because a file with a title leaves
    // early and may still lack a track number.
    if (file.trackNumber == ScannedFile::noTrackNumber) {
        if (const auto number = numberFromFileName(file.path)) {
            file.trackNumber = *number;
        }
    }
    if (!file.title.isEmpty()) {
        return;
    }
    const QString base = baseName(file.path);
    const QString separator = QStringLiteral(" - ");
    QStringList parts = base.split(separator);
    // Only the first separator splits off the artist: "A - B - C" gives artist "A" and title "B -
    // C". When a tag already named the artist, the whole base name becomes the title, so no part
    // of it is lost.
    if (parts.size() >= 2 && file.artist.isEmpty()) {
        file.artist = trimSpacesAndTabs(parts.takeFirst());
        file.title = trimSpacesAndTabs(parts.join(separator));
    } else {
        file.title = base;
    }
}

struct NaturalOrder::Impl {
    QCollator collator;
};

NaturalOrder::NaturalOrder() : impl_(new Impl)
{
    // The C locale collates by code unit and ignores numeric mode, and a
    // service started without LANG runs in it.
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    impl_->collator.setLocale(locale);
    // Numeric mode compares digit runs by value, so "Disc 2" comes before "Disc 10".
    impl_->collator.setNumericMode(true);
    impl_->collator.setCaseSensitivity(Qt::CaseInsensitive);
}

NaturalOrder::~NaturalOrder()
{
    delete impl_;
}

bool NaturalOrder::less(const QString& a, const QString& b) const
{
    return impl_->collator.compare(a, b) < 0;
}

// Keys are meant to be compared with others from the same NaturalOrder, since they depend on its
// locale and settings.
QCollatorSortKey NaturalOrder::key(const QString& text) const
{
    return impl_->collator.sortKey(text);
}

QString folderOf(const QString& filePath)
{
    return folderView(filePath).toString();
}

// Sorts by folder, disc, track number, file name and at last the full path. Folders are first
// reduced to integer ranks, so the main sort compares plain numbers, and names are collated only
// inside groups that those numbers leave tied.
QList<ScannedFile> inAlbumOrder(QList<ScannedFile> files)
{
    // Sort keys once per folder, and for file names only where disc and
    // track number leave files tied: comparing keys is a byte compare,
    // collating two texts is not, and making a key costs more than either.
    const NaturalOrder order;
    const FolderRuns runs = folderRuns(files);
    // Maps a folder's number, given by first appearance, to its place in natural order. If "/m/10"
    // came first and "/m/2" second, the ranks are 1 and 0.
    std::vector<int> rank(runs.folders.size());
    {
        std::vector<std::pair<QCollatorSortKey, int>> keys;
        keys.reserve(runs.folders.size());
        for (std::size_t i = 0; i < runs.folders.size(); ++i) {
            keys.emplace_back(order.key(runs.folders[i].toString()), int(i));
        }
        // Folders whose keys compare equal, such as two that differ only in case, stay in order of
        // appearance. Each still gets its own rank, so their files do not mix.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first) < 0;
        });
        for (std::size_t i = 0; i < keys.size(); ++i) {
            rank[std::size_t(keys[i].second)] = int(i);
        }
    }
    struct Placed {
        int folder;
        ScannedFile* file;
    };
    std::vector<Placed> placed;
    placed.reserve(std::size_t(files.size()));
    // data() detaches the list if it is shared, so the pointers are taken after it. The list must
    // not grow or shrink until the files have been moved out at the end.
    ScannedFile* const data = files.data();
    for (qsizetype i = 0; i < files.size(); ++i) {
        placed.push_back({rank[std::size_t(runs.folderOfFile[std::size_t(i)])], data + i});
    }
    const auto before = [](const Placed& a, const Placed& b) {
        return std::tie(a.folder, a.file->disc, a.file->trackNumber) <
               std::tie(b.folder, b.file->disc, b.file->trackNumber);
    };
    std::sort(placed.begin(), placed.end(), before);
    std::vector<std::pair<QCollatorSortKey, ScannedFile*>> named;
    for (auto tied = placed.begin(); tied != placed.end();) {
        // The range is sorted, so the first file that *tied comes before ends the group of equals.
        // Track numbers 1, 2, 2, 3 on one disc give groups of one, two and one, and only the
        // middle group needs name keys.
        const auto end = std::find_if(tied + 1, placed.end(), [&](const Placed& p) { return before(*tied, p); });
        if (end - tied > 1) {
            named.clear();
            for (auto p = tied; p != end; ++p) {
                named.emplace_back(order.key(fileName(p->file->path).toString()), p->file);
            }
            std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
                if (const int byName = a.first.compare(b.first); byName != 0) {
                    return byName < 0;
                }
                return a.second->path < b.second->path; // names equal but for case: one order whatever the listing
            });
            for (std::size_t i = 0; i < named.size(); ++i) {
                // Only the file pointers change places: all slots of a group carry the same folder
                // rank, which therefore stays right.
                tied[std::ptrdiff_t(i)].file = named[i].second;
            }
        }
        tied = end;
    }
    QList<ScannedFile> sorted;
    sorted.reserve(files.size());
    // Moving empties the source files, so it has to wait until no comparison reads them any more.
    for (const Placed& p : placed) {
        sorted.append(std::move(*p.file));
    }
    return sorted;
}

QString fileUrlString(const QString& filePath)
{
    // What QUrl writes for an absolute path, without building a QUrl: the
    // library makes one per song. Paths QUrl reads otherwise (relative, or
    // "//host/..." as a network path) and broken UTF-16 go through QUrl.
    if (!filePath.startsWith(QLatin1Char('/')) || filePath.startsWith(QLatin1String("//")) ||
        !filePath.isValidUtf16()) {
        return QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    QString url;
    url.reserve(7 + filePath.size() + filePath.size() / 2);
    url.append(QLatin1String("file://"));
    // Writes one byte as '%' and two upper-case hex digits, so the argument must be below 256 to
    // stay inside the digit table.
    const auto percent = [&url](std::uint32_t byte) {
        url.append(QLatin1Char('%')).append(QLatin1Char(hex[byte >> 4])).append(QLatin1Char(hex[byte & 0xF]));
    };
    const qsizetype n = filePath.size();
    for (qsizetype i = 0; i < n; ++i) {
        std::uint32_t c = filePath[i].unicode();
        if (c < 0x80) {
            // Unreserved, the path's separator, and what QUrl leaves as it is in a path.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                (c != 0 && std::strchr("-._~/!$&'()*+,;=:@[]", int(c)) != nullptr)) {
                url.append(QChar(char16_t(c)));
            } else {
                // A '%', '?' or '#' in a file name lands here, as it would otherwise read as an
                // escape, a query or a fragment. Zero does too: strchr would match its string's
                // own terminator, so the test rules zero out first.
                percent(c);
            }
            continue;
        }
        // Percent-encoded UTF-8, written as it is made (the path is valid UTF-16).
        if (QChar::isHighSurrogate(c)) {
            // Steps over the low half as well. It is sure to be there, because broken UTF-16 was
            // sent through QUrl above.
            c = QChar::surrogateToUcs4(char16_t(c), filePath[++i].unicode());
        }
        // Each branch writes the lead byte and any middle bytes; the last six bits are shared by
        // all three and follow below. For U+00E9 the lead is 0xC0 | 3 and the tail 0x80 | 0x29,
        // which gives "%C3%A9".
        if (c < 0x800) {
            percent(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            percent(0xE0 | (c >> 12));
            percent(0x80 | ((c >> 6) & 0x3F));
        } else {
            percent(0xF0 | (c >> 18));
            percent(0x80 | ((c >> 12) & 0x3F));
            percent(0x80 | ((c >> 6) & 0x3F));
        }
        percent(0x80 | (c & 0x3F));
    }
    return url;
}

namespace {

constexpr QLatin1String kCoverReferencePrefix("localfiles-cover:");

} // namespace

QString coverReference(const QString& trackId)
{
    return kCoverReferencePrefix + trackId;
}

std::optional<QString> trackIdOfCoverReference(const QString& reference)
{
    // The bare prefix is refused too, so a returned id is not empty. A caller can tell a cover
    // reference from an ordinary artwork address by this result.
    if (!reference.startsWith(kCoverReferencePrefix) || reference.size() == kCoverReferencePrefix.size()) {
        return std::nullopt;
    }
    return reference.mid(kCoverReferencePrefix.size());
}

Track trackFor(const ScannedFile& file)
{
    Track track;
    // The id hangs on the path alone: editing tags keeps it, while moving or renaming the file
    // makes it another track. Cover reference and videoID are built from it, so it is set first.
    track.id = Normalizer::stableHash(file.path);
    track.title = file.title;
    track.artist = file.artist;
    track.artworkURL = coverReference(track.id);
    track.videoID = QLatin1String(localFilePrefix) + track.id;
    track.sourceURL = fileUrlString(file.path);
    return track;
}

namespace {

// "title artist album folder", case-folded, in one allocation.
QString searchText(const ScannedFile& file, QStringView folderName)
{
    QString text;
    // The 3 counts the separating spaces. Query words hold no white space, so these spaces also
    // stop a word from matching across the end of one field and the start of the next.
    text.reserve(file.title.size() + file.artist.size() + file.album.size() + folderName.size() + 3);
    text.append(file.title).append(QLatin1Char(' ')).append(file.artist).append(QLatin1Char(' '));
    text.append(file.album).append(QLatin1Char(' ')).append(folderName);
    return std::move(text).toCaseFolded();
}

} // namespace

// Tracks and search texts are appended together and share the index of the scanned file, so a
// search hit can be used as a track index. The maps go by track id instead, and a file without an
// album has no entry in albumByID.
Library buildLibrary(const QList<ScannedFile>& scanned, double fetchedAt)
{
    Library library;
    library.tracks.reserve(scanned.size());
    library.searchTexts.reserve(scanned.size());
    library.pathByID.reserve(scanned.size());
    library.albumByID.reserve(scanned.size());
    library.durationByID.reserve(scanned.size());
    const FolderRuns runs = folderRuns(scanned);
    std::vector<QStringView> folderNames;
    folderNames.reserve(runs.folders.size());
    for (const QStringView folder : runs.folders) {
        folderNames.push_back(fileName(folder));
    }
    // Counted in the first pass so that each folder's track list can be reserved at its exact size
    // in the second.
    std::vector<qsizetype> folderSizes(runs.folders.size());
    for (qsizetype i = 0; i < scanned.size(); ++i) {
        const ScannedFile& file = scanned[i];
        library.tracks.append(trackFor(file));
        const Track& track = library.tracks.constLast();
        library.pathByID.insert(track.id, file.path);
        if (!file.album.isEmpty()) {
            library.albumByID.insert(track.id, file.album);
        }
        library.durationByID.insert(track.id, file.duration);
        const std::size_t folder = std::size_t(runs.folderOfFile[std::size_t(i)]);
        ++folderSizes[folder];
        library.searchTexts.append(searchText(file, folderNames[folder]));
    }
    library.folderCount = int(runs.folders.size());

    Playlist all;
    all.id = QLatin1String(libraryPlaylistId);
    all.title = QLatin1String(libraryPlaylistTitle);
    all.fetchedAt = fetchedAt;
    all.items = library.tracks;
    library.playlists.append(all);
    // With a single folder its playlist would only repeat the library one. From two folders on,
    // the library playlist stays first and the folders follow in order of first appearance, each
    // keeping the scanned order of its songs.
    if (runs.folders.size() >= 2) {
        std::vector<QList<Track>> byFolder(runs.folders.size());
        for (std::size_t f = 0; f < byFolder.size(); ++f) {
            byFolder[f].reserve(folderSizes[f]);
        }
        for (qsizetype i = 0; i < library.tracks.size(); ++i) {
            byFolder[std::size_t(runs.folderOfFile[std::size_t(i)])].append(library.tracks.at(i));
        }
        library.playlists.reserve(qsizetype(byFolder.size()) + 1);
        for (std::size_t f = 0; f < byFolder.size(); ++f) {
            Playlist playlist;
            // The hash is taken over the folder's full path, so two folders that share a last name
            // and thus a title still get different hash inputs. The prefix is what restoredQueue
            // recognises a folder playlist by.
            playlist.id = QLatin1String(folderPlaylistPrefix) + Normalizer::stableHash(runs.folders[f]);
            playlist.title = folderNames[f].toString();
            playlist.fetchedAt = fetchedAt;
            playlist.items = std::move(byFolder[f]);
            library.playlists.append(std::move(playlist));
        }
    }
    return library;
}

std::optional<QString> scanMessage(bool truncated, qsizetype trackCount, bool folderFound)
{
    // The order of the tests matters: a missing folder also has no tracks and would otherwise be
    // reported as one without music.
    if (!folderFound) {
        return QString::fromLatin1(folderMissingMessage);
    }
    if (truncated) {
        return QStringLiteral("Showing the first %1 songs.").arg(scanLimit);
    }
    if (trackCount == 0) {
        return QStringLiteral("No music found in this folder.");
    }
    return std::nullopt;
}

// Splits on any Unicode white space, and blanks at the ends or in a row add no empty words: "
// Pink   FLOYD " gives "pink" and "floyd".
QStringList searchWords(const QString& query)
{
    QStringList words;
    QString word;
    for (QChar c : query.toCaseFolded()) {
        if (c.isSpace()) {
            if (!word.isEmpty()) {
                words.append(word);
                word.clear();
            }
        } else {
            word.append(c);
        }
    }
    if (!word.isEmpty()) {
        words.append(word);
    }
    return words;
}

// True when each earlier word is contained in some new word, so a text holding all the new words
// also holds all the old ones. Going from "pin" to "pink fl" narrows; going from "pink" to "pin"
// does not, as it can bring in new matches.
bool narrows(const QStringList& previous, const QStringList& next)
{
    // all_of is true for an empty list, but an empty query has no matches, so narrowing from it
    // would find nothing.
    if (previous.isEmpty()) {
        return false;
    }
    return std::all_of(previous.cbegin(), previous.cend(), [&next](const QString& word) {
        return std::any_of(next.cbegin(), next.cend(), [&word](const QString& n) { return n.contains(word); });
    });
}

namespace {

// The words as UTF-8 matchers, the longest first: the word fewest keys hold
// is likeliest to end a key's test.
std::vector<ByteMatcher> byteWords(const QStringList& words)
{
    std::vector<ByteMatcher> out;
    out.reserve(std::size_t(words.size()));
    for (const QString& word : words) {
        out.emplace_back(word.toUtf8());
    }
    std::stable_sort(out.begin(), out.end(), [](const ByteMatcher& a, const ByteMatcher& b) {
        return a.needle().size() > b.needle().size();
    });
    return out;
}

bool holdsAll(std::string_view key, const std::vector<ByteMatcher>& words, std::size_t from)
{
    for (std::size_t w = from; w < words.size(); ++w) {
        if (!words[w].foundIn(key)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Gives the indices of the keys that hold every word, or none for a blank query. `previous` has to
// be a result over the same keys, because when the query narrows it, only its indices are tested
// again.
SearchResult search(const LocalSearchKeys& keys, const QString& query, const SearchResult& previous)
{
    SearchResult result{searchWords(query), {}};
    if (result.words.isEmpty()) {
        return result;
    }
    const std::vector<ByteMatcher> words = byteWords(result.words);
    // The matches are sized once for the most there can be (an early
    // keystroke matches nearly every key) and written through a pointer: an
    // append per hit was a quarter of such a keystroke.
    if (narrows(previous.words, result.words)) {
        result.matches.resize(previous.matches.size());
        qsizetype* out = result.matches.data();
        for (const qsizetype index : previous.matches) {
            // The bounds test comes first, so an index past the end of the keys is dropped before
            // its key is read.
            if (index < keys.size() && holdsAll(keys.key(index), words, 0)) {
                *out++ = index;
            }
        }
        // Cut back to the number of indices written; the entries after that are only filler from
        // the first resize.
        result.matches.resize(out - result.matches.constData());
        return result;
    }
    // The first word is looked for through the whole block at once, and
    // only the keys it lands in are tested for the others.
    const std::string_view block = keys.block();
    const ByteMatcher& first = words.front();
    result.matches.resize(keys.size());
    qsizetype* out = result.matches.data();
    // `at` is the byte offset where the search goes on and `index` the key that starts there. The
    // two have to advance together.
    std::size_t at = 0;
    qsizetype index = 0;
    while (index < keys.size()) {
        const std::size_t hit = first.find(block.substr(at));
        if (hit == std::string_view::npos) {
            break;
        }
        // The hit is relative to the shortened view, so `at` is added to get the position in the
        // whole block.
        index = keys.keyAt(qsizetype(at + hit), index);
        // Testing starts at the second word, since the first was just found in this key.
        if (holdsAll(keys.key(index), words, 1)) {
            *out++ = index;
        }
        // Going on at the next key, not just behind the hit, lists a key once even when it holds
        // the first word several times.
        at = std::size_t(keys.nextStart(index));
        ++index;
    }
    result.matches.resize(out - result.matches.constData());
    return result;
}

std::optional<qsizetype> playlistStartIndex(const QList<Track>& items, const QString& trackId,
                                            std::optional<qsizetype> playlistIndex)
{
    // The given index is trusted only while it still holds this track. It matters for duplicates:
    // in A, B, A a request for A with index 2 starts at 2, whereas without an index, or with a
    // stale one, the first A at 0 is taken.
    if (playlistIndex && *playlistIndex >= 0 && *playlistIndex < items.size() &&
        items[*playlistIndex].id == trackId) {
        return *playlistIndex;
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == trackId) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<RestoredQueue> restoredQueue(const QList<Playlist>& playlists, const QString& trackId)
{
    std::optional<RestoredQueue> library;
    for (const Playlist& playlist : playlists) {
        const std::optional<qsizetype> index = playlistStartIndex(playlist.items, trackId, std::nullopt);
        if (!index) {
            continue;
        }
        // A folder playlist ends the search at once, but a hit in the library playlist is only
        // kept aside. buildLibrary lists the library first, so returning on the first hit would
        // not reach the folders.
        if (playlist.id.startsWith(QLatin1String(folderPlaylistPrefix))) {
            return RestoredQueue{playlist, *index};
        }
        if (playlist.id == QLatin1String(libraryPlaylistId) && !library) {
            library = RestoredQueue{playlist, *index};
        }
    }
    return library;
}

QSize scaledCoverSize(QSize size)
{
    const int longer = std::max(size.width(), size.height());
    // Small covers are not enlarged, and an empty size comes back unchanged, which also keeps the
    // division below from meeting zero.
    if (longer <= coverMaxSide) {
        return size;
    }
    const double scale = double(coverMaxSide) / double(longer);
    // At a limit of 600, 1000 by 500 becomes 600 by 300. A 3000 by 1 strip would round to a height
    // of 0, which is no image, so each side is held to at least 1.
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

// The pause doubles with each miss: 1 minute after the first, 2 after the second, 16 after the
// fifth and 1024 after the eleventh. The twelfth would give 2048 minutes and is cut to 24 hours,
// as are all later ones. The clamp keeps the shift in range for large counts and treats 0 as a
// first miss.
Clock::Duration catalogueRetryPause(int misses)
{
    constexpr Clock::Duration first = std::chrono::minutes(1);
    constexpr Clock::Duration longest = std::chrono::hours(24);
    // 2^11 minutes is past a day already.
    const int doublings = std::clamp(misses - 1, 0, 11);
    return std::min(first * (1 << doublings), longest);
}

} // namespace larkspin::LocalFilesPolicy
