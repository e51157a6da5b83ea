#pragma once

#include "core/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin::JsonRead {

// Strict reading of one object, key by key, on the JsonRead rules: an absent
// key or a null is "not there", a present value of another kind is an error,
// and so is a required key that is not there. The first error is kept and
// every later read answers nothing, so a decoder reads all its keys and
// checks ok() once.
class ObjectReader {
public:
    // `what` names the record in messages; `errorCode` is the code of every
    // error this reader reports.
    explicit ObjectReader(const QJsonObject& object, QString what = {},
                          QLatin1String errorCode = kDecodingError);

    QString requiredText(const char* key);
    double requiredNumber(const char* key);
    bool requiredFlag(const char* key);
    qint64 requiredInteger(const char* key);

    std::optional<QString> optionalText(const char* key);
    std::optional<double> optionalNumber(const char* key);
    std::optional<bool> optionalFlag(const char* key);
    std::optional<qint64> optionalInteger(const char* key);
    std::optional<QJsonArray> optionalArray(const char* key);
    std::optional<QJsonObject> optionalObject(const char* key);

    // Lenient reads: a value of another kind counts as absent and never fails.
    std::optional<QString> lenientText(const char* key) const;
    std::optional<double> lenientNumber(const char* key) const;
    std::optional<bool> lenientFlag(const char* key) const;

    // Records a failure found by the caller (a nested record, a bad enum text).
    void failWith(const Error& error);
    void failWith(const char* key, const QString& reason);

    bool ok() const { return !m_error.has_value(); }
    const Error& error() const { return *m_error; }

private:
    template <typename T>
    std::optional<T> keep(const char* key, Result<std::optional<T>> read);
    QJsonValue requirePresent(const char* key);

    const QJsonObject& m_object;
    QString m_what;
    QLatin1String m_errorCode;
    std::optional<Error> m_error;
};

} // namespace larkspin::JsonRead
