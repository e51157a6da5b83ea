#pragma once

#include "core/async/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace larkspin {

// The one normalised now-playing record: every source produces it, every
// surface shows it, and the coordinator keeps the last one per source on disk.
struct PlayerState {
    QString track;
    QString artist;
    QString album;
    QString state = QStringLiteral("idle"); // "playing", "paused" or "idle"
    QString artPath;
    QString artURL;
    QString appleURL;
    QString url;
    double position = 0; // seconds
    double duration = 0; // seconds; 0 when the source gives none
    qint64 updated = 0;  // milliseconds since 1970
    // Seconds of the song that pass in one second while it plays: the speed
    // of a player that has one (in-app 1.5x: 1.5), 1 for every other. The
    // surfaces move the position on from `updated` at this rate. Not kept
    // in the state file: a restored song is paused.
    double rate = 1.0;
    QString refreshURL;
    bool pending = false;
    bool metaLoading = false;
    bool userVisible = false;
    bool userHidden = false;
    std::optional<qint64> ytWindowIndex;
    std::optional<qint64> ytTabIndex;
    std::optional<QString> ytTabURL;

    // Nothing known yet: idle, empty texts, metadata still loading.
    static PlayerState placeholder();

    // Texts compare by canonical equivalence; position and duration compare as
    // numbers, so a NaN never equals anything, itself included.
    friend bool operator==(const PlayerState& a, const PlayerState& b);
    friend bool operator!=(const PlayerState& a, const PlayerState& b) { return !(a == b); }

    // A copy with a non-finite position or duration replaced by 0 and a rate
    // that is not a positive finite number by 1. Whoever
    // builds a state from outside numbers calls this, so that a NaN or an
    // infinity never reaches a published or stored state.
    [[nodiscard]] PlayerState withFiniteTimes() const;

    // Fails with "encoding_error" when position or duration is not finite.
    Result<QJsonObject> toJson() const;

    // Absent and null keys take the defaults; a present value of the wrong
    // JSON kind fails the whole record with "decoding_error".
    static Result<PlayerState> fromJson(const QJsonObject& object);
};

} // namespace larkspin
