#pragma once

#include "core/async/Result.h"

#include <QString>

#include <optional>

namespace larkspin {

// Failures of a lyrics lookup. Travels as an Error whose code is the short
// code (used in log lines) and whose message is the user-facing sentence.
struct LyricsProviderError {
    enum class Kind { network, invalidRequest, invalidResponse, responseTooLarge };

    Kind kind = Kind::network;
    QString detail; // the network case's message; empty otherwise

    static LyricsProviderError network(QString message) { return {Kind::network, std::move(message)}; }
    static LyricsProviderError invalidRequest() { return {Kind::invalidRequest, {}}; }
    static LyricsProviderError invalidResponse() { return {Kind::invalidResponse, {}}; }
    static LyricsProviderError responseTooLarge() { return {Kind::responseTooLarge, {}}; }

    QString shortCode() const;
    QString description() const;
    Error toError() const { return Error{shortCode(), description()}; }

    // The inverse of toError(); none for errors of any other kind.
    static std::optional<LyricsProviderError> fromError(const Error& error);

    friend bool operator==(const LyricsProviderError&, const LyricsProviderError&) = default;
};

// A lookup that stopped because its caller no longer wants the answer; never
// shown and never turned into an empty answer.
namespace LyricsCancellation {
inline const QString kCode = QStringLiteral("cancelled");
inline Error error() { return Error{kCode, QStringLiteral("The lyrics lookup was cancelled.")}; }
inline bool isCancellation(const Error& error) { return error.code == kCode; }
} // namespace LyricsCancellation

} // namespace larkspin
