#pragma once

#include "core/PlayerState.h"
#include "nowplaying/DriverHost.h"

#include <QCoroTask>

#include <functional>
#include <stop_token>

namespace larkspin::InAppPlayerSupport {

// Which artwork an untitled reading borrows from the cache: the web address
// (with its Apple Music link) or the local file.
enum class CachedArt { webAddress, localPath };

// An untitled reading of an in-app player borrows the last titled track of
// its source; its state word, position and flags stay as read.
void borrowFromCache(PlayerState& state, const PlayerState& cache, CachedArt art);

// A restored state without a title takes the texts and links of the cache;
// the artwork rule is the source's own.
void restoreTextsFromCache(PlayerState& state, const PlayerState& cache);

// A restored state is settled, and without a song it has no times.
void settleRestoredState(PlayerState& state);

// Whether a reading tells a length the display does not show: a streamed
// song often starts before its length is known, and learning it changes
// nothing a driver's signature holds, yet the shown clock moves only once
// a length (or a position) is known.
bool tellsANewLength(const PlayerState& reading, const PlayerState& shown);

// The two polls after a command: one turn later (after the command's own
// display change) and 220 ms after that.
QCoro::Task<void> followUpPolls(DriverHost& host, std::stop_token token, std::function<void()> poll);

} // namespace larkspin::InAppPlayerSupport
