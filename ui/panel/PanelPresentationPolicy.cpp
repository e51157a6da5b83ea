/*
 * Derives the panel's texts, marks and artwork choices from one PanelInputs reading. The functions
 * keep no state and may be called in any order. They build on each other: statusLineText and
 * statusMarkBesideSong rest on statusCase, which rests on the two syncing tests, and
 * artworkNeedsFitTreatment judges the picture that effectiveArt picked. An empty string or nullopt
 * mostly means there is nothing to show.
 */
#include "ui/panel/PanelPresentationPolicy.h"

#include "core/HostPolicy.h"
#include "core/Normalizer.h"
#include "sources/profile/SourceProfile.h"

#include <cmath>

namespace larkspin::PanelPresentationPolicy {

namespace {

const QString kMusicPrefix = QStringLiteral("music:");

// Removes one leading prefix, matching case: "music:42" becomes "42", and "42" stays as it is.
QString withoutMusicPrefix(const QString& id)
{
    return id.startsWith(kMusicPrefix) ? id.mid(kMusicPrefix.size()) : id;
}

// Compares ids with and without their prefix, since either side may carry it. For " music:42 ",
// `trimmed` is "music:42" and `bare` is "42", so an item with id "42" or videoID "music:42"
// matches. With duplicates the first item in the list wins.
std::optional<Track> persistentIDTrack(const Playlist& playlist, const QString& activeTrackId)
{
    const QString trimmed = activeTrackId.trimmed();
    const QString bare = withoutMusicPrefix(trimmed);
    // "music:" alone leaves nothing to match; without this guard every item
    // with an empty id would count as the one playing.
    if (trimmed.isEmpty() || bare.isEmpty()) {
        return std::nullopt;
    }
    for (const Track& item : playlist.items) {
        if (Normalizer::extractMusicID(item.sourceURL) == bare || withoutMusicPrefix(item.videoID) == bare
            || withoutMusicPrefix(item.id) == bare || item.videoID == trimmed || item.id == trimmed) {
            return item;
        }
    }
    return std::nullopt;
}

// Ids are compared literally here, without trimming or prefix handling, so "music:42" does not
// match "42".
std::optional<Track> plainIDTrack(const Playlist& playlist, const QString& activeTrackId)
{
    for (const Track& item : playlist.items) {
        if (item.id == activeTrackId || item.videoID == activeTrackId) {
            return item;
        }
    }
    return std::nullopt;
}

// While the source changes, the coordinator may still drive the one before:
// the selected source's working marks show only once it drives it.
bool selectedAndDriven(const PanelInputs& in)
{
    return in.selectedSource == in.coordinatorSource;
}

} // namespace

QString loadingText()
{
    return QStringLiteral("Loading\u2026");
}

QString appName()
{
    return QStringLiteral("Larkspin");
}

QString idleText(bool spooky)
{
    return spooky ? QStringLiteral("Nothing stirs") : QStringLiteral("Nothing playing");
}

std::optional<Track> activeTrack(const PanelInputs& in)
{
    const SourceProfile& profile = profileOf(in.selectedSource);
    // Both optionals must hold a value before they are dereferenced below.
    if (!profile.playlistsInPanel || !in.activePlaylist || !in.activeTrackId) {
        return std::nullopt;
    }
    return profile.tracksByPersistentID ? persistentIDTrack(*in.activePlaylist, *in.activeTrackId)
                                        : plainIDTrack(*in.activePlaylist, *in.activeTrackId);
}

QString titleText(const PanelInputs& in)
{
    // A known title wins even while metadata is still loading, which keeps it from flickering to
    // the loading text.
    if (!in.display.track.isEmpty()) {
        return in.display.track;
    }
    return in.display.metaLoading ? loadingText() : appName();
}

QString subtitleText(const PanelInputs& in)
{
    // titleText shows the loading text in exactly this case, so an artist or album already present
    // is held back until there is a title.
    if (in.display.metaLoading && in.display.track.isEmpty()) {
        return {};
    }
    const QString& artist = in.display.artist;
    const QString& album = in.display.album;
    if (!artist.isEmpty() && !album.isEmpty()) {
        return artist + QStringLiteral(" \u2022 ") + album;
    }
    // With one of the two known, that one stands alone without the bullet; with both empty the
    // result is the empty album.
    return artist.isEmpty() ? album : artist;
}

bool marqueeActive(const PanelInputs& in)
{
    return in.display.state == QLatin1String("playing") && in.isPanelVisible;
}

bool youtubeHasNoTab(const PanelInputs& in)
{
    // The test looks at the selected source's page, whichever source that is, so effectiveArt also
    // drops the artwork of other sources whose page is unreachable.
    return in.selectedFacts().page == SourcePage::unreachable;
}

QString derivedYouTubeThumb(const PanelInputs& in)
{
    if (youtubeHasNoTab(in) || !profileOf(in.selectedSource).videoCovers) {
        return {};
    }
    return youtubeThumbnail(in.display.url);
}

QString youtubeThumbnail(const QString& url)
{
    const std::optional<QString> id = Normalizer::extractVideoID(url);
    // An empty id would still build an address, but one that names no video.
    if (!id || id->isEmpty()) {
        return {};
    }
    return QStringLiteral("https://") + QLatin1String(youtubeThumbnailHost) + QStringLiteral("/vi/") + *id
        + QStringLiteral("/hqdefault.jpg");
}

EffectiveArt effectiveArt(const PanelInputs& in)
{
    // Order of preference: nothing for an unreachable page, then the display's own path and URL as
    // a pair, then the derived thumbnail, and last the path alone. The thumbnail comes without a
    // path, so a local file is not paired with an address it did not come from.
    if (youtubeHasNoTab(in)) {
        return {};
    }
    if (!in.display.artURL.isEmpty()) {
        return {in.display.artPath, in.display.artURL};
    }
    const QString thumb = derivedYouTubeThumb(in);
    if (!thumb.isEmpty()) {
        return {QString(), thumb};
    }
    return {in.display.artPath, QString()};
}

bool isYouTubeThumbnailURL(const QString& url)
{
    // The text is lowered before the search, so the domain constant has to be lower case.
    return url.toLower().contains(QLatin1String(youtubeThumbnailDomain));
}

bool artworkNeedsFitTreatment(const PanelInputs& in)
{
    // Covers within 0.06 of square count as square: 1.05 goes on to the URL tests, while a 16:9
    // picture at about 1.78 gets the fit treatment right away.
    if (std::abs(in.loadedArtAspect - 1.0) > 0.06) {
        return true;
    }
    const QString url = effectiveArt(in).url.toLower();
    if (isYouTubeThumbnailURL(url)) {
        return true;
    }
    if (!profileOf(in.selectedSource).videoCovers) {
        return false;
    }
    // For sources with video covers, the fit treatment is the default. An empty URL gets it too,
    // since it cannot contain the word.
    return !url.contains(QLatin1String(appleArtworkDomainWord));
}

bool showsHardYouTubeLoading(const PanelInputs& in)
{
    return selectedAndDriven(in) && in.selectedFacts().trackChangeLoading;
}

bool showsYouTubeArtworkSyncing(const PanelInputs& in)
{
    // Wider than showsHardYouTubeLoading: with `trackChangeSlow` set and `trackChangeLoading`
    // clear, the artwork still counts as syncing while the status has gone back to the play state.
    return selectedAndDriven(in) && (in.selectedFacts().trackChangeLoading || in.selectedFacts().trackChangeSlow);
}

bool showsMusicSyncing(const PanelInputs& in)
{
    return selectedAndDriven(in) && in.selectedFacts().syncingAction;
}

StatusCase statusCase(const PanelInputs& in)
{
    // Syncing outranks the play state, so a song reported as "playing" still shows as syncing
    // during a track change. An unknown state string ends as `none`.
    if (showsMusicSyncing(in) || showsHardYouTubeLoading(in)) {
        return StatusCase::syncing;
    }
    const QString& state = in.display.state;
    if (state == QLatin1String("playing")) {
        return StatusCase::waveform;
    }
    if (state == QLatin1String("paused")) {
        return StatusCase::paused;
    }
    if (state == QLatin1String("idle")) {
        return StatusCase::idle;
    }
    return StatusCase::none;
}

bool statusMarkBesideSong(const PanelInputs& in)
{
    // False just for idle with a real title. Idle with a title of blanks gives true, and so does
    // paused with any title.
    return !(statusCase(in) == StatusCase::idle && !in.display.track.trimmed().isEmpty());
}

QString toString(StatusCase statusCase)
{
    switch (statusCase) {
    case StatusCase::syncing:
        return QStringLiteral("syncing");
    case StatusCase::waveform:
        return QStringLiteral("waveform");
    case StatusCase::paused:
        return QStringLiteral("paused");
    case StatusCase::idle:
        return QStringLiteral("idle");
    case StatusCase::none:
        return QStringLiteral("none");
    }
    // The switch has no default, so a compiler can warn about a new enumerator; this return covers
    // values outside the enumeration.
    return QStringLiteral("none");
}

QString statusLineText(const PanelInputs& in)
{
    switch (statusCase(in)) {
    case StatusCase::syncing:
        return loadingText();
    // The driven source's page is asked, not the selected one's, because the paused state in
    // `display` is the coordinator's.
    case StatusCase::paused:
        // A page with no song of its own paused what it last played.
        if (const SourcePage page = in.drivenFacts().page; page == SourcePage::unreachable || page == SourcePage::empty) {
            return QStringLiteral("Last played");
        }
        return QStringLiteral("Paused");
    case StatusCase::idle:
        return idleText(in.spooky);
    case StatusCase::waveform:
    case StatusCase::none:
        return {};
    }
    return {};
}

bool showsSecondary(const StatusDisplay& display, StatusLayout layout)
{
    if (!display.secondary || display.secondary->isEmpty()) {
        return false;
    }
    // An idle status says one thing; only the artwork layout has room for
    // its second line.
    return !display.isIdle || layout == StatusLayout::artwork;
}

QString actionTitle(StatusDisplay::OpenAction action)
{
    switch (action) {
    case StatusDisplay::OpenAction::openSpotify:
        return QStringLiteral("Open Spotify");
    case StatusDisplay::OpenAction::openYouTube:
        return QStringLiteral("Open YouTube");
    case StatusDisplay::OpenAction::showYouTubeTab:
        return QStringLiteral("Show the YouTube tab");
    }
    return {};
}

QString actionHelp(StatusDisplay::OpenAction action)
{
    return actionTitle(action) + QStringLiteral(". Larkspin only ever opens things when you ask");
}

bool showAppleLink(const PanelInputs& in)
{
    return profileOf(in.selectedSource).linksCatalogueMatch && !in.display.appleURL.trimmed().isEmpty();
}

std::optional<QUrl> appleLinkURL(const QString& appleURL)
{
    if (!HostPolicy::isOpenableWebAddress(appleURL)) {
        return std::nullopt;
    }
    // StrictMode makes QUrl reject malformed text, where the default tolerant mode would try to
    // repair it.
    return QUrl(appleURL, QUrl::StrictMode);
}

bool applePillShows(double maxWidth)
{
    // The limit is inclusive: a width equal to the minimum still shows the pill.
    return maxWidth >= applePillMinimumWidth;
}

} // namespace larkspin::PanelPresentationPolicy
