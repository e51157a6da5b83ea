/*
 * Turns an artwork record into compact JSON and back. Writing leaves absent fields out; reading
 * goes from bytes through a size check and the parser to fromJson(), which stops at the first
 * field that does not fit and hands back that error instead of a half-filled entry.
 */
#include "artwork/ArtworkCacheEntry.h"

#include "core/json/JsonRead.h"

#include <QJsonDocument>

namespace larkspin {

namespace {

// Records are tiny; anything much larger is not one of ours.
constexpr qsizetype kMaxRecordBytes = 64 * 1024;

void putText(QJsonObject& object, const char* key, const std::optional<QString>& value)
{
    // An absent value leaves no key at all, while an empty string is still written, so the two
    // stay distinct in the file.
    if (value) {
        object.insert(QLatin1String(key), *value);
    }
}

} // namespace

QJsonObject ArtworkCacheEntry::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), status);
    putText(object, "title", title);
    putText(object, "artist", artist);
    putText(object, "artworkURL", artworkURL);
    putText(object, "appleURL", appleURL);
    if (source) {
        object.insert(QStringLiteral("source"), toString(*source));
    }
    putText(object, "artworkFile", artworkFile);
    object.insert(QStringLiteral("fetchedAt"), fetchedAt);
    return object;
}

QByteArray ArtworkCacheEntry::toBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

Result<ArtworkCacheEntry> ArtworkCacheEntry::fromJson(const QJsonObject& object)
{
    ArtworkCacheEntry entry;
    auto status = JsonRead::text(object, u"status");
    auto fetchedAt = JsonRead::number(object, u"fetchedAt");
    // Each read has two layers: the outer result fails for a value of the wrong kind, the inner
    // optional is empty when the field is absent. Both must be tested before the double
    // dereference below.
    if (!status) {
        return tl::unexpected(status.error());
    }
    if (!fetchedAt) {
        return tl::unexpected(fetchedAt.error());
    }
    if (!*status || !*fetchedAt) {
        return fail(QString(JsonRead::kDecodingError),
                    QStringLiteral("artwork record lacks status or fetchedAt"));
    }
    entry.status = **status;
    entry.fetchedAt = **fetchedAt;

    // Pairs each optional text with the member it fills, so one loop treats them alike. A new
    // optional text needs a row here and a putText() line in toJson(), or it is lost between
    // writing and reading.
    const std::pair<const char16_t*, std::optional<QString>*> texts[] = {
        {u"title", &entry.title},           {u"artist", &entry.artist},
        {u"artworkURL", &entry.artworkURL}, {u"appleURL", &entry.appleURL},
        {u"artworkFile", &entry.artworkFile},
    };
    for (const auto& [key, field] : texts) {
        auto value = JsonRead::text(object, QStringView(key));
        if (!value) {
            return tl::unexpected(value.error());
        }
        *field = *value;
    }
    auto source = JsonRead::text(object, u"source");
    if (!source) {
        return tl::unexpected(source.error());
    }
    // An absent source is accepted, but a name the conversion does not know rejects the whole
    // record. The status text, by contrast, is taken as it stands.
    if (*source) {
        entry.source = artworkSourceKindFromString(**source);
        if (!entry.source) {
            return fail(QString(JsonRead::kDecodingError),
                        QStringLiteral("artwork record has an unknown source"));
        }
    }
    return entry;
}

Result<ArtworkCacheEntry> ArtworkCacheEntry::fromBytes(const QByteArray& bytes)
{
    // Tested before parsing, so an oversized file costs no parse; exactly 65,536 bytes still pass.
    if (bytes.size() > kMaxRecordBytes) {
        return fail(QString(JsonRead::kDecodingError), QStringLiteral("artwork record too large"));
    }
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document) {
        return tl::unexpected(document.error());
    }
    if (!document->isObject()) {
        return fail(QString(JsonRead::kDecodingError), QStringLiteral("Expected a JSON object at the top level."));
    }
    return fromJson(document->object());
}

} // namespace larkspin
