#pragma once

#include "core/Track.h"
#include "nowplaying/StatusDisplay.h"
#include "ui/panel/PanelInputs.h"

#include <QString>
#include <QUrl>

#include <optional>

// What every layout of the player panel shows of the song on display: its
// words, its cover, its loading flags, the line under the title, the status
// lines and the Apple Music link. Pure functions of one PanelInputs reading.
namespace larkspin::PanelPresentationPolicy {

// Where the cover comes from: a local file and a web address; either may be
// empty.
struct EffectiveArt {
    QString path;
    QString url;
    bool operator==(const EffectiveArt&) const = default;
};

// The line under the title.
enum class StatusCase { syncing, waveform, paused, idle, none };

// Which layout draws the status stack, in the order compact, artwork, popover.
enum class StatusLayout { compact, artwork, popover };

// Host names behind the artwork rules. The thumbnail domain covers both the
// main thumbnail host and its alternate image servers ("i9.ytimg.com").
inline constexpr char youtubeThumbnailHost[] = "i.ytimg.com";
inline constexpr char youtubeThumbnailDomain[] = "ytimg.com";
inline constexpr char appleArtworkDomainWord[] = "mzstatic";

QString loadingText();     // "Loading…"
QString appName();         // "Larkspin", the fixed panel title
QString idleText(bool spooky);

std::optional<Track> activeTrack(const PanelInputs& in);
QString titleText(const PanelInputs& in);
QString subtitleText(const PanelInputs& in);
bool marqueeActive(const PanelInputs& in);

bool youtubeHasNoTab(const PanelInputs& in);
QString derivedYouTubeThumb(const PanelInputs& in);
// The "/hqdefault.jpg" thumbnail of the YouTube video an address names;
// empty when it names none.
QString youtubeThumbnail(const QString& url);
EffectiveArt effectiveArt(const PanelInputs& in);
bool artworkNeedsFitTreatment(const PanelInputs& in);
// Whether the lower-cased address points at YouTube's thumbnail servers.
bool isYouTubeThumbnailURL(const QString& url);

bool showsHardYouTubeLoading(const PanelInputs& in);
bool showsYouTubeArtworkSyncing(const PanelInputs& in);
bool showsMusicSyncing(const PanelInputs& in);

StatusCase statusCase(const PanelInputs& in);
// The idle line says nothing plays; beside a song that is shown without
// playing (one restored at launch) it would read as if the song were gone,
// and it takes the room of the song's artist line. Only the idle case is
// left out there: a paused song still says "Paused".
bool statusMarkBesideSong(const PanelInputs& in);
QString toString(StatusCase statusCase);
// The text of the status line: "Loading…" while syncing, the paused and idle
// wordings, empty for the waveform and for nothing.
QString statusLineText(const PanelInputs& in);

// The status stack.
bool showsSecondary(const StatusDisplay& display, StatusLayout layout);
QString actionTitle(StatusDisplay::OpenAction action);
QString actionHelp(StatusDisplay::OpenAction action);

// The Apple Music link.
bool showAppleLink(const PanelInputs& in);
// The address to open: only a valid http or https address, taken as given.
std::optional<QUrl> appleLinkURL(const QString& appleURL);
inline constexpr double applePillMinimumWidth = 40;
bool applePillShows(double maxWidth);

} // namespace larkspin::PanelPresentationPolicy
