#include "bridge/wire/WireReader.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace larkspin {

namespace WireJson {

std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger answers the exact 64-bit value when the parser kept one, or the
    // double when it is whole and in range; two fallbacks tell a real answer
    // from a refusal without a lossy round trip through double.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b) {
        return std::nullopt;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d) {
        return std::nullopt;
    }
    return a;
}

QString graphemeLeft(const QString& text, qsizetype count)
{
    if (count <= 0) {
        return {};
    }
    if (text.size() <= count) {
        return text; // never more clusters than UTF-16 units
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        position = next;
        ++seen;
    }
    return text.left(position);
}

} // namespace WireJson

WireReader::WireReader(const QJsonObject& object, QString what)
    : m_object(object), m_what(std::move(what))
{
}

void WireReader::failWith(const Error& error)
{
    if (!m_error) {
        m_error = error;
    }
}

void WireReader::failWith(const char* key, const QString& reason)
{
    failWith(Error{QString(WireJson::kDecodingError),
                   QStringLiteral("%1 \"%2\": %3").arg(m_what, QLatin1String(key), reason)});
}

void WireReader::wrongKind(const char* key, const char* expected)
{
    failWith(key, QStringLiteral("expected %1").arg(QLatin1String(expected)));
}

QJsonValue WireReader::present(const char* key, bool required)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isNull() || value.isUndefined()) {
        if (required) {
            failWith(key, QStringLiteral("missing"));
        }
        return QJsonValue(QJsonValue::Undefined);
    }
    return value;
}

std::optional<QString> WireReader::optionalText(const char* key)
{
    const QJsonValue value = present(key, false);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isString()) {
        wrongKind(key, "text");
        return std::nullopt;
    }
    return value.toString();
}

std::optional<double> WireReader::optionalNumber(const char* key)
{
    const QJsonValue value = present(key, false);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isDouble()) {
        wrongKind(key, "a number");
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<bool> WireReader::optionalFlag(const char* key)
{
    const QJsonValue value = present(key, false);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isBool()) {
        wrongKind(key, "true or false");
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> WireReader::optionalInteger(const char* key)
{
    const QJsonValue value = present(key, false);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    const auto whole = WireJson::wholeNumber(value);
    if (!whole) {
        wrongKind(key, "a whole number");
    }
    return whole;
}

std::optional<QJsonObject> WireReader::optionalObject(const char* key)
{
    const QJsonValue value = present(key, false);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        wrongKind(key, "an object");
        return std::nullopt;
    }
    return value.toObject();
}

QString WireReader::requiredText(const char* key)
{
    present(key, true);
    return optionalText(key).value_or(QString());
}

double WireReader::requiredNumber(const char* key)
{
    present(key, true);
    return optionalNumber(key).value_or(0.0);
}

bool WireReader::requiredFlag(const char* key)
{
    present(key, true);
    return optionalFlag(key).value_or(false);
}

qint64 WireReader::requiredInteger(const char* key)
{
    present(key, true);
    return optionalInteger(key).value_or(0);
}

std::optional<QString> WireReader::lenientText(const char* key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<double> WireReader::lenientNumber(const char* key) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

} // namespace larkspin
