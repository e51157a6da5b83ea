#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The first frame every relay writes on a new loopback link. The app files a
// link by it: a HELLO without "source" is the Safari extension's.
namespace larkspin::BridgeHello {

struct Introduction {
    QString token;
    std::optional<QString> source;
    std::optional<QString> version;
    std::optional<QString> browser;
    std::optional<qint64> timestampMs;
};

// "type" "HELLO", the token, then each present field under its own key.
QJsonObject object(const Introduction& introduction);

} // namespace larkspin::BridgeHello
