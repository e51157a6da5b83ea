/*
 * Decodes JSON replies into records in two stages. The fromBody methods check that the bytes parse
 * and that the top level has the expected shape; LRCLIBRecord::fromJson then decides for each
 * object whether it makes a usable record. Failures come back as an empty optional.
 */
#include "lyrics/LRCLIBRecord.h"

#include "core/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin {

std::optional<LRCLIBRecord> LRCLIBRecord::fromJson(const QJsonValue& value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const auto id = JsonRead::int64(object, u"id");
    // The readers answer an optional inside an optional, so both layers are tested before the
    // double dereference.
    if (!id || !*id) {
        return std::nullopt;
    }
    LRCLIBRecord record;
    record.id = **id;
    if (const auto v = JsonRead::text(object, u"trackName"); v && *v) {
        record.trackName = **v;
    }
    if (const auto v = JsonRead::text(object, u"artistName"); v && *v) {
        record.artistName = **v;
    }
    if (const auto v = JsonRead::number(object, u"duration"); v && *v) {
        record.duration = **v;
    }
    if (const auto v = JsonRead::flag(object, u"instrumental"); v && *v) {
        record.instrumental = **v;
    }
    if (const auto v = JsonRead::text(object, u"syncedLyrics"); v && *v) {
        record.syncedLyrics = **v;
    }
    return record;
}

std::optional<LRCLIBRecord> LRCLIBRecord::fromBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A well-formed body of the wrong shape is refused too: "[]" parses without error but is no
    // object.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return fromJson(document.object());
}

std::optional<LRCLIBRecordArray> LRCLIBRecordArray::fromBody(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    LRCLIBRecordArray out;
    // An empty array gives an empty list, not none; one bad element among three gives two records
    // and a count of 1.
    for (const QJsonValue& element : document.array()) {
        if (auto record = LRCLIBRecord::fromJson(element)) {
            out.elements.append(std::move(*record));
        } else {
            ++out.skippedCount;
        }
    }
    return out;
}

} // namespace larkspin
