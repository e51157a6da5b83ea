/*
 * Builds the JSON bodies sent to ListenBrainz and turns its replies into a result or a Failure,
 * without sending anything or keeping state. For a batch, the caller takes the listen type from
 * the batch size, passes it to submission() and gives the reply's status to judgeSubmission(). The
 * reply to a token check goes through parseValidation() instead. The kind of a Failure picks the
 * wording in describe() and tells ListenBrainzService whether to try again or drop the token.
 */
#include "scrobbling/ListenBrainzPolicy.h"

#include "core/json/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspin::ListenBrainzPolicy {

QByteArray submission(const QString& listenType, const std::vector<QueuedPlay>& listens, const QString& version)
{
    const bool playingNow = listenType == QLatin1String("playing_now");
    QJsonArray payload;
    for (const QueuedPlay& listen : listens) {
        QJsonObject info{
            {QStringLiteral("media_player"), QStringLiteral("Larkspin")},
            {QStringLiteral("submission_client"), QStringLiteral("Larkspin")},
            {QStringLiteral("submission_client_version"), version},
        };
        if (listen.duration && *listen.duration > 0) {
            info.insert(QStringLiteral("duration_ms"), *listen.duration);
        }
        QJsonObject metadata{
            {QStringLiteral("artist_name"), listen.artist},
            {QStringLiteral("track_name"), listen.track},
            {QStringLiteral("additional_info"), info},
        };
        if (!listen.album.isEmpty()) {
            metadata.insert(QStringLiteral("release_name"), listen.album);
        }
        QJsonObject item{{QStringLiteral("track_metadata"), metadata}};
        // announce() passes 0 as the time of a track that is still playing, and that must not go
        // out as a listen time.
        if (!playingNow) {
            item.insert(QStringLiteral("listened_at"), listen.time);
        }
        payload.append(item);
    }
    const QJsonObject body{{QStringLiteral("listen_type"), listenType}, {QStringLiteral("payload"), payload}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

QString listenType(std::size_t batchSize)
{
    return batchSize == 1 ? QStringLiteral("single") : QStringLiteral("import");
}

std::optional<Failure> judgeSubmission(int status)
{
    switch (status) {
    case 200:
        return std::nullopt;
    // 401 has its own kind because flush() gives up the token on it; after 429 or another status
    // the token stays and the batch is tried again.
    case 401:
        return Failure{Failure::Kind::invalidToken, status};
    case 429:
        return Failure{Failure::Kind::rateLimited, status};
    default:
        return Failure{Failure::Kind::http, status};
    }
}

tl::expected<QString, Failure> parseValidation(int status, const QByteArray& body)
{
    // The body is read before the status is looked at, so a reply that is no JSON object is
    // malformed whatever its status, even 401.
    const Result<QJsonObject> object = JsonRead::parseObject(body);
    if (!object) {
        return tl::unexpected(Failure{Failure::Kind::malformed, status});
    }
    const auto valid = JsonRead::flag(*object, u"valid");
    const auto name = JsonRead::text(*object, u"user_name");
    // Each field is wrapped twice: the read can fail, and it can yield no value. The tests run
    // left to right, so a layer is opened only once it is known to be there.
    if (status != 200 || !valid || !*valid || !**valid || !name || !*name || (*name)->isEmpty()) {
        return tl::unexpected(Failure{Failure::Kind::invalidToken, status});
    }
    return **name;
}

QString describe(const Failure& failure, const QString& settingsPage)
{
    switch (failure.kind) {
    case Failure::Kind::http:
        return QStringLiteral("ListenBrainz answered HTTP %1.").arg(failure.status);
    case Failure::Kind::invalidToken:
        return QStringLiteral("That token was not accepted. Copy it from %1.").arg(settingsPage);
    case Failure::Kind::malformed:
        return QStringLiteral("ListenBrainz replied in a way Larkspin did not understand.");
    case Failure::Kind::rateLimited:
        return QStringLiteral("ListenBrainz asked us to slow down; trying again shortly.");
    // A default Failure has this kind, so a request that got no reply ends in the closing text.
    case Failure::Kind::unreachable:
        break;
    }
    return QStringLiteral("Could not reach ListenBrainz. Check your connection.");
}

} // namespace larkspin::ListenBrainzPolicy
