#include "sources/localfiles/LocalFilesPolicy.h"

#include "core/Normalizer.h"

#include <QCollator>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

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
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10) {
            return std::nullopt;
        }
        value = value * 10 + d;
    }
    return value;
}

QString fileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString baseName(const QString& path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? name : name.left(dot);
}

} // namespace

const QStringList& audioExtensions()
{
    static const QStringList extensions{
        QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
        QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"), QStringLiteral("aifc"),
        QStringLiteral("caf"),  QStringLiteral("alac"), QStringLiteral("m4b")};
    return extensions;
}

bool isAudioFileName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
    if (prefix.isEmpty() || prefix.size() > 3) {
        return std::nullopt;
    }
    return parseAsciiDecimal(prefix);
}

void applyFileNameFallbacks(ScannedFile& file)
{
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

QCollatorSortKey NaturalOrder::key(const QString& text) const
{
    return impl_->collator.sortKey(text);
}

QString folderOf(const QString& filePath)
{
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0) {
        return QStringLiteral("/");
    }
    return filePath.left(slash);
}

QList<ScannedFile> inAlbumOrder(QList<ScannedFile> files)
{
    // Sort keys once per folder and per name: comparing keys is a byte
    // compare, collating two texts is not.
    const NaturalOrder order;
    QHash<QString, int> folderRank;
    {
        std::vector<std::pair<QCollatorSortKey, QString>> folders;
        for (const ScannedFile& f : files) {
            const QString folder = folderOf(f.path);
            if (!folderRank.contains(folder)) {
                folderRank.insert(folder, 0);
                folders.emplace_back(order.key(folder), folder);
            }
        }
        std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first) < 0;
        });
        for (std::size_t i = 0; i < folders.size(); ++i) {
            folderRank[folders[i].second] = int(i);
        }
    }
    struct Keyed {
        int folder;
        QCollatorSortKey name;
        ScannedFile* file;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(std::size_t(files.size()));
    for (ScannedFile& f : files) {
        keyed.push_back({folderRank.value(folderOf(f.path)), order.key(fileName(f.path)), &f});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.folder != b.folder) {
            return a.folder < b.folder;
        }
        if (a.file->disc != b.file->disc) {
            return a.file->disc < b.file->disc;
        }
        if (a.file->trackNumber != b.file->trackNumber) {
            return a.file->trackNumber < b.file->trackNumber;
        }
        if (const int byName = a.name.compare(b.name); byName != 0) {
            return byName < 0;
        }
        return a.file->path < b.file->path; // names equal but for case: one order whatever the listing
    });
    QList<ScannedFile> sorted;
    sorted.reserve(files.size());
    for (const Keyed& k : keyed) {
        sorted.append(std::move(*k.file));
    }
    return sorted;
}

QString fileUrlString(const QString& filePath)
{
    return QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded);
}

Track trackFor(const ScannedFile& file)
{
    Track track;
    track.id = Normalizer::stableHash(file.path);
    track.title = file.title;
    track.artist = file.artist;
    track.videoID = QLatin1String(localFilePrefix) + track.id;
    track.sourceURL = fileUrlString(file.path);
    return track;
}

Library buildLibrary(const QString& rootPath, const QList<ScannedFile>& scanned, double fetchedAt)
{
    Library library;
    library.tracks.reserve(scanned.size());
    library.searchTexts.reserve(scanned.size());
    library.pathByID.reserve(scanned.size());
    library.albumByID.reserve(scanned.size());
    library.durationByID.reserve(scanned.size());
    QStringList folderOrder;
    QHash<QString, QList<Track>> byFolder;
    for (const ScannedFile& file : scanned) {
        const Track track = trackFor(file);
        library.tracks.append(track);
        library.pathByID.insert(track.id, file.path);
        if (!file.album.isEmpty()) {
            library.albumByID.insert(track.id, file.album);
        }
        library.durationByID.insert(track.id, file.duration);
        const QString folder = folderOf(file.path);
        auto it = byFolder.find(folder);
        if (it == byFolder.end()) {
            folderOrder.append(folder);
            it = byFolder.insert(folder, {});
        }
        it->append(track);
        library.searchTexts.append(QStringList{file.title, file.artist, file.album, fileName(folder)}
                                       .join(QLatin1Char(' '))
                                       .toCaseFolded());
    }
    library.folderCount = int(folderOrder.size());

    Playlist all;
    all.id = QLatin1String(libraryPlaylistId);
    all.title = QLatin1String(libraryPlaylistTitle);
    all.fetchedAt = fetchedAt;
    all.items = library.tracks;
    library.playlists.append(all);
    if (folderOrder.size() >= 2) {
        const QString root = rootPath.endsWith(QLatin1Char('/')) && rootPath.size() > 1
                                 ? rootPath.chopped(1)
                                 : rootPath;
        for (const QString& folder : folderOrder) {
            Playlist playlist;
            playlist.id = QLatin1String(folderPlaylistPrefix) + Normalizer::stableHash(folder);
            playlist.title = fileName(folder == root ? root : folder);
            playlist.fetchedAt = fetchedAt;
            playlist.items = byFolder.value(folder);
            library.playlists.append(playlist);
        }
    }
    return library;
}

std::optional<QString> scanMessage(bool truncated, qsizetype trackCount)
{
    if (truncated) {
        return QStringLiteral("Showing the first %1 songs.").arg(scanLimit);
    }
    if (trackCount == 0) {
        return QStringLiteral("No music found in this folder.");
    }
    return std::nullopt;
}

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

bool matchesAllWords(const QString& searchText, const QStringList& words)
{
    for (const QString& word : words) {
        if (!searchText.contains(word)) {
            return false;
        }
    }
    return !words.isEmpty();
}

bool narrows(const QStringList& previous, const QStringList& next)
{
    if (previous.isEmpty()) {
        return false;
    }
    return std::all_of(previous.cbegin(), previous.cend(), [&next](const QString& word) {
        return std::any_of(next.cbegin(), next.cend(), [&word](const QString& n) { return n.contains(word); });
    });
}

SearchResult search(const QStringList& keys, const QString& query, const SearchResult& previous)
{
    SearchResult result{searchWords(query), {}};
    if (result.words.isEmpty()) {
        return result;
    }
    if (narrows(previous.words, result.words)) {
        result.matches.reserve(previous.matches.size());
        for (const qsizetype index : previous.matches) {
            if (index < keys.size() && matchesAllWords(keys[index], result.words)) {
                result.matches.append(index);
            }
        }
        return result;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (matchesAllWords(keys[i], result.words)) {
            result.matches.append(i);
        }
    }
    return result;
}

std::optional<qsizetype> playlistStartIndex(const QList<Track>& items, const QString& trackId,
                                            std::optional<qsizetype> playlistIndex)
{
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

QSize scaledCoverSize(QSize size)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= coverMaxSide) {
        return size;
    }
    const double scale = double(coverMaxSide) / double(longer);
    return QSize(std::max(1, int(std::lround(size.width() * scale))),
                 std::max(1, int(std::lround(size.height() * scale))));
}

} // namespace larkspin::LocalFilesPolicy
