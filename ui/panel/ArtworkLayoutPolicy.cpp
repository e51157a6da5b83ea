#include "ui/panel/ArtworkLayoutPolicy.h"

#include "nowplaying/DriverHost.h"
#include "ui/panel/PanelPresentationPolicy.h"

#include <QChar>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace larkspin::ArtworkLayoutPolicy {

namespace {

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A whole number with the fraction dropped; printed from the double, so a
// huge value cannot overflow an integer on the way.
QString whole(double value)
{
    return QString::number(std::trunc(finiteOrZero(value)), 'f', 0);
}

// The title as one log line holds it: control characters (a line break, a
// tab, an escape) become spaces, then it is cut after `length` characters,
// never inside one.
QString loggedTitle(const QString& title, int length)
{
    QList<uint> points = title.toUcs4();
    if (points.size() > length) {
        points.resize(length);
    }
    for (uint& point : points) {
        if (QChar::category(char32_t(point)) == QChar::Other_Control) {
            point = u' ';
        }
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// A driver marks a song without a cover with the clear marker in place of a
// path: that is no cover either.
bool hasPath(const PanelPresentationPolicy::EffectiveArt& art)
{
    return !art.path.isEmpty() && art.path != QLatin1String(DriverHost::artworkClearMarker);
}

QString artSource(const PanelInputs& in)
{
    const PanelPresentationPolicy::EffectiveArt art = PanelPresentationPolicy::effectiveArt(in);
    const QUrl url(art.url, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        return url.host();
    }
    return hasPath(art) ? QStringLiteral("file") : QStringLiteral("none");
}

} // namespace

bool textVisible(const PanelInputs& in, bool controlsVisible)
{
    if (controlsVisible) {
        return true;
    }
    const PanelPresentationPolicy::EffectiveArt art = PanelPresentationPolicy::effectiveArt(in);
    if (art.url.isEmpty() && !hasPath(art)) {
        return true;
    }
    return in.statusDisplay.has_value() || PanelPresentationPolicy::artworkNeedsFitTreatment(in);
}

bool showsLoadingStatus(const PanelInputs& in)
{
    return in.display.metaLoading
        && PanelPresentationPolicy::titleText(in).trimmed().toLower().startsWith(QLatin1String("loading"));
}

double lyricsDim(double luma)
{
    return std::min(luma * 0.55 + 0.38, 0.82);
}

double toolOpacity(bool controlsVisible, bool lyricsMode)
{
    return controlsVisible && !lyricsMode ? 1 : 0;
}

double playlistsOpacity(bool controlsVisible, bool lyricsMode)
{
    if (lyricsMode) {
        return 0;
    }
    return controlsVisible ? 1 : 0.38;
}

double closeOpacity(bool controlsVisible, bool lyricsMode)
{
    if (!lyricsMode) {
        return 0;
    }
    return controlsVisible ? 1 : 0.72;
}

double attributionLimit(double layoutWidth)
{
    return std::max(finiteOrZero(layoutWidth) * 0.5 - 8, 0.0);
}

QString attributionURL(const PanelInputs& in, bool motionRendering, const QString& motionAttributionURL)
{
    if (motionRendering && !motionAttributionURL.isEmpty()) {
        return motionAttributionURL;
    }
    return in.display.appleURL.trimmed();
}

QString lumaKey(const PanelInputs& in)
{
    const PanelPresentationPolicy::EffectiveArt art = PanelPresentationPolicy::effectiveArt(in);
    return in.display.refreshURL + QLatin1Char('|') + art.url + QLatin1Char('|') + art.path;
}

std::optional<bool> driftWanted(const PanelInputs& in, bool motionRendering, bool playing, bool reduceMotion)
{
    if (in.layout != PlayerLayout::artwork) {
        return std::nullopt;
    }
    return !motionRendering && playing && !reduceMotion;
}

QString layoutLogLine(const PanelInputs& in, double width, bool controlsVisible)
{
    return QStringLiteral("artwork layout: width=") + whole(width)
        + QStringLiteral(" fit=") + flag(PanelPresentationPolicy::artworkNeedsFitTreatment(in))
        + QStringLiteral(" aspect=") + QString::asprintf("%.2f", in.loadedArtAspect)
        + QStringLiteral(" art=") + artSource(in)
        + QStringLiteral(" source=") + toString(in.selectedSource)
        + QStringLiteral(" seekbar=") + flag(in.showMiniSeekbar)
        + QStringLiteral(" textVisible=") + flag(textVisible(in, controlsVisible))
        + QStringLiteral(" controlsVisible=") + flag(controlsVisible)
        + QStringLiteral(" loadingStatus=") + flag(showsLoadingStatus(in))
        + QStringLiteral(" duration=") + whole(std::max(finiteOrZero(in.display.duration), 0.0))
        // Quoted, so the log's redaction takes the whole title and not its
        // first word.
        + QStringLiteral(" title=\"")
        + loggedTitle(PanelPresentationPolicy::titleText(in), logTitleLength).replace(QLatin1Char('"'), QLatin1Char('\''))
        + QLatin1Char('"');
}

} // namespace larkspin::ArtworkLayoutPolicy
