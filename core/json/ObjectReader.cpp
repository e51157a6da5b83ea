/*
 * Turns the keys of one JSON object into typed values while remembering a single failure. A strict
 * read looks up the value, has the matching JsonRead function check its kind, and passes the
 * result through keep(), which unwraps it or records the error. Required reads go through
 * requirePresent() first and answer an empty or zero value on failure, so their results mean
 * something only once ok() is true. Lenient reads bypass the error state altogether.
 */
#include "core/json/ObjectReader.h"

namespace larkspin::JsonRead {

// Only a reference to the object is stored, so it must outlive the reader; a temporary would
// dangle.
ObjectReader::ObjectReader(const QJsonObject& object, QString what, QLatin1String errorCode)
    : m_object(object), m_what(std::move(what)), m_errorCode(errorCode)
{
}

// Keeps the caller's error code as it is, unlike the keyed overload, which applies m_errorCode.
void ObjectReader::failWith(const Error& error)
{
    if (!m_error) {
        m_error = error;
    }
}

void ObjectReader::failWith(const char* key, const QString& reason)
{
    // With m_what "song" and key "title" a missing value reads: song "title": missing. With m_what
    // empty it reads: Key "title": missing.
    const QString where = m_what.isEmpty() ? QStringLiteral("Key \"%1\"").arg(QLatin1String(key))
                                           : QStringLiteral("%1 \"%2\"").arg(m_what, QLatin1String(key));
    failWith(Error{QString(m_errorCode), QStringLiteral("%1: %2").arg(where, reason)});
}

// Takes results of the single-value readers, whose messages lack the key; failWith() adds it, and
// m_errorCode replaces their code.
template <typename T>
std::optional<T> ObjectReader::keep(const char* key, Result<std::optional<T>> read)
{
    if (m_error) {
        return std::nullopt;
    }
    if (!read) {
        failWith(key, read.error().message);
        return std::nullopt;
    }
    return std::move(*read);
}

// The value is looked up once for both checks: a store reads thousands of
// records at launch.
QJsonValue ObjectReader::requirePresent(const char* key)
{
    QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined()) {
        failWith(key, QStringLiteral("missing."));
    }
    return value;
}

std::optional<QString> ObjectReader::optionalText(const char* key)
{
    return keep(key, text(m_object.value(QLatin1String(key))));
}

std::optional<double> ObjectReader::optionalNumber(const char* key)
{
    return keep(key, number(m_object.value(QLatin1String(key))));
}

std::optional<bool> ObjectReader::optionalFlag(const char* key)
{
    return keep(key, flag(m_object.value(QLatin1String(key))));
}

std::optional<qint64> ObjectReader::optionalInteger(const char* key)
{
    return keep(key, int64(m_object.value(QLatin1String(key))));
}

std::optional<QJsonArray> ObjectReader::optionalArray(const char* key)
{
    return keep(key, array(m_object.value(QLatin1String(key))));
}

std::optional<QJsonObject> ObjectReader::optionalObject(const char* key)
{
    return keep(key, object(m_object.value(QLatin1String(key))));
}

QString ObjectReader::requiredText(const char* key)
{
    const QJsonValue value = requirePresent(key);
    // The common case, a text where one is wanted and no error before it,
    // goes without the wrapping that an error needs.
    if (!m_error && value.isString()) {
        return value.toString();
    }
    // Reached after an error or for a wrong kind; only the latter makes keep() record something
    // new.
    return keep(key, text(value)).value_or(QString());
}

double ObjectReader::requiredNumber(const char* key)
{
    // requirePresent() runs as an argument, before keep() tests m_error, so a missing key is
    // already recorded by then.
    return keep(key, number(requirePresent(key))).value_or(0.0);
}

bool ObjectReader::requiredFlag(const char* key)
{
    return keep(key, flag(requirePresent(key))).value_or(false);
}

qint64 ObjectReader::requiredInteger(const char* key)
{
    return keep(key, int64(requirePresent(key))).value_or(0);
}

// Still answers after a failed strict read, as m_error is not consulted.
std::optional<QString> ObjectReader::lenientText(const char* key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> ObjectReader::lenientNumber(const char* key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

std::optional<bool> ObjectReader::lenientFlag(const char* key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

} // namespace larkspin::JsonRead
