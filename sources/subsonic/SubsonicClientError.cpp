/*
 * Builds the failure values of the Subsonic client and turns them into sentences, log codes and
 * the application's general error. The kind picks the sentence, the log domain and the code word;
 * the extra fields count only for the kind whose builder fills them. Network text loses its
 * addresses while the value is built, so description() can later show it as it stands.
 */
#include "sources/subsonic/SubsonicClientError.h"

#include <QRegularExpression>

namespace larkspin {

SubsonicClientError SubsonicClientError::status(int code)
{
    SubsonicClientError error = make(Kind::badStatus);
    error.httpStatus = code;
    return error;
}

SubsonicClientError SubsonicClientError::api(std::optional<qint64> code, std::optional<QString> message)
{
    SubsonicClientError error = make(Kind::apiError);
    error.apiCode = code;
    error.apiMessage = std::move(message);
    return error;
}

SubsonicClientError SubsonicClientError::network(int code, const QString& message)
{
    SubsonicClientError error = make(Kind::transport);
    error.networkCode = code;
    error.networkMessage = redactAddresses(message);
    return error;
}

QString SubsonicClientError::description() const
{
    switch (kind) {
    case Kind::badStatus:
        return QStringLiteral("Server returned HTTP %1.").arg(httpStatus);
    case Kind::apiError:
        return apiMessage ? *apiMessage : QStringLiteral("Server rejected the request.");
    case Kind::notConfigured:
        return QStringLiteral("Subsonic is not configured.");
    case Kind::invalidServerURL:
        return QStringLiteral("Invalid server URL.");
    case Kind::insecureServerURL:
        return QStringLiteral("Public HTTP Subsonic servers are blocked. Use HTTPS or a local-network host.");
    case Kind::responseTooLarge:
        return QStringLiteral("The server sent an unexpectedly large response and it was rejected.");
    case Kind::decodingFailed:
        return QStringLiteral("Unexpected server response.");
    case Kind::certificateNotTrusted:
        return QStringLiteral("This server's certificate could not be verified. Review it in Settings and "
                              "choose whether to trust it.");
    case Kind::timedOut:
        return QStringLiteral("The server did not answer in time.");
    case Kind::cancelled:
        return QStringLiteral("The request was cancelled.");
    case Kind::transport:
        return networkMessage.isEmpty() ? QStringLiteral("The server could not be reached.") : networkMessage;
    }
    return {};
}

QString SubsonicClientError::domain() const
{
    return kind == Kind::transport ? QStringLiteral("QNetworkReply") : QStringLiteral("SubsonicClient.ClientError");
}

int SubsonicClientError::code() const
{
    // Outside transport this is the kind's place in the enum, so an HTTP 500 logs 0 (badStatus)
    // and not 500. Reordering the enum changes the logged numbers.
    return kind == Kind::transport ? networkCode : static_cast<int>(kind);
}

Error SubsonicClientError::toError() const
{
    // Indexed by the kind's number, so it must keep the enum's order and length: decodingFailed is
    // 6 and picks the seventh word.
    static const char* const words[] = {"bad_status",        "api_error",       "not_configured",
                                        "invalid_server_url", "insecure_server_url", "response-too-large",
                                        "decoding_failed",    "certificate_not_trusted", "timed_out",
                                        "cancelled",          "network"};
    return Error{QString::fromLatin1(words[static_cast<int>(kind)]), description()};
}

QString redactAddresses(const QString& text)
{
    static const QRegularExpression url(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>)\]]*)"));
    static const QRegularExpression query(QStringLiteral(R"(\?[^\s"')\]]*)"));
    QString out = text;
    out.replace(url, QStringLiteral("<redacted>"));
    // Catches a query that has no scheme before it: in "/ping?u=x failed" only "u=x" is replaced.
    out.replace(query, QStringLiteral("?<redacted>"));
    return out;
}

} // namespace larkspin
