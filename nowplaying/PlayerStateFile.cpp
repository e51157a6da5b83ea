/*
 * Converts a player state to and from stored JSON. Both directions pass the times through
 * withFiniteTimes, and a failure at any step gives an empty optional instead of a partial state.
 * key reuses encode on a reduced copy.
 */
#include "nowplaying/PlayerStateFile.h"

#include "core/CachePaths.h"
#include "core/json/JsonRead.h"

#include <QJsonDocument>

namespace larkspin::PlayerStateFile {

std::optional<PlayerState> decode(const QByteArray& bytes)
{
    const Result<QJsonDocument> document = JsonRead::parseStoredDocument(bytes);
    if (!document || !document->isObject()) {
        return std::nullopt;
    }
    Result<PlayerState> decoded = PlayerState::fromJson(document->object());
    if (!decoded) {
        return std::nullopt;
    }
    PlayerState state = decoded->withFiniteTimes();
    if (CachePaths::isDeadLocalArtworkReference(state.artURL)) {
        state.artURL.clear();
    }
    if (CachePaths::isDeadLocalArtworkReference(state.artPath)) {
        state.artPath.clear();
    }
    return state;
}

std::optional<QByteArray> encode(const PlayerState& state)
{
    Result<QJsonObject> object = state.withFiniteTimes().toJson();
    if (!object) {
        return std::nullopt;
    }
    return QJsonDocument(*object).toJson(QJsonDocument::Compact);
}

QByteArray key(const PlayerState& state)
{
    // The same song at 10 s and at 50 s gives equal bytes, while a change from playing to paused
    // gives different ones.
    PlayerState kept = state;
    kept.position = 0;
    kept.duration = 0;
    kept.updated = 0;
    kept.pending = false;
    kept.metaLoading = false;
    return encode(kept).value_or(QByteArray());
}

} // namespace larkspin::PlayerStateFile
