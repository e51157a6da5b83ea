#pragma once

#include <QString>

// Decides whether two plays from different sources are the same song, by
// reducing titles and artists to folded cores (no decoration, featured
// credits, case, accents or punctuation). Pure functions; safe on any thread.
namespace larkspin::SongIdentity {

// A placeholder that players show while nothing real is known ("Loading…",
// "YouTube Music", blank, …); such titles are never kept as history.
bool isJunkTitle(const QString& title);

// The folded core of a title; `artist` only strips a leading "artist - ".
QString coreTitle(const QString& title, const QString& artist);

// The folded first credited artist.
QString primaryArtist(const QString& artist);

// Whether (title, artist) names the same song as (asTitle, asArtist). A
// missing artist on either side does not contradict a matching title.
bool sameSong(const QString& title, const QString& artist, const QString& asTitle, const QString& asArtist);

} // namespace larkspin::SongIdentity
