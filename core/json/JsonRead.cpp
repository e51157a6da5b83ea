#include "core/json/JsonRead.h"

#include "core/async/TextLengthPolicy.h"

#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace larkspin::JsonRead {

namespace {

bool isAbsent(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

tl::unexpected<Error> wrongKind(const QJsonValue& value, const char* expected)
{
    return fail(kDecodingError, QStringLiteral("Expected %1, found %2.")
                                    .arg(QLatin1String(expected), kindName(value)));
}

// Puts the key in front of a single-value error.
template <typename T>
Result<T> underKey(Result<T> result, QStringView key)
{
    if (!result) {
        return fail(result.error().code,
                    QStringLiteral("Key \"%1\": %2").arg(key.left(64), result.error().message));
    }
    return result;
}

Result<QJsonDocument> parse(const QByteArray& bytes)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return fail(kDecodingError, QStringLiteral("Not valid JSON at offset %1: %2.")
                                        .arg(error.offset)
                                        .arg(error.errorString()));
    }
    return document;
}

// The most bytes between the quotes of one string literal in valid JSON
// text. No text decodes to more UTF-16 units than its literal has bytes (an
// escape or a UTF-8 sequence never gives more units than it takes bytes), so
// a document whose literals are all within the limit has nothing to cut, and
// finding that out is a scan for quotes instead of a copy of every text.
qsizetype longestStringLiteral(const QByteArray& bytes)
{
    const char* at = bytes.constData();
    const char* const end = at + bytes.size();
    qsizetype longest = 0;
    while (const char* open = static_cast<const char*>(std::memchr(at, '"', end - at))) {
        const char* close = open;
        while (true) {
            close = static_cast<const char*>(std::memchr(close + 1, '"', end - close - 1));
            if (!close) {
                return std::max<qsizetype>(longest, end - open);
            }
            // A quote after an odd run of backslashes is part of the text.
            const char* escape = close;
            while (escape[-1] == '\\') {
                --escape;
            }
            if ((close - escape) % 2 == 0) {
                break;
            }
        }
        longest = std::max<qsizetype>(longest, close - open - 1);
        at = close + 1;
    }
    return longest;
}

// Cuts the texts inside `value`; true when one was cut, and `value` then
// holds the cut copy. A container is copied only when something in it
// changed, so the common document costs a walk and no copy.
bool capTexts(QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String: {
        QString text = value.toString();
        if (text.size() <= TextLengthPolicy::maxLength) {
            return false;
        }
        value = TextLengthPolicy::capped(std::move(text));
        return true;
    }
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        bool cut = false;
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue element = array.at(i);
            if (capTexts(element)) {
                array.replace(i, element);
                cut = true;
            }
        }
        if (cut) {
            value = array;
        }
        return cut;
    }
    case QJsonValue::Object: {
        QJsonObject object = value.toObject();
        QList<std::pair<QString, QJsonValue>> changes;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            QJsonValue member = it.value();
            if (capTexts(member)) {
                changes.append({it.key(), member});
            }
        }
        for (const auto& [key, member] : changes) {
            object.insert(key, member);
        }
        if (!changes.isEmpty()) {
            value = object;
        }
        return !changes.isEmpty();
    }
    default:
        return false;
    }
}

} // namespace

QString kindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a flag");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

Result<QJsonObject> parseObject(const QByteArray& bytes)
{
    const Result<QJsonDocument> document = parse(bytes);
    if (!document) {
        return tl::unexpected(document.error());
    }
    if (!document->isObject()) {
        return fail(kDecodingError, QStringLiteral("Expected a JSON object at the top level."));
    }
    return document->object();
}

Result<QJsonArray> parseArray(const QByteArray& bytes)
{
    const Result<QJsonDocument> document = parse(bytes);
    if (!document) {
        return tl::unexpected(document.error());
    }
    if (!document->isArray()) {
        return fail(kDecodingError, QStringLiteral("Expected a JSON array at the top level."));
    }
    return document->array();
}

