#pragma once

#include "scrobbling/ScrobbleQueue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// ListenBrainz's submissions and replies. Pure.
namespace larkspin::ListenBrainzPolicy {

struct Failure {
    enum class Kind { http, invalidToken, malformed, rateLimited, unreachable };
    Kind kind = Kind::unreachable;
    int status = 0;
};

// The "submit-listens" body: "playing_now" (no "listened_at"), "single" or
// "import"; an empty album and a length of 0 are left out.
QByteArray submission(const QString& listenType, const std::vector<QueuedPlay>& listens, const QString& version);
// "single" for one listen, else "import".
QString listenType(std::size_t batchSize);
// Only the status counts: 200 is success.
std::optional<Failure> judgeSubmission(int status);
// The user name of a valid token, or why the token was not taken.
tl::expected<QString, Failure> parseValidation(int status, const QByteArray& body);

// `settingsPage` is the web page named in the token text, without a scheme.
QString describe(const Failure& failure, const QString& settingsPage);

} // namespace larkspin::ListenBrainzPolicy
