#pragma once

#include "core/async/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

// Strict-kind reading of JSON for every reader of outside documents: an
// absent key or a JSON null is "not there" (std::nullopt, the caller takes its
// default), a present value of the wrong kind is an error that fails the whole
// record. Nothing is ever coerced from one kind to another.
namespace larkspin::JsonRead {

// Error code of every failure reported here.
inline constexpr QLatin1String kDecodingError{"decoding_error"};

// "text", "number", "object", ... for messages.
QString kindName(const QJsonValue& value);

// Parses a whole document that must be a JSON object.
Result<QJsonObject> parseObject(const QByteArray& bytes);
// Parses a whole document that must be a JSON array.
Result<QJsonArray> parseArray(const QByteArray& bytes);

// Parses one of the app's own stored documents (a state file, a cache, a
// list) as it is read back: every text value in it, at any depth, comes out
// cut by TextLengthPolicy, so nothing made from it holds more; keys stay as
// they are and the file is not touched. Fails like parseObject for bytes
// that are not JSON; the top level may be of any kind.
Result<QJsonDocument> parseStoredDocument(const QByteArray& bytes);

// Single values. Null and undefined give std::nullopt.
Result<std::optional<QString>> text(const QJsonValue& value);
Result<std::optional<bool>> flag(const QJsonValue& value);
Result<std::optional<double>> number(const QJsonValue& value);
// A whole number within the signed 64-bit range; 1.0 counts as whole, 1.5,
// 1e300 and 9.3e18 do not fit.
Result<std::optional<qint64>> int64(const QJsonValue& value);
Result<std::optional<QJsonArray>> array(const QJsonValue& value);
Result<std::optional<QJsonObject>> object(const QJsonValue& value);

// The same under a key of an object; error messages name the key.
Result<std::optional<QString>> text(const QJsonObject& object, QStringView key);
Result<std::optional<bool>> flag(const QJsonObject& object, QStringView key);
Result<std::optional<double>> number(const QJsonObject& object, QStringView key);
Result<std::optional<qint64>> int64(const QJsonObject& object, QStringView key);
Result<std::optional<QJsonArray>> array(const QJsonObject& object, QStringView key);
Result<std::optional<QJsonObject>> object(const QJsonObject& object, QStringView key);

// Key variants: the first key that is present and not null wins, even when it
// holds the empty text; a key after the winner is not looked at.
Result<std::optional<QString>> firstText(const QJsonObject& object,
                                         std::initializer_list<QStringView> keys);

} // namespace larkspin::JsonRead
