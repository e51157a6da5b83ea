/*
 * Turns a song title and an optional artist into search texts, reads the replies and picks the
 * entry that agrees best. planSearch yields the queries together with the title and artist to
 * expect, searchUrl makes a request address of one query, parseResponse reads the answer, and
 * bestMatch and buildMatch choose an entry and shape it. Expected and found names go through the
 * same normalizing before matchScore compares them, so its points rest on lowercase text with
 * single blanks.
 */
#include "artwork/ItunesSearchPolicy.h"

#include "core/json/JsonRead.h"
#include "titles/TitleCleaner.h"

#include <QRegularExpression>

namespace larkspin::ItunesSearchPolicy {

namespace {

const QRegularExpression& camelBreak()
{
    static const QRegularExpression re(QStringLiteral("([a-z0-9])([A-Z])"));
    return re;
}

const QRegularExpression& blanks()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// Meant for text already in lowercase: a capital letter is outside the set too and would become a
// blank.
const QRegularExpression& notAsciiWord()
{
    static const QRegularExpression re(QStringLiteral("[^a-z0-9\\s]"));
    return re;
}

QString collapseAndTrim(QString text)
{
    text.replace(blanks(), QStringLiteral(" "));
    return text.trimmed();
}

bool containsNonEmpty(const QString& haystack, const QString& needle)
{
    // Every text contains the empty one, so without this check a missing name would earn points
    // for agreeing.
    return !needle.isEmpty() && haystack.contains(needle);
}

// Trims blanks but not line ends, as the title pieces are cut.
QString trimSpaces(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; };
    while (start < end && isBlank(text[start])) {
        ++start;
    }
    while (end > start && isBlank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

} // namespace

QStringList countries()
{
    return {QStringLiteral("us"), QStringLiteral("in")};
}

// Tells a label or broadcaster from a performer, so that planSearch can leave the name out. The
// suffixes start with a blank and the prefixes end with one, so they match at word borders: "Hill
// TV" ends in " tv", "MTV" does not. As the text is trimmed, a name standing alone cannot match
// its prefix and needs the list of full names.
bool channelLikeArtist(const std::optional<QString>& artist)
{
    if (!artist) {
        return false;
    }
    const QString text = artist->toLower().trimmed();
    if (text.isEmpty()) {
        return false;
    }
    static const char* const suffixes[] = {
        " tv", " television", " records", " label", " labels", " films", " film", " media",
        " network", " studios", " studio", " entertainment", " productions", " music south",
        " music india", " kollywood", " tollywood", " channel"};
    static const char* const names[] = {
        "t-series", "saregama", "sun tv", "zee music company", "sony music", "tips official",
        "speed records", "aditya music", "lahari music", "think music india"};
    static const char* const prefixes[] = {
        "t-series ", "saregama ", "sun tv ", "zee music ", "sony music ", "tips ", "speed records ",
        "aditya music ", "lahari ", "think music ", "muzik247 ", "manorama music ", "wunderbar "};
    for (const char* s : suffixes) {
        if (text.endsWith(QLatin1String(s))) {
            return true;
        }
    }
    for (const char* n : names) {
        if (text == QLatin1String(n)) {
            return true;
        }
    }
    for (const char* p : prefixes) {
        if (text.startsWith(QLatin1String(p))) {
            return true;
        }
    }
    return false;
}

// Strips channel trimmings from an artist and gives none when nothing else is left. "@FooBarVEVO"
// loses its sign, is broken into "Foo Bar VEVO" and ends as "Foo Bar".
std::optional<QString> normalizeArtist(const std::optional<QString>& artist)
{
    if (!artist) {
        return std::nullopt;
    }
    QString text = artist->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    text.remove(QLatin1Char('@'));
    text.replace(camelBreak(), QStringLiteral("\\1 \\2"));
    for (const auto* noise : {" - Topic", "VEVO", "Official"}) {
        text.remove(QLatin1String(noise), Qt::CaseInsensitive);
    }
    static const QRegularExpression topic(QStringLiteral("\\btopic\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    text.remove(topic);
    // Collapsing has to follow the removals, which leave blanks behind: "Official Topic" is down
    // to a single blank here and turns out empty only once trimmed.
    text = collapseAndTrim(text);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

QString normalizedCompareArtist(const QString& artist)
{
    QString text = normalizeArtist(artist).value_or(QString());
    // Must come before toLower, which wipes out the capitals this pattern looks for.
    text.replace(camelBreak(), QStringLiteral("\\1 \\2"));
    text = text.toLower();
    text.replace(notAsciiWord(), QStringLiteral(" "));
    return collapseAndTrim(text);
}

// Builds the form in which titles are compared. Everything from a guest credit onwards is dropped,
// so "Song ft. Guest" and "Song" both end as "song".
QString normalizeTitle(const QString& title)
{
    QString text = TitleCleaner::clean(title).toLower();
    static const QRegularExpression featuring(QStringLiteral("\\b(feat\\.?|ft\\.?|featuring)\\b.*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    text.remove(featuring);
    text.replace(notAsciiWord(), QStringLiteral(" "));
    return collapseAndTrim(text);
}

double tokenOverlapRatio(const QString& lhs, const QString& rhs)
{
    return TitleCleaner::tokenOverlapRatio(lhs, rhs);
}

// Adds up points for texts that must already be normalized: 90 or 62 for the title, up to 45 for
// its shared words, up to 60 for the artist or a penalty, and 4 for length. "halo" against "halo
// live" gives 62 + 45 * 1/2 + 4 = 88.5; an artist with nothing in common takes that down to 60.5,
// just under kAcceptWithArtist.
double matchScore(const QString& targetTitle, const QString& targetArtist,
                  const QString& candidateTitle, const QString& candidateArtist)
{
    QString compactTarget = targetTitle;
    compactTarget.remove(QLatin1Char(' '));
    QString compactCandidate = candidateTitle;
    compactCandidate.remove(QLatin1Char(' '));

    double score = 0;
    // The compact forms let "black bird" equal "blackbird", although the two share no whole word
    // and get nothing from the overlap below.
    if (targetTitle == candidateTitle
        || (!compactTarget.isEmpty() && compactTarget == compactCandidate)) {
        score = 90;
    } else if (containsNonEmpty(candidateTitle, targetTitle)
               || containsNonEmpty(targetTitle, candidateTitle)
               || containsNonEmpty(compactCandidate, compactTarget)
               || containsNonEmpty(compactTarget, compactCandidate)) {
        score = 62;
    }
    score += 45 * tokenOverlapRatio(targetTitle, candidateTitle);

    if (!targetArtist.isEmpty()) {
        const bool equal = targetArtist == candidateArtist;
        const bool contains = containsNonEmpty(targetArtist, candidateArtist)
            || containsNonEmpty(candidateArtist, targetArtist);
        if (equal) {
            score += 40;
        } else if (contains) {
            score += 24;
        }
        const double r = tokenOverlapRatio(targetArtist, candidateArtist);
        score += 20 * r;
        // A missing artist costs less than a different one, as it contradicts nothing. Some shared
        // words avert the larger penalty: one in five gives 0.2 and passes, one in six gives about
        // 0.17 and does not.
        if (candidateArtist.isEmpty()) {
            score -= 22;
        } else if (!equal && !contains && r < 0.18) {
            score -= 28;
        }
    }
    if (candidateTitle.size() <= targetTitle.size() + 12) {
        score += 4;
    }
    return score;
}

// Lists the queries to try in order and the names a hit is judged by. Suppose the cleaned title is
// "Foo - Bar | Baz", its first piece splits into Foo and Bar, and the artist is "Qux". The queries
// are then "Foo Bar", "Qux Foo - Bar", "Bar", "Foo - Bar" and the whole cleaned title, while "Bar"
// by "Qux" is expected.
std::optional<SearchPlan> planSearch(const QString& title, const std::optional<QString>& artist)
{
    const QString cleaned = TitleCleaner::clean(title);
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    QStringList pieces;
    for (const QString& piece : cleaned.split(QLatin1Char('|'))) {
        const QString trimmed = trimSpaces(piece);
        if (!trimmed.isEmpty()) {
            pieces << trimmed;
        }
    }
    // With two or more pieces only the first is taken for the title. Cleaning it again can leave
    // nothing, hence the second check for an empty text.
    const QString baseTitle = pieces.size() >= 2 ? TitleCleaner::clean(pieces.first()) : cleaned;
    if (baseTitle.isEmpty()) {
        return std::nullopt;
    }
    // A channel's name would mislead both the query and the score, so it is kept out of both, and
    // an artist split off the title can take its place.
    const std::optional<QString> searchArtist = channelLikeArtist(artist) ? std::nullopt : artist;
    const TitleCleaner::ArtistTrack split = TitleCleaner::splitArtistTrack(baseTitle);
    const QString& splitArtist = split.artist;
    const QString& splitTrack = split.track;
    const std::optional<QString> normalizedSearchArtist = normalizeArtist(searchArtist);

    SearchPlan plan;
    if (!splitArtist.isEmpty()) {
        plan.queries << splitArtist + QLatin1Char(' ') + splitTrack;
    }
    if (normalizedSearchArtist) {
        plan.queries << *normalizedSearchArtist + QLatin1Char(' ') + baseTitle;
    }
    if (!splitTrack.isEmpty()) {
        plan.queries << splitTrack;
    }
    plan.queries << baseTitle;
    if (cleaned != baseTitle) {
        plan.queries << cleaned;
    }
    plan.expectedTitle = splitTrack.isEmpty() ? baseTitle : splitTrack;
    plan.expectedArtist = normalizedSearchArtist
        ? normalizedSearchArtist
        : (splitArtist.isEmpty() ? std::nullopt : normalizeArtist(splitArtist));
    return plan;
}

QByteArray encodeTerm(const QString& query)
{
    return query.toUtf8().toPercentEncoding();
}

QUrl searchUrl(const QUrl& endpoint, const QString& query, const QString& country)
{
    QUrl url = endpoint;
    // Replaces any query the endpoint already had. The values are percent-encoded beforehand, and
    // StrictMode takes the text as it is instead of trying to mend it.
    url.setQuery(QStringLiteral("term=") + QString::fromLatin1(encodeTerm(query))
                     + QStringLiteral("&media=music&entity=song&limit=12&country=")
                     + QString::fromLatin1(QUrl::toPercentEncoding(country)),
                 QUrl::StrictMode);
    return url;
}

// Each read can end in two ways besides a value: an error, or a success holding an empty optional.
// The first bad entry discards the items read before it, while an empty list of results is a
// success with no items.
Result<QList<Item>> parseResponse(const QByteArray& body)
{
    auto object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(object.error());
    }
    auto results = JsonRead::array(*object, u"results");
    if (!results) {
        return tl::unexpected(results.error());
    }
    if (!*results) {
        return fail(QString(JsonRead::kDecodingError), QStringLiteral("reply lacks results"));
    }
    QList<Item> items;
    items.reserve((*results)->size());
    for (const QJsonValue& value : **results) {
        auto entry = JsonRead::object(value);
        if (!entry) {
            return tl::unexpected(entry.error());
        }
        if (!*entry) {
            return fail(QString(JsonRead::kDecodingError), QStringLiteral("result is null"));
        }
        const QJsonObject& o = **entry;
        Item item;
        // These pointers lead into this round's item, so the table is built anew for each entry
        // and the item is copied into the list only once filled.
        const std::pair<const char16_t*, std::optional<QString>*> texts[] = {
            {u"trackName", &item.trackName},         {u"collectionName", &item.collectionName},
            {u"artistName", &item.artistName},       {u"artworkUrl100", &item.artworkUrl100},
            {u"artworkUrl60", &item.artworkUrl60},   {u"trackViewUrl", &item.trackViewUrl},
            {u"collectionViewUrl", &item.collectionViewUrl},
        };
        for (const auto& [key, field] : texts) {
            auto text = JsonRead::text(o, QStringView(key));
            if (!text) {
                return tl::unexpected(text.error());
            }
            *field = *text;
        }
        auto trackId = JsonRead::int64(o, u"trackId");
        if (!trackId) {
            return tl::unexpected(trackId.error());
        }
        item.trackId = *trackId;
        items << item;
    }
    return items;
}

// Gives the position and score of the best item, or none if it stays under the threshold. On a tie
// the earlier item stays. Without an artist, titles that neither equal nor contain each other get
// at most 45 + 4 = 49, under the 52 of kAcceptWithoutArtist, so shared words alone are not enough.
std::optional<Best> bestMatch(const QList<Item>& items, const QString& expectedTitle,
                              const std::optional<QString>& expectedArtist)
{
    if (items.isEmpty()) {
        return std::nullopt;
    }
    const QString targetTitle = normalizeTitle(expectedTitle);
    if (targetTitle.isEmpty()) {
        return std::nullopt;
    }
    const QString targetArtist = normalizedCompareArtist(expectedArtist.value_or(QString()));
    std::optional<Best> best;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const QString candidateTitle =
            normalizeTitle(item.trackName.value_or(item.collectionName.value_or(QString())));
        if (candidateTitle.isEmpty()) {
            continue;
        }
        const QString candidateArtist = normalizedCompareArtist(item.artistName.value_or(QString()));
        const double score = matchScore(targetTitle, targetArtist, candidateTitle, candidateArtist);
        if (!best || score > best->score) {
            best = Best{i, score};
        }
    }
    // Goes by the normalized artist: one reduced to nothing could earn no artist points either, so
    // it gets the lower threshold.
    const double threshold = targetArtist.isEmpty() ? kAcceptWithoutArtist : kAcceptWithArtist;
    if (!best || best->score < threshold) {
        return std::nullopt;
    }
    return best;
}

std::optional<ItunesMatch> buildMatch(const Item& item, const QString& country,
                                      const QString& appleMusicWebBase)
{
    ItunesMatch match;
    match.title = item.trackName.value_or(item.collectionName.value_or(QString()));
    if (match.title.isEmpty()) {
        return std::nullopt;
    }
    match.artist = item.artistName.value_or(QString());
    match.album = item.collectionName.value_or(QString());
    match.artworkURL = item.artworkUrl100.value_or(item.artworkUrl60.value_or(QString()));
    if (!match.artworkURL.isEmpty()) {
        // Only the size part of the link changes; a link with neither size stays as it came.
        match.artworkURL.replace(QLatin1String("60x60bb"), QLatin1String("600x600bb"));
        match.artworkURL.replace(QLatin1String("100x100bb"), QLatin1String("600x600bb"));
    }
    if (item.trackViewUrl) {
        match.appleURL = *item.trackViewUrl;
    } else if (item.collectionViewUrl) {
        match.appleURL = *item.collectionViewUrl;
    } else if (item.trackId) {
        // With country "us" and trackId 42 this appends "us/song/id42", so the base must bring its
        // own closing slash.
        match.appleURL = appleMusicWebBase + country + QStringLiteral("/song/id")
            + QString::number(*item.trackId);
    }
    return match;
}

} // namespace larkspin::ItunesSearchPolicy
