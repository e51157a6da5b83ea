#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Which catalogue song or album a title and artist stand for, and the search
// terms that find them. Pure.
namespace larkspin::MusicKitMatchPolicy {

// What a candidate is held against: the cleaned title and the artist, both
// lower-cased (the artist empty when there is none).
struct Wanted {
    QString title;
    QString artist;
};

Wanted wanted(const QString& title, const std::optional<QString>& artist);

// The form titles and artists are compared in: lower-cased and composed, so
// that an accent typed as its own mark meets the precomposed one.
QString folded(const QString& text);
// The same, written after what `to` holds.
void appendFolded(QString& to, QStringView text);

// 3 for the same cleaned title, 2 more when either title holds the other,
// 2 more when either artist holds the other; an empty text holds nothing.
int score(const Wanted& wanted, const QString& title, const QString& artistName);

// The first candidate with the highest score, whatever that score is; none
// only for no candidates. Items are songs or albums: anything with `title`
// and `artistName`.
template <typename Item>
std::optional<qsizetype> bestIndex(const QList<Item>& items, const Wanted& wanted)
{
    std::optional<qsizetype> best;
    int bestScore = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const int s = score(wanted, items.at(i).title, items.at(i).artistName);
        if (s > bestScore) {
            best = i;
            bestScore = s;
        }
    }
    return best;
}

// That candidate itself, for a title and artist.
template <typename Item>
std::optional<Item> bestMatch(const QList<Item>& items, const QString& title, const std::optional<QString>& artist)
{
    const std::optional<qsizetype> best = bestIndex(items, wanted(title, artist));
    return best ? std::optional<Item>(items.at(*best)) : std::nullopt;
}

// The shortest title that may count as held by another: one or two letters
// are held by half the catalogue and half the library.
inline constexpr qsizetype kShortestHeldTitle = 3;

// Whether a found song is the one asked for, enough to play it: both
// cleaned titles (lower-cased, trimmed) non-empty and equal, or one holding
// the other when the shorter has kShortestHeldTitle characters or more;
// and, when both artists are given, one holding the other.
bool sameSong(const QString& wantedTitle, const std::optional<QString>& wantedArtist, const QString& title,
              const QString& artist);

// Artist first; without one, a title of the form "artist - track" is split
// into the same order.
QString searchQuery(const QString& title, const std::optional<QString>& artist);

// Artist, a space, the album title; the album title alone without an artist.
QString albumSearchQuery(const QString& albumTitle, const std::optional<QString>& artist);

} // namespace larkspin::MusicKitMatchPolicy
