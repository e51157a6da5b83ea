/*
 * Joins the client, which signs a song's stream address, to the relay, which swaps it for a
 * loopback one, in the two callbacks the queue player uses. Each resolve adds a token to the relay
 * and the matching release removes it.
 */
#include "sources/subsonic/SubsonicStreamSource.h"

#include "sources/subsonic/SubsonicClient.h"
#include "sources/subsonic/SubsonicStreamRelay.h"

namespace larkspin {

QueuePlayer::Source subsonicStreamSource(SubsonicClient& client, SubsonicStreamRelay& relay,
                                         std::function<void(const SubsonicClientError&)> failed)
{
    QueuePlayer::Source source;
    // The client and the relay are captured by reference and must outlive the returned source.
    source.resolve = [&client, &relay, failed = std::move(failed)](const Track& track) -> std::optional<QString> {
        const auto fail = [&](const SubsonicClientError& error) -> std::optional<QString> {
            if (failed) {
                failed(error);
            }
            return std::nullopt;
        };
        const SubsonicResult<QUrl> address =
            client.makeURL(QStringLiteral("stream"), false, {{QStringLiteral("id"), track.id}});
        if (!address) {
            return fail(address.error());
        }
        // The relay fetches over HTTP, so a file address is reported as an invalid server address.
        if (address->isLocalFile()) {
            return fail(SubsonicClientError::make(SubsonicClientError::Kind::invalidServerURL));
        }
        const QUrl relayed = relay.relayURL(*address);
        if (relayed.isEmpty()) {
            return fail(SubsonicClientError::network(0, QStringLiteral("The stream could not be prepared.")));
        }
        // release gets this string back and parses it to find the token, so it has to survive the
        // round trip.
        return relayed.toString(QUrl::FullyEncoded);
    };
    source.release = [&relay](const QString& address) { relay.forget(QUrl(address)); };
    return source;
}

} // namespace larkspin
