#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace larkspin {

// One HTTP reply as the lyrics clients read it; header names lower-cased.
struct LyricsHttpReply {
    int status = 0;
    QHash<QString, QString> headers;
    QByteArray data;

    std::optional<QString> header(const QString& lowerCaseName) const
    {
        const auto it = headers.constFind(lowerCaseName);
        return it == headers.constEnd() ? std::nullopt : std::optional<QString>(*it);
    }
};

} // namespace larkspin
