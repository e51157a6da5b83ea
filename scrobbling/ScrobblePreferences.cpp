/*
 * Keeps the scrobbling switches in memory as a copy of the user defaults. The constructor fills
 * the copy, the getters answer from it, and the setters update both before they signal, so a slot
 * that reads back sees the new value. Sources are stored as the disabled ones, so a source absent
 * from the stored list counts as enabled.
 */
#include "scrobbling/ScrobblePreferences.h"

#include "core/UserDefaults.h"

#include <algorithm>

namespace larkspin {

ScrobblePreferences::ScrobblePreferences(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
{
    for (const QString& word : defaults_.stringListValue(QLatin1String(disabledSourcesKey))) {
        disabledSources_.insert(word);
    }
    scrobbleOtherApps_ = defaults_.boolValue(QLatin1String(otherAppsKey), false);
    scrobbleAnyApp_ = defaults_.boolValue(QLatin1String(anyAppKey), false);
}

bool ScrobblePreferences::isEnabled(LocalPlaybackSource source) const
{
    return !disabledSources_.contains(rawValue(source));
}

void ScrobblePreferences::setEnabled(LocalPlaybackSource source, bool enabled)
{
    if (enabled) {
        disabledSources_.remove(rawValue(source));
    } else {
        disabledSources_.insert(rawValue(source));
    }
    // A QSet has no fixed iteration order; sorting makes equal sets give the same stored list.
    QStringList sorted(disabledSources_.cbegin(), disabledSources_.cend());
    std::sort(sorted.begin(), sorted.end());
    defaults_.setStringList(QLatin1String(disabledSourcesKey), sorted);
    // Emitted even when the source already was in the wanted state, unlike the two switches below.
    emit disabledSourcesChanged();
}

void ScrobblePreferences::setScrobbleOtherApps(bool on)
{
    // Written even when the value is unchanged, so a default of false becomes an explicit one; the
    // signal still needs a real change.
    defaults_.setBool(QLatin1String(otherAppsKey), on);
    if (on != scrobbleOtherApps_) {
        scrobbleOtherApps_ = on;
        emit scrobbleOtherAppsChanged(on);
    }
}

void ScrobblePreferences::setScrobbleAnyApp(bool on)
{
    defaults_.setBool(QLatin1String(anyAppKey), on);
    if (on != scrobbleAnyApp_) {
        scrobbleAnyApp_ = on;
        emit scrobbleAnyAppChanged(on);
    }
}

const QSet<QString>& ScrobblePreferences::musicApps()
{
    // Built at the first call and kept, so the returned reference stays valid. Lookups are
    // case-sensitive: a caller has to lower-case an identifier first.
    static const QSet<QString> apps{
        QStringLiteral("com.apple.music"),
        QStringLiteral("com.apple.itunes"),
        QStringLiteral("com.spotify.client"),
        QStringLiteral("com.tidal.desktop"),
        QStringLiteral("com.deezer.deezer-desktop"),
        QStringLiteral("com.ciderapp.cider"),
        QStringLiteral("org.ciderapp.cider"),
        QStringLiteral("sh.cider.electron"),
        QStringLiteral("com.amazon.music"),
        QStringLiteral("com.github.th-ch.youtube-music"),
        QStringLiteral("tv.plex.plexamp"),
        QStringLiteral("com.swinsian.swinsian"),
        QStringLiteral("com.coppertino.vox"),
        QStringLiteral("com.brushedtype.doppler"),
        QStringLiteral("com.qobuz.desktop"),
        QStringLiteral("com.audirvana.audirvana"),
        QStringLiteral("org.videolan.vlc"),
        QStringLiteral("com.roon.roon"),
        QStringLiteral("com.soundcloud.desktop"),
        QStringLiteral("com.apple.musicplayer"),
    };
    return apps;
}

} // namespace larkspin
