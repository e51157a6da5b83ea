#pragma once

#include "core/json/ObjectReader.h"

#include <QJsonObject>
#include <QString>

namespace larkspin {

namespace WireJson {
// Error code of every wire decoding failure.
inline constexpr QLatin1String kDecodingError{"wire_decoding_error"};
inline constexpr QLatin1String kEncodingError{"wire_encoding_error"};

// The first `count` user-perceived characters of `text` (all of it when it
// is no longer than that).
QString graphemeLeft(const QString& text, qsizetype count);
} // namespace WireJson

// Strict reading of one wire object, key by key: the shared ObjectReader
// with the wire's error code. Nothing is coerced: "5" is not a number, 1 is
// not a flag.
class WireReader : public JsonRead::ObjectReader {
public:
    WireReader(const QJsonObject& object, QString what)
        : ObjectReader(object, std::move(what), WireJson::kDecodingError)
    {
    }
};

} // namespace larkspin
