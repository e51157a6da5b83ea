/*
 * Carries a lyrics failure through the general Error type and back. toError takes its code from
 * shortCode and its message from description; fromError rebuilds the failure from the code alone.
 * The constants below serve both directions, so that they cannot drift apart.
 */
#include "lyrics/LyricsProviderError.h"

namespace larkspin {

namespace {
const QString kInvalidRequest = QStringLiteral("invalid-request");
const QString kInvalidResponse = QStringLiteral("invalid-response (decode or non-2xx)");
const QString kTooLarge = QStringLiteral("response-too-large");
} // namespace

QString LyricsProviderError::shortCode() const
{
    switch (kind) {
    case Kind::network:
        // The detail travels inside the code, since the message holds only the fixed sentence.
        return QStringLiteral("network(") + detail + QLatin1Char(')');
    case Kind::invalidRequest:
        return kInvalidRequest;
    case Kind::invalidResponse:
        return kInvalidResponse;
    case Kind::responseTooLarge:
        return kTooLarge;
    }
    return kInvalidResponse;
}

QString LyricsProviderError::description() const
{
    switch (kind) {
    case Kind::network:
        return QStringLiteral("The lyrics service could not be reached.");
    case Kind::invalidRequest:
        return QStringLiteral("The song metadata is not valid for a lyrics search.");
    case Kind::invalidResponse:
        return QStringLiteral("The lyrics service returned an invalid response.");
    case Kind::responseTooLarge:
        return QStringLiteral("The lyrics response was larger than expected.");
    }
    return {};
}

std::optional<LyricsProviderError> LyricsProviderError::fromError(const Error& error)
{
    if (error.code == kInvalidRequest) {
        return invalidRequest();
    }
    if (error.code == kInvalidResponse) {
        return invalidResponse();
    }
    if (error.code == kTooLarge) {
        return responseTooLarge();
    }
    if (error.code.startsWith(QLatin1String("network(")) && error.code.endsWith(QLatin1Char(')'))) {
        // The prefix has 8 characters and the closing bracket 1: "network(timeout)" has 16, so 7
        // are taken from position 8. Brackets within the detail survive.
        return network(error.code.mid(8, error.code.size() - 9));
    }
    return std::nullopt;
}

} // namespace larkspin
