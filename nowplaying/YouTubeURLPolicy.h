#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace larkspin {

struct MusicNowPlaying;
struct PlayerState;
struct YouTubeTabState;

// Addresses and identities of YouTube tracks as the coordinator uses them:
// which texts are YouTube addresses, the canonical watch address, the keys
// that name a track on display and in the play log, and whether a song on one
// side of a YouTube/Music switch is the one on the other side. Pure functions.
namespace YouTubeURLPolicy {

// The site's hosts. A host belongs to a domain when it is the domain itself or
// ends in "." + domain; a host that only contains the name is someone else's.
inline constexpr QStringView kWebDomain = u"youtube.com";
inline constexpr QStringView kShortLinkDomain = u"youtu.be";
inline constexpr QStringView kWatchHost = u"www.youtube.com";
// Compared for equality, not as a domain: the music site of the web domain.
inline constexpr QStringView kMusicHost = u"music.youtube.com";
inline constexpr QStringView kThumbnailHost = u"i.ytimg.com";

// The trimmed text is an absolute address on the web or short-link domain.
bool isYouTubeURL(const QString& text);

// The address has no path and no query item other than "autoplay" (any case).
// The host is not looked at.
bool isBareYouTubeHome(const QString& text);

// "https://www.youtube.com/watch?v=<id>" for a YouTube address that carries a
// video ID; nothing otherwise.
std::optional<QString> canonicalYouTubePlaybackURL(const QString& text);

// The address without its "autoplay" query items (any case) and without an
// empty query; the text unchanged when it does not parse.
QString stripAutoplayParam(const QString& text);

// The trimmed address with its "t" and "start" items replaced by "t=<n>s" for
// a start of one whole second or more (halves round away from zero; a
// non-finite start counts as 0). The trimmed address when it does not parse.
QString youtubeURLWithStartStatic(const QString& url, double start);

// The state's own video ID when it has one, else the one in the fallback
// address, trimmed; empty when neither has one.
QString stateVideoID(const YouTubeTabState& state, const QString& fallbackURL);

// True without an expectation; false without a state; else whether the
// state's video ID equals the expected one, ignoring case.
bool youtubeStateMatchesExpectedVideo(const std::optional<YouTubeTabState>& state,
                                      const std::optional<QString>& expectedVideoID);

// Empty, "youtube" or "youtube music", after trimming and ignoring case.
bool isGenericYouTubeTitle(const QString& title);

// The state's title is a real one: not empty, generic or a loading text.
bool hasMeaningfulYouTubeMetadata(const PlayerState& state);

// "yt:<id>" by video, else "yturl:<hash>" by canonical address, else
// "ytmeta:<hash>" of artist, cleaned title and whole seconds.
QString youtubeTrackKey(const QString& videoID, const QString& title, const QString& artist, double duration,
                        const QString& url);

// One of the page events that mean the tab navigated (exact, case-sensitive).
bool isYouTubeNavigationReason(const QString& reason);

// The play-log key of a state YouTube shows: "yt:<id>" by the video of the
// address or of the tab, else the stored "yt:" key, else "ytmeta:<hash>" of
// artist and cleaned title. Nothing for a generic title or none at all.
std::optional<QString> playLogKey(const PlayerState& state);

// Whether the song playing on YouTube is the Music app's reading, so that a
// switch to Music may continue it there (and the reverse).
bool shouldAutoContinueFromYouTube(const PlayerState& youtube, const MusicNowPlaying& music);
bool shouldAutoContinueToYouTube(const MusicNowPlaying& music, const PlayerState& youtube);

// "https://i.ytimg.com/vi/<id>/hqdefault.jpg" for a watch, shorts, embed or
// short-link address whose ID is 11 letters, digits, "-" or "_".
std::optional<QString> youtubeThumbnailURL(const QString& text);

// artPath + "|" + artURL + "|" + the thumbnail of url (else of ytTabURL) when
// the state has neither artwork field, else an empty last part.
QString artworkKey(const PlayerState& state);

} // namespace YouTubeURLPolicy

} // namespace larkspin