Result<QJsonDocument> parseStoredDocument(const QByteArray& bytes)
{
    const Result<QJsonDocument> document = parse(bytes);
    if (!document || longestStringLiteral(bytes) <= TextLengthPolicy::maxLength) {
        return document;
    }
    QJsonValue top = document->isArray() ? QJsonValue(document->array()) : QJsonValue(document->object());
    if (!capTexts(top)) {
        return document;
    }
    return top.isArray() ? QJsonDocument(top.toArray()) : QJsonDocument(top.toObject());
}

Result<std::optional<QString>> text(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<QString>();
    }
    if (!value.isString()) {
        return wrongKind(value, "text");
    }
    return std::optional<QString>(value.toString());
}

Result<std::optional<bool>> flag(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<bool>();
    }
    if (!value.isBool()) {
        return wrongKind(value, "a flag");
    }
    return std::optional<bool>(value.toBool());
}

Result<std::optional<double>> number(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<double>();
    }
    if (!value.isDouble()) {
        return wrongKind(value, "a number");
    }
    return std::optional<double>(value.toDouble());
}

Result<std::optional<qint64>> int64(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<qint64>();
    }
    if (!value.isDouble()) {
        return wrongKind(value, "a whole number");
    }
    // A number is kept either as an exact 64-bit integer or as a double.
    // toInteger() answers the exact integer, or the double when it is whole
    // and in range, and otherwise its fallback; probing with two different
    // fallbacks tells a real value from a refusal without a lossy round trip
    // through double (which would wrongly refuse 9223372036854775807). The
    // finiteness and fraction checks guard against toInteger() letting a NaN
    // or a fraction through on some Qt versions.
    const qint64 probeA = value.toInteger(0);
    const qint64 probeB = value.toInteger(1);
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) {
        return fail(kDecodingError, QStringLiteral("Expected a whole number, found %1.")
                                        .arg(d, 0, 'g', 17));
    }
    if (probeA != probeB) {
        return fail(kDecodingError,
                    QStringLiteral("The number %1 lies outside the 64-bit integer range.")
                        .arg(d, 0, 'g', 17));
    }
    return std::optional<qint64>(probeA);
}

Result<std::optional<QJsonArray>> array(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<QJsonArray>();
    }
    if (!value.isArray()) {
        return wrongKind(value, "an array");
    }
    return std::optional<QJsonArray>(value.toArray());
}

Result<std::optional<QJsonObject>> object(const QJsonValue& value)
{
    if (isAbsent(value)) {
        return std::optional<QJsonObject>();
    }
    if (!value.isObject()) {
        return wrongKind(value, "an object");
    }
    return std::optional<QJsonObject>(value.toObject());
}

Result<std::optional<QString>> text(const QJsonObject& o, QStringView key)
{
    return underKey(text(o.value(key)), key);
}

Result<std::optional<bool>> flag(const QJsonObject& o, QStringView key)
{
    return underKey(flag(o.value(key)), key);
}

Result<std::optional<double>> number(const QJsonObject& o, QStringView key)
{
    return underKey(number(o.value(key)), key);
}

Result<std::optional<qint64>> int64(const QJsonObject& o, QStringView key)
{
    return underKey(int64(o.value(key)), key);
}

Result<std::optional<QJsonArray>> array(const QJsonObject& o, QStringView key)
{
    return underKey(array(o.value(key)), key);
}

Result<std::optional<QJsonObject>> object(const QJsonObject& o, QStringView key)
{
    return underKey(object(o.value(key)), key);
}

Result<std::optional<QString>> firstText(const QJsonObject& o,
                                         std::initializer_list<QStringView> keys)
{
    for (QStringView key : keys) {
        auto value = text(o, key);
        if (!value || value->has_value()) {
            return value;
        }
    }
    return std::optional<QString>();
}

} // namespace larkspin::JsonRead
