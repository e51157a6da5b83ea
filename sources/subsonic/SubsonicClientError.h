#pragma once

#include "core/async/Result.h"

#include <QString>

#include <optional>

namespace larkspin {

// Every failure of a Subsonic request, with the sentence the settings window
// and the store show. Transport failures keep the network layer's code and a
// text from which any address has been removed (stream and request addresses
// carry the sign-in).
struct SubsonicClientError {
    enum class Kind {
        badStatus,
        apiError,
        notConfigured,
        invalidServerURL,
        insecureServerURL,
        responseTooLarge,
        decodingFailed,
        certificateNotTrusted,
        timedOut,  // the request passed its 60 s limit
        cancelled, // the caller stopped waiting
        transport, // any other network failure, passed on with its code
    };

    Kind kind = Kind::decodingFailed;
    int httpStatus = 0;                 // badStatus
    std::optional<qint64> apiCode;      // apiError
    std::optional<QString> apiMessage;  // apiError
    int networkCode = 0;                // transport: the network layer's error number
    QString networkMessage;             // transport: already free of addresses

    static SubsonicClientError make(Kind kind)
    {
        SubsonicClientError error;
        error.kind = kind;
        return error;
    }
    static SubsonicClientError status(int code);
    static SubsonicClientError api(std::optional<qint64> code, std::optional<QString> message);
    static SubsonicClientError network(int code, const QString& message);

    QString description() const;
    // For "err=<domain>:<code>" log lines.
    QString domain() const;
    int code() const;
    QString logSuffix() const { return QStringLiteral("err=%1:%2").arg(domain()).arg(code()); }

    // As the application's general error (code word and sentence).
    Error toError() const;

    bool operator==(const SubsonicClientError&) const = default;
};

template <typename T>
using SubsonicResult = tl::expected<T, SubsonicClientError>;

inline tl::unexpected<SubsonicClientError> subsonicFail(SubsonicClientError error)
{
    return tl::unexpected<SubsonicClientError>(std::move(error));
}
inline tl::unexpected<SubsonicClientError> subsonicFail(SubsonicClientError::Kind kind)
{
    return tl::unexpected<SubsonicClientError>(SubsonicClientError::make(kind));
}

// Removes web addresses and query strings from a text that came from the
// network or media layer before it is shown or logged.
QString redactAddresses(const QString& text);

} // namespace larkspin
