/*
 * Builds the introduction a relay sends first, leaving out the key of an absent field instead of
 * writing null.
 */
#include "bridge/wire/BridgeHello.h"

namespace larkspin::BridgeHello {

QJsonObject object(const Introduction& introduction)
{
    QJsonObject hello{{QStringLiteral("type"), QStringLiteral("HELLO")},
                      {QStringLiteral("token"), introduction.token}};
    // Tests presence, not content: an empty source still writes the key, and the link then no
    // longer counts as the Safari extension's.
    if (introduction.source) {
        hello.insert(QStringLiteral("source"), *introduction.source);
    }
    if (introduction.version) {
        hello.insert(QStringLiteral("version"), *introduction.version);
    }
    if (introduction.browser) {
        hello.insert(QStringLiteral("browser"), *introduction.browser);
    }
    if (introduction.timestampMs) {
        hello.insert(QStringLiteral("timestampMs"), *introduction.timestampMs);
    }
    return hello;
}

} // namespace larkspin::BridgeHello
