/*
 * Turns a Last.fm method name and its parameters into a signed, form-encoded request, and turns
 * the reply into either a JSON object or a Failure. For a call, signedParameters adds the common
 * fields and has signature hash them, then encode writes the result out; parseReply reads what
 * comes back, and describe words a Failure as a sentence. Scrobble batches begin in
 * batchParameters and end in acceptedCount. Nothing here holds state, and parameters travel in a
 * sorted QMap, whose order the signature depends on.
 */
#include "scrobbling/LastFMPolicy.h"

#include "core/json/JsonRead.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace larkspin::LastFMPolicy {

Parameters signedParameters(const QString& method, Parameters params, const QString& apiKey,
                            const QString& sharedSecret, const std::optional<QString>& sessionKey)
{
    params.insert(QStringLiteral("method"), method);
    params.insert(QStringLiteral("api_key"), apiKey);
    // A caller's own api_sig or format must not get into the signed text, so both are taken out
    // here and set again once signing is done.
    params.remove(QStringLiteral("api_sig"));
    params.remove(QStringLiteral("format"));
    const bool signIn = method == QLatin1String("auth.getToken") || method == QLatin1String("auth.getSession");
    // The session key is itself signed, so it goes in before the signature is computed. Signing in
    // again while an old key is still held leaves that key out.
    if (sessionKey && !signIn) {
        params.insert(QStringLiteral("sk"), *sessionKey);
    }
    params.insert(QStringLiteral("api_sig"), signature(params, sharedSecret));
    params.insert(QStringLiteral("format"), QStringLiteral("json"));
    return params;
}

QString signature(const Parameters& params, const QString& sharedSecret)
{
    // Names are ASCII, so QMap's order is their byte order.
    QByteArray text;
    // Nothing separates the parts: a=1 and b=2 with the secret s hash as "a1b2s". In a batch,
    // artist[10] comes before artist[1], because '0' sorts below ']'.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        text += it.key().toUtf8();
        text += it.value().toUtf8();
    }
    text += sharedSecret.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
}

QByteArray percentEncode(const QString& text)
{
    QByteArray out;
    // Whole code points, not UTF-16 units, are classified, so a surrogate pair is tested and
    // encoded as one character.
    const QList<uint> scalars = text.toUcs4();
    for (const uint scalar : scalars) {
        const char32_t c = scalar;
        const bool keep = QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'.' || c == U'_'
            || c == U'~';
        const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
        if (keep) {
            out += bytes;
        } else {
            // None of the characters toPercentEncoding would spare reach this branch, so each byte
            // is escaped: a space gives %20 and "&" gives %26.
            out += bytes.toPercentEncoding("", "", '%');
        }
    }
    return out;
}

QByteArray encode(const Parameters& params)
{
    QByteArray out;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += percentEncode(it.key()) + '=' + percentEncode(it.value());
    }
    return out;
}

tl::expected<QJsonObject, Failure> parseReply(int status, const QByteArray& body)
{
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        // An unreadable body under an error status is reported by that status: an HTML page with
        // 502 gives http(502), with 200 it gives malformed.
        if (status < 400) {
            return tl::unexpected(Failure::malformed());
        }
        return tl::unexpected(Failure::http(status));
    }
    const Result<std::optional<qint64>> code = JsonRead::int64(*object, u"error");
    // Checked before the status, so error 9 sent with a 403 comes out as api(9), which the caller
    // can act on. The range test keeps the cast to int exact.
    if (code && *code && **code >= INT_MIN && **code <= INT_MAX) {
        const Result<std::optional<QString>> message = JsonRead::text(*object, u"message");
        return tl::unexpected(Failure::api(static_cast<int>(**code),
                                           message && *message ? **message : QStringLiteral("error")));
    }
    if (status < 200 || status > 299) {
        return tl::unexpected(Failure::http(status));
    }
    return *object;
}

Parameters batchParameters(const std::vector<QueuedPlay>& batch)
{
    Parameters params;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const QString n = QString::number(i);
        const QueuedPlay& play = batch[i];
        params.insert(QStringLiteral("artist[%1]").arg(n), play.artist);
        params.insert(QStringLiteral("track[%1]").arg(n), play.track);
        params.insert(QStringLiteral("timestamp[%1]").arg(n), QString::number(play.time));
        if (!play.album.isEmpty()) {
            params.insert(QStringLiteral("album[%1]").arg(n), play.album);
        }
        if (play.duration && *play.duration > 0) {
            params.insert(QStringLiteral("duration[%1]").arg(n), QString::number(*play.duration));
        }
    }
    return params;
}

int acceptedCount(const QJsonObject& reply, int batchSize)
{
    const auto scrobbles = JsonRead::object(reply, u"scrobbles");
    if (!scrobbles || !*scrobbles) {
        return batchSize;
    }
    const auto attr = JsonRead::object(**scrobbles, u"@attr");
    if (!attr || !*attr) {
        return batchSize;
    }
    const auto accepted = JsonRead::int64(**attr, u"accepted");
    // Zero is a valid count. A value outside 0 to batchSize is not believed: 51 for a batch of 50
    // yields 50.
    if (!accepted || !*accepted || **accepted < 0 || **accepted > batchSize) {
        return batchSize;
    }
    return static_cast<int>(**accepted);
}

QString describe(const Failure& failure)
{
    switch (failure.kind) {
    case Failure::Kind::http:
        return QStringLiteral("Last.fm answered HTTP %1.").arg(failure.code);
    case Failure::Kind::api:
        // Both values go through one arg() call, so a "%2" inside Last.fm's message is not taken
        // for a placeholder.
        return QStringLiteral("Last.fm: %1 (%2)").arg(failure.message, QString::number(failure.code));
    case Failure::Kind::notConfigured:
        return QStringLiteral("This build has no Last.fm API key.");
    case Failure::Kind::malformed:
        return QStringLiteral("Last.fm replied in a way Larkspin did not understand.");
    case Failure::Kind::unreachable:
        break;
    }
    return QStringLiteral("Could not reach Last.fm. Check your connection.");
}

} // namespace larkspin::LastFMPolicy
