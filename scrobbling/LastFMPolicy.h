#pragma once

#include "scrobbling/ScrobbleQueue.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <vector>

// Last.fm's signed calls: parameters, signature, form encoding, replies and
// error texts. Pure.
namespace larkspin::LastFMPolicy {

using Parameters = QMap<QString, QString>;

struct Failure {
    enum class Kind { http, api, notConfigured, malformed, unreachable };
    Kind kind = Kind::unreachable;
    int code = 0; // the status (http) or Last.fm's error code (api)
    QString message;

    static Failure http(int status) { return {Kind::http, status, {}}; }
    static Failure api(int code, QString message) { return {Kind::api, code, std::move(message)}; }
    static Failure notConfigured() { return {Kind::notConfigured, 0, {}}; }
    static Failure malformed() { return {Kind::malformed, 0, {}}; }
    static Failure unreachable() { return {Kind::unreachable, 0, {}}; }
};

// The parameters as sent: the caller's, "method" and "api_key", "sk" for
// signed calls made with a session (never for the two sign-in methods),
// "api_sig" over all of them, then "format" (never signed).
Parameters signedParameters(const QString& method, Parameters params, const QString& apiKey,
                            const QString& sharedSecret, const std::optional<QString>& sessionKey);
// MD5, lower-case hex, of the names in byte order each followed by its value,
// then the secret.
QString signature(const Parameters& params, const QString& sharedSecret);
// name=value pairs in name order joined by "&"; letters, marks and digits of
// any script and "-._~" stay, everything else is percent-encoded UTF-8.
QByteArray encode(const Parameters& params);
QByteArray percentEncode(const QString& text);

// A reply whatever its status: an integer "error" is Last.fm's error; any
// other object is the answer when the status is 2xx.
tl::expected<QJsonObject, Failure> parseReply(int status, const QByteArray& body);

// The indexed parameters of one "track.scrobble" batch.
Parameters batchParameters(const std::vector<QueuedPlay>& batch);
// scrobbles/@attr/accepted, or the batch's size when it is not a number.
int acceptedCount(const QJsonObject& reply, int batchSize);

QString describe(const Failure& failure);

} // namespace larkspin::LastFMPolicy
