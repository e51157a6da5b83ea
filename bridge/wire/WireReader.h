#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// Strict reading of one wire object, key by key. An absent key or a null is
// "not there"; a present value of another JSON kind is an error, and a
// required key that is not there is one too. The first error is kept and every
// later read answers a default, so a decoder reads all its keys and checks
// `ok()` once. Nothing is coerced: "5" is not a number, 1 is not a flag.
//
// The wire types are shared with the relay programs, which link Qt Core only,
// so this reader stands on its own rather than on the app's JSON helpers.
class WireReader {
public:
    explicit WireReader(const QJsonObject& object, QString what);

    QString requiredText(const char* key);
    double requiredNumber(const char* key);
    bool requiredFlag(const char* key);
    qint64 requiredInteger(const char* key);

    std::optional<QString> optionalText(const char* key);
    std::optional<double> optionalNumber(const char* key);
    std::optional<bool> optionalFlag(const char* key);
    std::optional<qint64> optionalInteger(const char* key);
    std::optional<QJsonObject> optionalObject(const char* key);

    // Lenient reads: a value of another kind counts as absent and never fails.
    std::optional<QString> lenientText(const char* key) const;
    std::optional<double> lenientNumber(const char* key) const;

    // Records a failure found by the caller (a nested record, a bad enum text).
    void failWith(const Error& error);
    void failWith(const char* key, const QString& reason);

    bool ok() const { return !m_error.has_value(); }
    const Error& error() const { return *m_error; }

private:
    QJsonValue present(const char* key, bool required);
    void wrongKind(const char* key, const char* expected);

    const QJsonObject& m_object;
    QString m_what;
    std::optional<Error> m_error;
};

namespace WireJson {
// Error code of every wire decoding failure.
inline constexpr QLatin1String kDecodingError{"wire_decoding_error"};
inline constexpr QLatin1String kEncodingError{"wire_encoding_error"};

// A JSON number that is whole and fits a signed 64-bit integer.
std::optional<qint64> wholeNumber(const QJsonValue& value);

// The first `count` user-perceived characters of `text` (all of it when it
// is no longer than that).
QString graphemeLeft(const QString& text, qsizetype count);
} // namespace WireJson

} // namespace larkspin
