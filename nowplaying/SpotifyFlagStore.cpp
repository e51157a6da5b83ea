/*
 * Keeps the one-shot flag in QSettings; a key never written reads as false.
 */
#include "nowplaying/SpotifyFlagStore.h"

#include <QSettings>

namespace larkspin {

bool SettingsSpotifyFlagStore::detectedOnce() const
{
    return QSettings().value(QLatin1String(detectedOnceKey), false).toBool();
}

void SettingsSpotifyFlagStore::setDetectedOnce()
{
    QSettings().setValue(QLatin1String(detectedOnceKey), true);
}

} // namespace larkspin
