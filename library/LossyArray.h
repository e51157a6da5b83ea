#pragma once

#include "core/StoredDocument.h"
#include "core/async/Result.h"
#include "core/json/JsonRead.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include <functional>
#include <optional>

namespace larkspin {

// A stored JSON array of records read element by element: the records that
// read go in, every other element is counted and left out. Nothing at all
// when the bytes are not JSON, the top level is not an array, or the array
// holds elements of which none reads: that is not this document (another
// program's, an older shape), and it is kept aside like any unreadable one
// rather than overwritten by the next save.
template <typename T>
struct LossyArray {
    QList<T> elements;
    int skipped = 0;

    template <typename Read>
    static std::optional<LossyArray> decode(const QByteArray& bytes, Read read)
    {
        const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
        if (!document || !document->isArray()) {
            return std::nullopt;
        }
        LossyArray out;
        const QJsonArray array = document->array();
        out.elements.reserve(array.size());
        for (const QJsonValue& value : array) {
            if (!value.isObject()) {
                ++out.skipped;
                continue;
            }
            Result<T> record = read(value.toObject());
            if (record) {
                out.elements.append(std::move(*record));
            } else {
                ++out.skipped;
            }
        }
        if (out.elements.isEmpty() && out.skipped > 0) {
            return std::nullopt;
        }
        return out;
    }

    // The document at `path` read this way. One that cannot be read as a
    // whole is moved aside (StoredDocument) and `log` hears why; skipped
    // elements are logged as "<what> load skipped <n> malformed entrie(s)".
    // Nothing when there is no document or it was moved aside.
    template <typename Read>
    static std::optional<LossyArray> load(const QString& path, qint64 maxBytes, const QDateTime& at, Read read,
                                          const QString& what, const std::function<void(const QString&)>& log)
    {
        Result<LossyArray> loaded = StoredDocument::load<LossyArray>(
            path, maxBytes, at,
            std::function<std::optional<LossyArray>(const QByteArray&)>(
                [&read](const QByteArray& bytes) { return decode(bytes, read); }));
        if (!loaded) {
            if (loaded.error().code != QLatin1String("not_found")) {
                log(QStringLiteral("%1 file unreadable: %2").arg(what, loaded.error().message));
            }
            return std::nullopt;
        }
        if (loaded->skipped > 0) {
            log(QStringLiteral("%1 load skipped %2 malformed entrie(s)").arg(what).arg(loaded->skipped));
        }
        return std::move(*loaded);
    }

    template <typename Write>
    static QByteArray encode(const QList<T>& items, Write write)
    {
        QJsonArray array;
        for (const T& item : items) {
            array.append(write(item));
        }
        return QJsonDocument(array).toJson(QJsonDocument::Compact);
    }
};

} // namespace larkspin
